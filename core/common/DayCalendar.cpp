#include "core/common/DayCalendar.h"

#include <cmath>
#include <string>

#include <unicode/gregocal.h>
#include <unicode/timezone.h>

namespace zentrol {

struct DayCalendar::Calendar {
    std::unique_ptr<icu::Calendar> icu;
};

namespace {

// Takes ownership of the zone.
std::unique_ptr<DayCalendar::Calendar> makeCalendar(icu::TimeZone* zone)
{
    UErrorCode status = U_ZERO_ERROR;
    auto calendar = std::make_unique<icu::GregorianCalendar>(zone, status);
    if (U_FAILURE(status)) return nullptr;
    return std::make_unique<DayCalendar::Calendar>(DayCalendar::Calendar{std::move(calendar)});
}

std::unique_ptr<DayCalendar::Calendar> copy(const std::unique_ptr<DayCalendar::Calendar>& calendar)
{
    if (!calendar) return nullptr;
    return std::make_unique<DayCalendar::Calendar>(DayCalendar::Calendar{std::unique_ptr<icu::Calendar>(calendar->icu->clone())});
}

}  // namespace

DayCalendar::DayCalendar(std::string_view timeZoneID)
{
    const auto id = icu::UnicodeString::fromUTF8(icu::StringPiece(timeZoneID.data(), static_cast<int32_t>(timeZoneID.size())));
    icu::TimeZone* zone = icu::TimeZone::createTimeZone(id);
    if (*zone == icu::TimeZone::getUnknown()) {
        delete zone;
        zone = icu::TimeZone::getGMT()->clone();
    }
    calendar_ = makeCalendar(zone);
}

DayCalendar DayCalendar::current()
{
    DayCalendar made;
    made.calendar_ = makeCalendar(icu::TimeZone::createDefault());
    return made;
}

DayCalendar::DayCalendar(const DayCalendar& other)
    : calendar_(copy(other.calendar_))
{
}

DayCalendar& DayCalendar::operator=(const DayCalendar& other)
{
    if (this != &other) calendar_ = copy(other.calendar_);
    return *this;
}

DayCalendar::~DayCalendar() = default;

Date DayCalendar::startOfDay(Date date) const
{
    const double seconds = date.timeIntervalSince1970();
    const double fallback = std::floor(seconds / 86400) * 86400;
    if (!calendar_ || !std::isfinite(seconds)) return Date::fromTimeIntervalSince1970(fallback);
    icu::Calendar& calendar = *calendar_->icu;
    UErrorCode status = U_ZERO_ERROR;
    calendar.setTime(seconds * 1000.0, status);
    calendar.set(UCAL_HOUR_OF_DAY, 0);
    calendar.set(UCAL_MINUTE, 0);
    calendar.set(UCAL_SECOND, 0);
    calendar.set(UCAL_MILLISECOND, 0);
    const UDate midnight = calendar.getTime(status);
    if (U_FAILURE(status)) return Date::fromTimeIntervalSince1970(fallback);
    return Date::fromTimeIntervalSince1970(midnight / 1000.0);
}

}  // namespace zentrol
