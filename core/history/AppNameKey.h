#pragma once

#include <string>
#include <string_view>

namespace zentrol {

// App names as the history groups and orders them: canonically equivalent
// spellings (a precomposed "é" and "e" + combining accent) are one name, and
// names order by the code points of that form.
struct AppNameKey {
    // The NFC form of a UTF-8 name; invalid bytes become U+FFFD.
    static std::string of(std::string_view name);
};

}  // namespace zentrol
