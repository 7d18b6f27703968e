#pragma once

#include <ctime>
#include <string>

#include "core/common/Date.h"
#include "core/history/TimelineSample.h"

namespace zentrol::test {

// A UTC date from calendar fields.
inline Date utc(int year, int month, int day, int hour = 0, int minute = 0, double second = 0)
{
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    return Date::fromTimeIntervalSince1970(static_cast<double>(timegm(&tm)) + second);
}

// A sample with the given date, span and CPU; other readings plain.
inline TimelineSample sampleAt(Date date, float span, float cpu = 0.5f)
{
    return TimelineSample(date, span, cpu, std::nullopt, 0.4f, 1, 0, std::nullopt, 100, 200, 300, 400, std::nullopt);
}

}  // namespace zentrol::test
