#pragma once

#include <string>
#include <string_view>

#include "core/common/Date.h"

namespace zentrol {

// The CSV field rules every export of the app shares, and the export's file name.
struct ProcessCSV {
    // Quotes a field that holds a comma, a double quote, a line feed or a
    // carriage return, or that begins or ends with a space; inner double
    // quotes are doubled.
    static std::string escapeField(std::string_view field);
    // Puts an apostrophe before a text starting with "=", "+", "-", "@", a tab
    // or a carriage return, so a spreadsheet does not run it as a formula.
    static std::string neutralizeFormula(std::string_view text);
    // "Zentrol Processes 2024-03-05 at 14.07.09.csv" in the Gregorian
    // calendar of the time zone (an ICU/IANA identifier such as "Europe/Paris").
    static std::string fileName(Date date, std::string_view timeZoneID);
};

}  // namespace zentrol
