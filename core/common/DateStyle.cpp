#include "core/common/DateStyle.h"

#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <memory>

namespace zentrol {

namespace {

icu::UnicodeString unicode(std::string_view text)
{
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

}  // namespace

std::string DateStyle::abbreviatedDateShortTime(Date date, std::string_view localeID, std::string_view timeZoneID)
{
    const icu::Locale locale(std::string(localeID).c_str());
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status) || !generator) return {};
    // Year, abbreviated month, day; the locale's hour cycle with minutes.
    const icu::UnicodeString pattern = generator->getBestPattern(unicode("yMMMdjmm"), status);
    if (U_FAILURE(status)) return {};
    icu::SimpleDateFormat format(pattern, locale, status);
    if (U_FAILURE(status)) return {};
    format.adoptTimeZone(icu::TimeZone::createTimeZone(unicode(timeZoneID)));
    icu::UnicodeString formatted;
    format.format(static_cast<UDate>(date.timeIntervalSince1970() * 1000.0), formatted);
    std::string out;
    formatted.toUTF8String(out);
    return out;
}

}  // namespace zentrol
