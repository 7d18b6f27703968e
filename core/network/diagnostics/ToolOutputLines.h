#pragma once

#include <string_view>
#include <vector>

namespace zentrol {

// Lines and fields of the text that system tools and the kernel print.
struct ToolOutputLines {
    // Broken at LF, CR, CR LF, VT, FF, NEL, U+2028 and U+2029, with empty
    // lines dropped.
    static std::vector<std::string_view> split(std::string_view text);
    // Whether `split` would break the text anywhere.
    static bool hasLineBreak(std::string_view text);
    // The same, each line trimmed of spaces and tabs; lines left empty stay.
    static std::vector<std::string_view> splitTrimmed(std::string_view text);
    // The runs of a line between spaces and tabs.
    static std::vector<std::string_view> fields(std::string_view line);
    // Splits at the first ":" into a key and a value, both trimmed of spaces
    // and tabs (later colons stay in the value); false without a ":".
    static bool splitKeyValue(std::string_view line, std::string_view& key, std::string_view& value);
};

}  // namespace zentrol
