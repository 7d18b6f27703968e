#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/Date.h"
#include "core/process/ProcessRow.h"

namespace zentrol {

// The process list as CSV, and the field rule every CSV export shares.
// Numbers always use "." whatever the locale; text that a spreadsheet would
// read as a formula is neutralised.
struct ProcessCSV {
    static const std::array<std::string_view, 13> columns;

    // Header and one line per row, each ending in CR LF.
    static std::string text(const std::vector<ProcessRow>& rows);
    static std::string line(const std::vector<std::string>& fields);
    static std::string escapeField(std::string_view field);
    static std::string neutralizeFormula(std::string_view text);
    // "Zentrol Processes 2024-03-05 at 14.07.09.csv" in the given IANA time zone.
    static std::string fileName(Date date, std::string_view timeZoneID);
    // ISO 8601 in UTC with whole seconds: 2024-03-05T13:07:09Z.
    static std::string internetDateTime(Date date);
    static bool startTimesMatch(std::optional<Date> a, std::optional<Date> b);
};

}  // namespace zentrol
