#pragma once

#include <string>
#include <string_view>

namespace zentrol {

// The field rules every CSV export of Zentrol shares.
struct ProcessCSV {
    // Quoted (inner quotes doubled) when it holds a comma, a double quote, a
    // line feed or a carriage return, or begins or ends with a space.
    static std::string escapeField(std::string_view field);
    // An apostrophe before a text that starts with "=", "+", "-", "@", a tab
    // or a carriage return, so spreadsheets do not run it as a formula.
    static std::string neutralizeFormula(std::string_view text);
};

}  // namespace zentrol
