#include <gtest/gtest.h>

#include <limits>

#include "core/alerts/AlertLog.h"
#include "core/network/ports/DevIdleTracker.h"
#include "core/system/DisplayUnits.h"
#include "tests/support/TestSupport.h"

namespace zentrol {
namespace {

Date unix(double seconds) { return Date::fromTimeIntervalSince1970(seconds); }

AlertLogEntry entry(double date, std::string kind, std::string app, double value = 1, double sustained = 1)
{
    return {unix(date), std::move(kind), app, app, 1, value, sustained, "title", "body"};
}

std::vector<std::string> apps(const std::vector<AlertLogEntry>& entries)
{
    std::vector<std::string> names;
    for (const auto& e : entries) names.push_back(e.app);
    return names;
}

TEST(AlertLogTest, OneLinePerEntry)
{
    const AlertLogEntry e{unix(1000.25), "cpu", "Mail", "Mail", 42, 95.5, 120, "High CPU: Mail", "Using \"a lot\"\n"};
    const auto line = AlertLog::encodeLine(e);
    ASSERT_TRUE(line);
    EXPECT_EQ(*line,
              R"({"app":"Mail","body":"Using \"a lot\"\n","date":1000.25,"kind":"cpu","pid":42,"process":"Mail",)"
              R"("sustainedSeconds":120.0,"title":"High CPU: Mail","value":95.5})"
              "\n");
    EXPECT_EQ(AlertLog::decodeLines(*line), std::vector<AlertLogEntry>{e});

    auto bad = e;
    bad.value = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(AlertLog::encodeLine(bad), std::nullopt) << "NaN would be written as null and never read back";
    bad.value = 1;
    bad.sustainedSeconds = std::numeric_limits<double>::infinity();
    EXPECT_EQ(AlertLog::encode({e, bad, e}), *line + *line);
    EXPECT_EQ(AlertLog::encode({}), "");

    auto invalidUTF8 = e;
    invalidUTF8.process = "bad\xff";
    const auto written = AlertLog::encodeLine(invalidUTF8);
    ASSERT_TRUE(written) << "a malformed name is written with U+FFFD instead of failing";
    EXPECT_EQ(AlertLog::decodeLines(*written).at(0).process, "bad\xEF\xBF\xBD");
}

TEST(AlertLogTest, ReadingSkipsBadLines)
{
    const auto entries = AlertLog::decodeLines(test::readFile(test::fixturePath("alerts/log-with-bad-lines.jsonl")));
    EXPECT_EQ(apps(entries), (std::vector<std::string>{"Xcode", "Safari", "Last"})) << "sorted by date";
    EXPECT_EQ(entries[0].kind, "futureKind");
    EXPECT_EQ(entries[0].alertKind(), std::nullopt);
    EXPECT_EQ(entries[1].date, unix(2000.5));
    EXPECT_EQ(AlertLog::decodeLines("{\"a\":1}\r\n\n\n"), std::vector<AlertLogEntry>{});
    const auto crlf = AlertLog::decodeLines(*AlertLog::encodeLine(entry(5, "cpu", "A", 1)) + "\r\n");
    EXPECT_EQ(crlf.size(), 1u);
    EXPECT_TRUE(AlertLog::decodeLines("\xff\xfe garbage").empty());
}

TEST(AlertLogTest, PruneAndRange)
{
    const double now = 10'000'000;
    const std::vector<AlertLogEntry> entries{entry(now - 7'776'001, "cpu", "old"), entry(now - 7'776'000, "cpu", "edge"),
                                             entry(now + 86'400, "cpu", "tomorrow"), entry(now + 86'401, "cpu", "later")};
    EXPECT_EQ(apps(AlertLog::prune(entries, unix(now))), (std::vector<std::string>{"edge", "tomorrow"}));
    EXPECT_EQ(apps(AlertLog::entries(entries, unix(now - 7'776'000), unix(now + 86'400))),
              (std::vector<std::string>{"edge", "tomorrow"}));
}

TEST(AlertLogTest, DaysAndGroups)
{
    const ZonedCalendar utc("UTC");
    const double day = 19'000 * 86'400.0;
    const auto days = AlertLog::days({entry(day + 86'340, "cpu", "safari", 300, 5),  // 23:59
                                      entry(day + 100, "cpu", "Safari", 120, 9),
                                      entry(day + 200, "cpu", "SAFARI", 150, 2),
                                      entry(day + 86'460, "cpu", "Safari", 1),       // 00:01 the next day
                                      entry(day + 300, "lowDisk", "macOS", 8e9),
                                      entry(day + 400, "lowDisk", "macOS", 5e9),
                                      entry(day + 500, "lowDisk", "macOS", 6e9)},
                                     utc);
    ASSERT_EQ(days.size(), 2u);
    EXPECT_EQ(days[0].day, unix(day + 86'400));
    EXPECT_EQ(days[1].id(), unix(day));
    ASSERT_EQ(days[1].groups.size(), 2u);
    const AlertLogGroup& cpu = days[1].groups[0];
    EXPECT_EQ(cpu.app, "Safari") << "the earliest entry's spelling";
    EXPECT_EQ(cpu.count, 3);
    EXPECT_EQ(cpu.first, unix(day + 100));
    EXPECT_EQ(cpu.last, unix(day + 86'340));
    EXPECT_EQ(cpu.peak, 300);
    EXPECT_EQ(cpu.longest, 9);
    EXPECT_EQ(cpu.latest.value, 300);
    EXPECT_EQ(cpu.id(), "cpu|safari|" + std::to_string(int64_t(day + 100)) + ".0");
    EXPECT_EQ(days[1].groups[1].peak, 5e9) << "less free space is worse";
    EXPECT_EQ(days[1].groups[1].latest.value, 6e9);

    const ZonedCalendar berlin("Europe/Berlin");
    const auto local = AlertLog::days({entry(day + 23 * 3600 + 1800, "cpu", "A", 1)}, berlin);
    EXPECT_EQ(local.at(0).day, unix(day + 86'400 - 3600)) << "23:30 UTC is the next day in Berlin";
    EXPECT_TRUE(AlertLog::days({}, utc).empty());
}

class AlertLogTextTest : public testing::Test {
protected:
    void TearDown() override { DisplayUnits::setCurrent(DisplayUnits::defaultUnits()); }
};

TEST_F(AlertLogTextTest, ValueTexts)
{
    const std::tuple<const char*, double, const char*> cases[] = {
        {"cpu", 153.25, "153.2%"},        {"memoryGrowth", -5, "+0 B"},      {"memoryGrowth", 2048, "+2 KB"},
        {"diskWrite", 2048, "2 KB/s"},    {"networkBurst", 1024, "1 KB/s"},  {"thermal", 2, "Serious"},
        {"memoryPressure", 4, "Critical"}, {"lowDisk", 8.5e9, "8.5 GB free"}, {"temperature", 94.5, "95°"},
        {"appLimit", 10000, "10000.0%"},  {"appLimit", 10001, "10 KB"},      {"devIdle", 7200, "idle 2 h"},
        {"gpu", 2.26, "2.3"},
    };
    for (const auto& [kind, value, text] : cases) EXPECT_EQ(AlertLog::valueText(kind, value), text) << kind << value;
}

TEST_F(AlertLogTextTest, CSV)
{
    std::vector<AlertLogEntry> entries{
        {unix(1714564800.9), "cpu", "=SUM(A1)", "Foo, Inc.", -1, -3, 119.6, "t", "line one\nline \"two\""},
        {unix(0), "gpu", "A", " padded", 5, 1.005, 0.4, "t", "+1"},
        {unix(0), "-x", "", "p", 5, 0, 0, "t", ""},
    };
    EXPECT_EQ(AlertLog::csv(entries),
              "Date,Rule,App,Process,PID,Value,Duration (s),Message\r\n"
              "2024-05-01T12:00:00Z,High CPU,'=SUM(A1),\"Foo, Inc.\",-1,-3.00,120,\"line one\nline \"\"two\"\"\"\r\n"
              "1970-01-01T00:00:00Z,gpu,A,\" padded\",5,1.00,0,'+1\r\n"
              "1970-01-01T00:00:00Z,'-x,,p,5,0.00,0,\r\n");
    EXPECT_EQ(AlertLog::csv({}), "Date,Rule,App,Process,PID,Value,Duration (s),Message\r\n");
}

TEST(IdleDurationTextTest, Steps)
{
    const std::pair<double, const char*> cases[] = {{0, "0 min"},       {59, "0 min"},        {60, "1 min"},
                                                    {3599, "59 min"},    {3600, "1 h"},        {172'799, "47 h"},
                                                    {172'800, "2 days"}, {-5, "0 min"},        {std::nan(""), "0 min"}};
    for (const auto& [seconds, text] : cases) EXPECT_EQ(idleDurationText(seconds), text) << seconds;
}

}  // namespace
}  // namespace zentrol
