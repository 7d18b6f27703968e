// Dates in the words and order of a locale, as ICU's patterns give them.
#include <gtest/gtest.h>

#include "core/common/DateStyle.h"

namespace zentrol {
namespace {

TEST(DateStyle, AbbreviatedDateAndShortTimeFollowTheLocale)
{
    // 2025-01-05 14:05:00 UTC.
    const Date when = Date::fromTimeIntervalSince1970(1'736'085'900);
    const struct {
        const char* locale;
        const char* zone;
        const char* expected;
    } cases[] = {
        {"en_US", "UTC", "Jan 5, 2025, 2:05\u202FPM"},
        {"en_GB", "UTC", "5 Jan 2025, 14:05"},
        {"de_DE", "UTC", "5. Jan. 2025, 14:05"},
        {"fr_FR", "Europe/Paris", "5 janv. 2025, 15:05"},
        {"en_GB", "No/Such_Zone", "5 Jan 2025, 14:05"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(DateStyle::abbreviatedDateShortTime(when, c.locale, c.zone), c.expected);
    }
}

}  // namespace
}  // namespace zentrol
