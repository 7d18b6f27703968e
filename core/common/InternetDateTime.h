#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/common/Date.h"

namespace zentrol {

// ISO 8601 internet date-times: "2024-05-01T14:02:00Z",
// "2024-05-01T14:02:00+02:00", optionally with fractional seconds.
struct InternetDateTime {
    // Only the exact form with a time-zone designator.
    static std::optional<Date> parse(std::string_view text, bool fractionalSeconds);
    // In UTC with whole seconds (the fraction dropped), or with milliseconds
    // ("2025-01-31T08:15:02.417Z", the rest dropped); nothing for a date that
    // is not finite or lies beyond the year 9999.
    static std::optional<std::string> utcText(Date date, bool fractionalSeconds = false);
};

}  // namespace zentrol
