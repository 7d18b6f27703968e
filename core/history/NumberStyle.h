#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zentrol {

// The decimal separator and byte-unit names of every number text, with one
// process-wide current style that the app sets once at start-up.
struct NumberStyle {
    std::string decimalSeparator = ".";
    std::vector<std::string> byteUnits = defaultByteUnits();

    static std::vector<std::string> defaultByteUnits() { return {"B", "KB", "MB", "GB", "TB"}; }
    static NumberStyle standard() { return NumberStyle(".", defaultByteUnits()); }

    NumberStyle() = default;
    // An empty separator becomes "."; a unit list of any length but five is
    // replaced by the default units.
    NumberStyle(std::string separator, std::vector<std::string> units);

    // Reads copy the value under a lock; the lock is never held while formatting.
    static NumberStyle current();
    static void setCurrent(NumberStyle style);

    const std::string& unit(long index) const;
    std::string applyingSeparator(std::string_view text) const;

    friend bool operator==(const NumberStyle&, const NumberStyle&) = default;
};

}  // namespace zentrol
