#pragma once

#include <string>
#include <string_view>

namespace zentrol {

// Names that people gave things (device names, app names), compared the way
// a file browser lists them, the same in every locale.
struct LocalizedText {
    // Unicode lower case; invalid bytes become U+FFFD.
    static std::string lowercased(std::string_view utf8);
    // Ignores case, compares numbers inside names by value ("Mouse 2" before
    // "Mouse 10"); negative, zero or positive.
    static int standardCompare(std::string_view a, std::string_view b);
};

}  // namespace zentrol
