#include <gtest/gtest.h>

#include "core/common/InternetDateTime.h"
#include "core/commands/ZentrolTimeParser.h"
#include "tests/core/history/HistoryTestSupport.h"

namespace zentrol {
namespace {

using test::utc;

constexpr const char* paris = "Europe/Paris";  // UTC+2 in May

// A clock time in Paris in May.
Date parisMay(int day, int hour, int minute, int second = 0) { return utc(2024, 5, day, hour - 2, minute, second); }

const Date now = parisMay(1, 13, 0);

std::optional<Date> zentrolTimeParserParse(const char* text) { return ZentrolTimeParser::parse(text, now, paris); }

TEST(ZentrolTimeParser, TypedForms)
{
    struct Case {
        const char* text;
        std::optional<Date> expected;
    };
    const Case cases[] = {
        {"  NOW ", now},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"now\n", std::nullopt},
        {"\tnow\t", now},
        {"-5m", parisMay(1, 12, 55)},
        {"5M AGO", parisMay(1, 12, 55)},
        {"-5m ago", parisMay(1, 12, 55)},
        {"-0m", now},
        {"-1.5h", parisMay(1, 11, 30)},
        {"-2d", parisMay(1, 13, 0).addingTimeInterval(-172800)},
        {"-30s", parisMay(1, 12, 59, 30)},
        {"-1e1s", parisMay(1, 12, 59, 50)},
        {"-2x", std::nullopt},
        {"5m", std::nullopt},
        {"5 m ago", std::nullopt},
        {"-5", std::nullopt},
        {"5min ago", std::nullopt},
        {"-infm", std::nullopt},
        {"-0x10m", std::nullopt},
        {"-1e400d", std::nullopt},
        {"--5m", std::nullopt},
        {"12:30", parisMay(1, 12, 30)},
        {"13:01", parisMay(1, 13, 1)},
        {"13:05", utc(2024, 4, 30, 11, 5)},
        {"9:30 pm", parisMay(1, 21, 30).addingTimeInterval(-86400)},
        {"21:30", parisMay(1, 21, 30).addingTimeInterval(-86400)},
        {"9pm", parisMay(1, 21, 0).addingTimeInterval(-86400)},
        {"12am", parisMay(1, 0, 0)},
        {"12pm", parisMay(1, 12, 0)},
        {"0am", std::nullopt},
        {"13pm", std::nullopt},
        {"9", std::nullopt},
        {"9:5", parisMay(1, 9, 5)},
        {"9:05:07", parisMay(1, 9, 5, 7)},
        {"09:300", std::nullopt},
        {"9::30", std::nullopt},
        {"24:00", std::nullopt},
        {"yesterday", utc(2024, 4, 29, 22, 0)},
        {"Yesterday 9:30", utc(2024, 4, 30, 7, 30)},
        {"yesterday9:30", utc(2024, 4, 30, 7, 30)},
        {"yesterday 25:00", std::nullopt},
        {"yesterdays", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(zentrolTimeParserParse(c.text), c.expected) << '"' << c.text << '"';
}

TEST(ZentrolTimeParser, MachineForms)
{
    struct Case {
        const char* text;
        std::optional<Date> expected;
    };
    const Case cases[] = {
        {"2024-04-02", utc(2024, 4, 1, 22, 0)},
        {"2024-04-02T10:00:00Z", utc(2024, 4, 2, 10, 0)},
        {"2024-04-02T10:00:00+02:00", utc(2024, 4, 2, 8, 0)},
        {"2024-04-02T10:00:00.250Z", utc(2024, 4, 2, 10, 0, 0.25)},
        {"2024-04-02 10:00", utc(2024, 4, 2, 8, 0)},
        {"2024-04-02 10:00:30", utc(2024, 4, 2, 8, 0, 30)},
        {"2024-04-02T10:00", utc(2024, 4, 2, 8, 0)},
        {"2024-04-02T10:00:30", utc(2024, 4, 2, 8, 0, 30)},
        {"2024-02-30", std::nullopt},
        {"2024-02-30T10:00:00Z", std::nullopt},
        {"2024-04-02T10:00:00", utc(2024, 4, 2, 8, 0)},
        {"2024-04-02 10", std::nullopt},
        {"2024-04-02T10:00:00Zjunk", std::nullopt},
        {"soon", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(zentrolTimeParserParse(c.text), c.expected) << '"' << c.text << '"';
}

TEST(ZentrolTimeParser, DaylightSavingRules)
{
    // New York springs forward at 02:00 on 2024-03-10: 02:30 does not exist
    // and becomes the next time that does, 03:00 EDT.
    const Date ny = utc(2024, 3, 10, 16, 0);  // 12:00 EDT
    EXPECT_EQ(ZentrolTimeParser::parse("2:30", ny, "America/New_York"), utc(2024, 3, 10, 7, 0));
    // "Yesterday" keeps the clock time across the change.
    EXPECT_EQ(ZentrolTimeParser::parse("yesterday 12:00", ny, "America/New_York"), utc(2024, 3, 9, 17, 0));
    // Falling back on 2024-11-03, 01:30 happens twice: the first is taken (EDT).
    const Date fall = utc(2024, 11, 3, 17, 0);  // 12:00 EST
    EXPECT_EQ(ZentrolTimeParser::parse("1:30", fall, "America/New_York"), utc(2024, 11, 3, 5, 30));
    EXPECT_EQ(ZentrolTimeParser::parse("2024-04-02", now, "UTC"), utc(2024, 4, 2, 0, 0));
}

TEST(InternetDateTime, WritesUTCWithWholeSeconds)
{
    EXPECT_EQ(InternetDateTime::utcText(utc(2024, 5, 1, 10, 30, 0.9)), "2024-05-01T10:30:00Z");
    EXPECT_EQ(InternetDateTime::utcText(utc(1969, 12, 31, 23, 59, 59.5)), "1969-12-31T23:59:59Z");
    EXPECT_EQ(InternetDateTime::utcText(Date::fromTimeIntervalSince1970(std::nan(""))), std::nullopt);
    EXPECT_EQ(InternetDateTime::utcText(Date::fromTimeIntervalSince1970(1e18)), std::nullopt);
    const Date leap = utc(2024, 2, 29, 12, 0);
    EXPECT_EQ(InternetDateTime::parse(*InternetDateTime::utcText(leap), false), leap);
}

TEST(InternetDateTime, WritesMillisecondsCut)
{
    const auto text = [](Date d) { return InternetDateTime::utcText(d, true); };
    EXPECT_EQ(text(Date::fromTimeIntervalSince1970(1738311302.417)), "2025-01-31T08:15:02.417Z");
    EXPECT_EQ(text(utc(2024, 5, 1, 10, 30, 0.9999)), "2024-05-01T10:30:00.999Z");
    EXPECT_EQ(text(utc(1969, 12, 31, 23, 59, 59.5)), "1969-12-31T23:59:59.500Z");
    EXPECT_EQ(text(Date::fromTimeIntervalSince1970(-0.0005)), "1969-12-31T23:59:59.999Z");
    EXPECT_EQ(text(Date::fromTimeIntervalSince1970(std::nan(""))), std::nullopt);
}

}  // namespace
}  // namespace zentrol
