#include "core/commands/ZentrolTimeParser.h"

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "core/common/UnicodeText.h"
#include "core/common/ZonedCalendar.h"
#include "core/common/InternetDateTime.h"

namespace zentrol {
namespace {

struct ClockTime {
    int hour = 0;
    int minute = 0;
    int second = 0;
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A plain decimal number: optional sign, digits with an optional fraction,
// optional exponent; no spaces, no hexadecimal, no "inf" or "nan".
std::optional<double> decimalNumber(std::string_view s)
{
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    const size_t start = i;
    size_t mantissaDigits = 0;
    while (i < s.size() && isDigit(s[i])) ++i, ++mantissaDigits;
    if (i < s.size() && s[i] == '.')
        for (++i; i < s.size() && isDigit(s[i]); ++i) ++mantissaDigits;
    if (mantissaDigits == 0) return std::nullopt;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        const size_t exponentStart = i;
        while (i < s.size() && isDigit(s[i])) ++i;
        if (i == exponentStart) return std::nullopt;
    }
    if (i != s.size()) return std::nullopt;
    double value = 0;
    const auto result = std::from_chars(s.data() + start, s.data() + s.size(), value);
    if (result.ec != std::errc() || result.ptr != s.data() + s.size()) return std::nullopt;  // out of range too
    return negative ? -value : value;
}

// "-5m", "5m ago", "-5m ago", "-1.5h": seconds back from now.
std::optional<double> relativeOffset(std::string_view lower)
{
    std::string text(lower);
    if (text.ends_with("ago")) {
        text = UnicodeText::trimmed(std::string_view(text).substr(0, text.size() - 3), UnicodeText::Trim::spacesAndTabs);
        if (text.starts_with('-')) text.erase(0, 1);
    } else if (text.starts_with('-')) {
        text.erase(0, 1);
    } else {
        return std::nullopt;
    }
    if (text.empty()) return std::nullopt;
    double unit = 0;
    switch (text.back()) {
    case 's': unit = 1; break;
    case 'm': unit = 60; break;
    case 'h': unit = 3600; break;
    case 'd': unit = 86400; break;
    default: return std::nullopt;
    }
    const auto amount = decimalNumber(std::string_view(text).substr(0, text.size() - 1));
    if (!amount || !std::isfinite(*amount) || *amount < 0) return std::nullopt;
    const double seconds = *amount * unit;
    // An amount so large that the offset overflows names no moment.
    if (!std::isfinite(seconds)) return std::nullopt;
    return seconds;
}

// "9:30", "21:30:05", "9pm", "9:30 pm", "12am".
std::optional<ClockTime> clockTime(std::string_view lower)
{
    std::string text;
    for (char c : lower)
        if (c != ' ') text += c;
    enum { none, am, pm } meridiem = none;
    if (text.ends_with("am")) meridiem = am;
    else if (text.ends_with("pm")) meridiem = pm;
    if (meridiem != none) text.resize(text.size() - 2);

    std::vector<std::string> pieces;
    size_t start = 0;
    while (true) {
        const size_t colon = text.find(':', start);
        pieces.push_back(text.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    if (pieces.size() > 3) return std::nullopt;
    int values[3] = {0, 0, 0};
    for (size_t i = 0; i < pieces.size(); ++i) {
        const std::string& p = pieces[i];
        if (p.empty() || p.size() > 2 || !isDigit(p[0]) || (p.size() == 2 && !isDigit(p[1]))) return std::nullopt;
        values[i] = std::stoi(p);
    }
    if (pieces.size() == 1 && meridiem == none) return std::nullopt;  // "9" alone is no time

    int hour = values[0];
    if (meridiem != none) {
        if (hour < 1 || hour > 12) return std::nullopt;
        hour %= 12;
        if (meridiem == pm) hour += 12;
    }
    if (hour > 23 || values[1] > 59 || values[2] > 59) return std::nullopt;
    return ClockTime{hour, values[1], values[2]};
}

std::optional<Date> absoluteDate(std::string_view text, const ZonedCalendar& calendar)
{
    if (auto date = InternetDateTime::parse(text, false)) return date;
    if (auto date = InternetDateTime::parse(text, true)) return date;
    for (const char* pattern : {"yyyy-MM-dd'T'HH:mm:ss", "yyyy-MM-dd'T'HH:mm", "yyyy-MM-dd HH:mm:ss",
                                "yyyy-MM-dd HH:mm", "yyyy-MM-dd"})
        if (auto date = calendar.parse(text, pattern)) return date;
    return std::nullopt;
}

}  // namespace

std::optional<Date> ZentrolTimeParser::parse(std::string_view input, Date now, std::string_view timeZoneID)
{
    const std::string text(UnicodeText::trimmed(input, UnicodeText::Trim::spacesAndTabs));
    const std::string lower = UnicodeText::lowercased(text);
    if (lower.empty()) return std::nullopt;
    if (lower == "now") return now;
    if (const auto offset = relativeOffset(lower)) return now.addingTimeInterval(-*offset);

    const ZonedCalendar calendar(timeZoneID);
    if (lower.starts_with("yesterday")) {
        std::string rest(UnicodeText::trimmed(std::string_view(lower).substr(9), UnicodeText::Trim::spacesAndTabs));
        if (rest.empty()) rest = "00:00";
        const auto time = clockTime(rest);
        if (!time) return std::nullopt;
        const auto day = calendar.addingDays(now, -1);
        if (!day) return std::nullopt;
        return calendar.settingTime(*day, time->hour, time->minute, time->second);
    }
    if (const auto time = clockTime(lower)) {
        const auto today = calendar.settingTime(now, time->hour, time->minute, time->second);
        if (!today) return std::nullopt;
        // More than a minute ahead means the same time yesterday.
        if (*today - now > 60) return calendar.addingDays(*today, -1);
        return today;
    }
    return absoluteDate(text, calendar);
}

}  // namespace zentrol
