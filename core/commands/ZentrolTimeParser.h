#pragma once

#include <optional>
#include <string_view>

#include "core/common/Date.h"

namespace zentrol {

// A moment typed by a person or a machine: "now", "-5m", "5m ago", "14:02",
// "9:30pm", "yesterday 9:30", ISO 8601 and a few fixed layouts. Clock times
// and dates without a zone are read in `timeZoneID` (an IANA identifier).
// Anything else gives nothing; the caller words the complaint.
struct ZentrolTimeParser {
    static std::optional<Date> parse(std::string_view text, Date now, std::string_view timeZoneID);
};

}  // namespace zentrol
