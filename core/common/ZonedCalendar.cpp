#include "core/common/ZonedCalendar.h"

#include <cmath>

#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

namespace zentrol {
namespace {

icu::UnicodeString unicode(std::string_view text)
{
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::optional<Date> dateOf(const icu::Calendar& calendar)
{
    UErrorCode status = U_ZERO_ERROR;
    const UDate ms = calendar.getTime(status);
    if (U_FAILURE(status) || !std::isfinite(ms)) return std::nullopt;
    return Date::fromTimeIntervalSince1970(ms / 1000.0);
}

}  // namespace

ZonedCalendar::ZonedCalendar(std::string_view timeZoneID)
{
    UErrorCode status = U_ZERO_ERROR;
    auto calendar = std::make_unique<icu::GregorianCalendar>(icu::TimeZone::createTimeZone(unicode(timeZoneID)), status);
    if (U_SUCCESS(status)) {
        calendar->setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
        calendar->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
        calendar_ = std::move(calendar);
    }
}

ZonedCalendar::~ZonedCalendar() = default;

std::unique_ptr<icu::Calendar> ZonedCalendar::startingAt(Date date) const
{
    const double ms = date.timeIntervalSince1970() * 1000.0;
    if (!calendar_ || !std::isfinite(ms)) return nullptr;
    std::unique_ptr<icu::Calendar> calendar(calendar_->clone());
    UErrorCode status = U_ZERO_ERROR;
    if (calendar) calendar->setTime(ms, status);
    if (!calendar || U_FAILURE(status)) return nullptr;
    return calendar;
}

std::optional<ZonedCalendar::Fields> ZonedCalendar::fields(Date date) const
{
    const auto calendar = startingAt(date);
    if (!calendar) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    Fields f;
    f.year = calendar->get(UCAL_YEAR, status);
    f.month = calendar->get(UCAL_MONTH, status) + 1;
    f.day = calendar->get(UCAL_DATE, status);
    f.hour = calendar->get(UCAL_HOUR_OF_DAY, status);
    f.minute = calendar->get(UCAL_MINUTE, status);
    f.second = calendar->get(UCAL_SECOND, status);
    if (U_FAILURE(status)) return std::nullopt;
    return f;
}

std::optional<Date> ZonedCalendar::addingDays(Date date, int days) const
{
    const auto calendar = startingAt(date);
    if (!calendar) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    calendar->add(UCAL_DATE, days, status);
    if (U_FAILURE(status)) return std::nullopt;
    return dateOf(*calendar);
}

std::optional<Date> ZonedCalendar::settingTime(Date date, int hour, int minute, int second) const
{
    const auto calendar = startingAt(date);
    if (!calendar) return std::nullopt;
    calendar->set(UCAL_HOUR_OF_DAY, hour);
    calendar->set(UCAL_MINUTE, minute);
    calendar->set(UCAL_SECOND, second);
    calendar->set(UCAL_MILLISECOND, 0);
    return dateOf(*calendar);
}

std::optional<Date> ZonedCalendar::parse(std::string_view text, std::string_view pattern) const
{
    if (!calendar_) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat format(unicode(pattern), icu::Locale("en_US_POSIX"), status);
    if (U_FAILURE(status)) return std::nullopt;
    format.setCalendar(*calendar_);
    format.setLenient(false);
    const icu::UnicodeString input = unicode(text);
    icu::ParsePosition position(0);
    const UDate ms = format.parse(input, position);
    if (position.getErrorIndex() >= 0 || position.getIndex() != input.length() || !std::isfinite(ms))
        return std::nullopt;
    return Date::fromTimeIntervalSince1970(ms / 1000.0);
}

std::string ZonedCalendar::currentTimeZoneID()
{
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    icu::UnicodeString id;
    zone->getID(id);
    std::string out;
    id.toUTF8String(out);
    return out;
}

}  // namespace zentrol
