#include "core/common/InternetDateTime.h"

#include <cmath>
#include <cstdint>

#include <fmt/format.h>

#include "core/common/Numeric.h"

namespace zentrol {
namespace {

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t daysFromCivil(int64_t y, int64_t m, int64_t d)
{
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civilFromDays(int64_t z, int64_t& y, int64_t& m, int64_t& d)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp + (mp < 10 ? 3 : -9);
    y = yoe + era * 400 + (m <= 2);
}

bool isLeap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int64_t y, int64_t m)
{
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

// Reads exactly `count` ASCII digits at `pos`.
bool digits(std::string_view s, size_t& pos, size_t count, int64_t& value)
{
    if (pos + count > s.size()) return false;
    value = 0;
    for (size_t i = 0; i < count; ++i) {
        const char c = s[pos + i];
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    pos += count;
    return true;
}

bool literal(std::string_view s, size_t& pos, char c)
{
    if (pos >= s.size() || s[pos] != c) return false;
    ++pos;
    return true;
}

}  // namespace

std::optional<Date> InternetDateTime::parse(std::string_view s, bool fractionalSeconds)
{
    size_t pos = 0;
    int64_t year, month, day, hour, minute, second;
    if (!digits(s, pos, 4, year) || !literal(s, pos, '-') || !digits(s, pos, 2, month) || !literal(s, pos, '-') ||
        !digits(s, pos, 2, day) || !literal(s, pos, 'T') || !digits(s, pos, 2, hour) || !literal(s, pos, ':') ||
        !digits(s, pos, 2, minute) || !literal(s, pos, ':') || !digits(s, pos, 2, second))
        return std::nullopt;
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 || minute > 59 ||
        second > 59)
        return std::nullopt;

    double fraction = 0;
    if (fractionalSeconds) {
        if (!literal(s, pos, '.')) return std::nullopt;
        double scale = 0.1;
        const size_t start = pos;
        for (; pos < s.size() && s[pos] >= '0' && s[pos] <= '9'; ++pos, scale /= 10) fraction += (s[pos] - '0') * scale;
        if (pos == start) return std::nullopt;
    }

    int64_t offset = 0;
    if (literal(s, pos, 'Z')) {
        offset = 0;
    } else if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) {
        const int64_t sign = s[pos++] == '-' ? -1 : 1;
        int64_t oh, om;
        if (!digits(s, pos, 2, oh) || !literal(s, pos, ':') || !digits(s, pos, 2, om) || oh > 23 || om > 59)
            return std::nullopt;
        offset = sign * (oh * 3600 + om * 60);
    } else {
        return std::nullopt;
    }
    if (pos != s.size()) return std::nullopt;

    const int64_t seconds = daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second - offset;
    return Date::fromTimeIntervalSince1970(static_cast<double>(seconds) + fraction);
}

std::optional<std::string> InternetDateTime::utcText(Date date, bool fractionalSeconds)
{
    // Milliseconds are cut from the time rounded to microseconds, so that
    // .417 held as .41699999 still reads .417.
    const double ms = fractionalSeconds ? std::floor(Numeric::nearest(date.timeIntervalSince1970() * 1e6) / 1000) : 0;
    const double t = fractionalSeconds ? std::floor(ms / 1000) : std::floor(date.timeIntervalSince1970());
    // 0001-01-01 … 9999-12-31
    if (!std::isfinite(t) || t < -62135596800.0 || t > 253402300799.0) return std::nullopt;
    const int64_t total = *Numeric::exactInt64(t);
    const int64_t millis = fractionalSeconds ? *Numeric::exactInt64(ms - t * 1000) : 0;
    int64_t days = total / 86400, rest = total % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    int64_t y, m, d;
    civilFromDays(days, y, m, d);
    const std::string fraction = fractionalSeconds ? fmt::format(".{:03}", millis) : std::string();
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}{}Z", y, m, d, rest / 3600, rest % 3600 / 60, rest % 60,
                       fraction);
}

}  // namespace zentrol
