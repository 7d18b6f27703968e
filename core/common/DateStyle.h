#pragma once

#include <string>
#include <string_view>

#include "core/common/Date.h"

namespace zentrol {

// Dates as the people of a locale write them, by ICU's patterns for the
// locale rather than a fixed order of fields.
struct DateStyle {
    // The abbreviated date with the short time: "Jan 5, 2025, 2:05 PM" in
    // "en_US", "5 Jan 2025, 14:05" in "en_GB". An unknown time zone counts
    // as UTC; an unknown locale falls back to ICU's root patterns.
    static std::string abbreviatedDateShortTime(Date date, std::string_view localeID, std::string_view timeZoneID);
};

}  // namespace zentrol
