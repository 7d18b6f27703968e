#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/common/Date.h"

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class Calendar;
U_NAMESPACE_END

namespace zentrol {

// The Gregorian calendar in one time zone (an IANA identifier such as
// "Europe/Paris"; an unknown one behaves as UTC). Day arithmetic keeps the
// clock time, across daylight-saving changes too.
class ZonedCalendar {
public:
    struct Fields {
        int year = 0;
        int month = 0;  // 1–12
        int day = 0;
        int hour = 0;
        int minute = 0;
        int second = 0;
        friend bool operator==(const Fields&, const Fields&) = default;
    };

    explicit ZonedCalendar(std::string_view timeZoneID);
    ~ZonedCalendar();
    ZonedCalendar(const ZonedCalendar&) = delete;
    ZonedCalendar& operator=(const ZonedCalendar&) = delete;

    std::optional<Fields> fields(Date date) const;
    std::optional<Date> addingDays(Date date, int days) const;
    // The given clock time on the day of `date`. A time that does not exist
    // that day (a daylight-saving gap) becomes the next one that does; a time
    // that exists twice is the first.
    std::optional<Date> settingTime(Date date, int hour, int minute, int second) const;
    // Midnight of the day that holds `date` (the first moment of that day
    // when a daylight-saving change skips midnight); `date` itself on failure.
    Date startOfDay(Date date) const { return settingTime(date, 0, 0, 0).value_or(date); }
    // The machine's own time zone as an IANA identifier.
    static std::string currentTimeZoneID();
    // `text` read whole with a fixed ICU pattern ("yyyy-MM-dd HH:mm") in the
    // "en_US_POSIX" locale and this time zone.
    std::optional<Date> parse(std::string_view text, std::string_view pattern) const;

private:
    std::unique_ptr<icu::Calendar> startingAt(Date date) const;

    std::unique_ptr<icu::Calendar> calendar_;
};

}  // namespace zentrol
