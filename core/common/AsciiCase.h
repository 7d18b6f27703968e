#pragma once

#include <string>
#include <string_view>

namespace zentrol {

// Lower-cases A–Z only, for keywords and names that machines wrote; text a
// person typed goes through ICU's case folding instead.
inline std::string asciiLowercased(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace zentrol
