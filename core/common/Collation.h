#pragma once

#include <string>
#include <string_view>

namespace zentrol {

// Locale-aware comparisons of names shown to the user, in the user's current
// locale (ICU's default). Inputs are UTF-8; malformed bytes count as U+FFFD.
struct Collation {
    // The order a file browser uses: case and width ignored, runs of digits
    // compared by value ("en2" < "en10"). Distinct strings never compare
    // equal: case, then code points, decide between otherwise equal names.
    static int localizedStandardCompare(std::string_view a, std::string_view b);
    static bool localizedStandardLess(std::string_view a, std::string_view b)
    {
        return localizedStandardCompare(a, b) < 0;
    }

    // Case-insensitive, language-neutral order with digit runs compared by
    // value ("item 9" before "item 10"): -1, 0 or +1.
    static int naturalCompare(std::string_view a, std::string_view b);
    // Bytes whose plain comparison gives naturalCompare's order (cached).
    static std::string naturalSortKey(std::string_view text);

    // Ignores case only; 0 when the names differ in case alone.
    static int localizedCaseInsensitiveCompare(std::string_view a, std::string_view b);

};

}  // namespace zentrol
