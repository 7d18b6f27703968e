#pragma once

#include <string>
#include <string_view>

namespace zentrol {

// The CSV field rules that every export of the app shares.
struct ProcessCSV {
    // A text starting with =, +, -, @, a tab or a carriage return gets a
    // leading apostrophe, so a spreadsheet does not run it as a formula.
    static std::string neutralizeFormula(std::string_view text);
    // Quoted (inner quotes doubled) when it holds a comma, quote, line feed or
    // carriage return, or begins or ends with a space.
    static std::string escapeField(std::string_view field);
};

}  // namespace zentrol
