#pragma once

#include <memory>
#include <string_view>

#include "core/common/Date.h"

namespace zentrol {

// The Gregorian calendar of one time zone, for grouping dates into days.
// A value is used by one thread at a time; copies are independent.
class DayCalendar {
public:
    struct Calendar;  // ICU's calendar, kept out of this header

    // An unknown zone id falls back to UTC.
    explicit DayCalendar(std::string_view timeZoneID);
    // The machine's own time zone.
    static DayCalendar current();

    DayCalendar(const DayCalendar& other);
    DayCalendar& operator=(const DayCalendar& other);
    ~DayCalendar();

    // Midnight of the day that holds `date` (the first moment of the day when
    // a time-zone change skips midnight).
    Date startOfDay(Date date) const;

private:
    DayCalendar() = default;
    std::unique_ptr<Calendar> calendar_;
};

}  // namespace zentrol
