#pragma once

#include <time.h>

#include <cmath>
#include <compare>

#include "core/common/Numeric.h"

namespace zentrol {

// A date's calendar fields in UTC (proleptic Gregorian), whole seconds.
struct UTCDateFields {
    int year = 1970;
    int month = 1;  // 1-12
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// An instant on the wall clock, in seconds since 1970-01-01 00:00:00 UTC with
// a fraction. Stored forms that count from 2001-01-01 convert at the edge.
class Date {
public:
    static constexpr double referenceDateOffset = 978307200.0;  // 2001-01-01 in Unix seconds

    constexpr Date() = default;
    static constexpr Date fromTimeIntervalSince1970(double seconds) { return Date(seconds); }
    static constexpr Date fromTimeIntervalSinceReferenceDate(double seconds)
    {
        return Date(seconds + referenceDateOffset);
    }

    constexpr double timeIntervalSince1970() const { return seconds_; }
    constexpr double timeIntervalSinceReferenceDate() const { return seconds_ - referenceDateOffset; }
    constexpr double timeIntervalSince(Date other) const { return seconds_ - other.seconds_; }
    constexpr Date addingTimeInterval(double seconds) const { return Date(seconds_ + seconds); }

    // Fractions of a second are dropped (towards the past).
    UTCDateFields utcFields() const
    {
        const time_t t = static_cast<time_t>(Numeric::saturatingInt64(std::floor(seconds_)));
        tm utc{};
        gmtime_r(&t, &utc);
        return {utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec};
    }

    friend constexpr bool operator==(Date a, Date b) { return a.seconds_ == b.seconds_; }
    friend constexpr std::partial_ordering operator<=>(Date a, Date b) { return a.seconds_ <=> b.seconds_; }
    friend constexpr double operator-(Date a, Date b) { return a.seconds_ - b.seconds_; }
    friend constexpr Date operator+(Date a, double seconds) { return Date(a.seconds_ + seconds); }

private:
    constexpr explicit Date(double seconds) : seconds_(seconds) {}
    double seconds_ = 0;
};

}  // namespace zentrol
