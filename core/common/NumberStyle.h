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

    // What the app sets at start-up: the locale's decimal separator ("." when
    // it gives none), and French unit names ("o" … "To") when the first
    // preferred localization starts with "fr".
    static NumberStyle forLocale(std::string_view decimalSeparator, std::string_view preferredLocalization);

    // Reads copy the value under a lock; the lock is never held while formatting.
    static NumberStyle current();
    static void setCurrent(NumberStyle style);

    // The index is clamped into the list. The fields are public, so both
    // read a separator or unit list emptied in place as the standard one.
    const std::string& unit(long index) const;
    std::string applyingSeparator(std::string_view text) const;

    friend bool operator==(const NumberStyle&, const NumberStyle&) = default;
};

}  // namespace zentrol
