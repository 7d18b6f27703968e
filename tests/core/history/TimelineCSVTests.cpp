#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/process/SamplingInterval.h"
#include "core/history/TimelineCSV.h"
#include "core/process/ProcessCSV.h"
#include "tests/core/history/HistoryTestSupport.h"
#include "tests/support/TestSupport.h"

namespace zentrol {
namespace {

using test::sampleAt;
using test::utc;

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            out.push_back(text.substr(start) + "<no line end>");
            break;
        }
        out.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return out;
}

const std::string macHeaderLine =
    "Time,Span (s),CPU %,CPU peak %,Memory used %,Memory pressure,Thermal state,GPU %,Network in (B/s),"
    "Network out (B/s),Disk read (B/s),Disk write (B/s),Battery drain (W)";
const std::string appsHeaderLine =
    "Hour,App,CPU % (avg),CPU minutes,Memory peak (bytes),Disk read (B/s),Disk write (B/s),Disk total (bytes),"
    "Recorded (s)";

TEST(ProcessCSV, FieldsAndFormulaGuard)
{
    struct Case {
        const char* in;
        const char* escaped;
    };
    const Case cases[] = {{"plain", "plain"},      {"Mail, Beta", "\"Mail, Beta\""}, {"say \"hi\"", "\"say \"\"hi\"\"\""},
                          {"a\r\nb", "\"a\r\nb\""}, {" lead", "\" lead\""},           {"tab\t", "tab\t"}};
    for (const Case& c : cases) EXPECT_EQ(ProcessCSV::escapeField(c.in), c.escaped) << c.in;
    for (const char* formula : {"=SUM(A1)", "+1", "-", "@x", "\tx", "\rx"})
        EXPECT_EQ(ProcessCSV::neutralizeFormula(formula), std::string("'") + formula);
    EXPECT_EQ(ProcessCSV::neutralizeFormula(""), "");
    EXPECT_EQ(ProcessCSV::neutralizeFormula(" =x"), " =x");
    EXPECT_EQ(ProcessCSV::fileName(utc(2024, 3, 5, 13, 7, 9), "Europe/Paris"),
              "Zentrol Processes 2024-03-05 at 14.07.09.csv");
}

TEST(TimelineCSV, EmptyExportIsHeadersAlone)
{
    const auto files = TimelineCSV::files(TimelineExportData{}, "UTC");
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0].first, "mac_by_minute.csv");
    EXPECT_EQ(files[1].first, "mac_by_hour.csv");
    EXPECT_EQ(files[2].first, "apps_by_hour.csv");
    EXPECT_EQ(files[0].second, macHeaderLine + "\r\n");
    EXPECT_EQ(files[1].second, macHeaderLine + "\r\n");
    EXPECT_EQ(files[2].second, appsHeaderLine + "\r\n");
}

TEST(TimelineCSV, MacRows)
{
    TimelineSample s(utc(2025, 3, 4, 13, 5), 60, 0.1234f, 0.5f, 0.75f, 2, 1, std::nullopt, 1234.5f, 10, 0, 99.5f,
                     std::nullopt);
    TimelineSample critical = s;
    critical.pressure = 4;
    critical.thermal = 3;
    critical.gpu = 0.25f;
    critical.batteryWatts = 12.34f;
    critical.diskRead = std::numeric_limits<float>::infinity();
    const auto rows = lines(TimelineCSV::macCSV({s, critical}, "Europe/Paris"));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1], "2025-03-04T14:05:00+01:00,60,12.3,50.0,75.0,Warning,Fair,,1234,10,0,100,");
    EXPECT_EQ(rows[2], "2025-03-04T14:05:00+01:00,60,12.3,50.0,75.0,Critical,Critical,25.0,1234,10,,100,12.3")
        << "a value that is not finite is an empty field";
    EXPECT_EQ(lines(TimelineCSV::macCSV({s}, "UTC"))[1].substr(0, 20), "2025-03-04T13:05:00Z");
}

TEST(TimelineCSV, MinuteAndHourFilesRollUp)
{
    TimelineExportData data;
    const Date minute = utc(2025, 3, 4, 10, 7);
    for (int i = 0; i < 30; ++i) data.samples.push_back(sampleAt(minute + i * 2.0, 2));
    data.samples.push_back(sampleAt(utc(2025, 3, 4, 11, 30), 3600));
    const auto files = TimelineCSV::files(data, "UTC");
    const auto minuteRows = lines(files[0].second);
    ASSERT_EQ(minuteRows.size(), 3u);
    EXPECT_EQ(minuteRows[1].substr(0, 24), "2025-03-04T10:07:30Z,60,");
    EXPECT_EQ(minuteRows[2].substr(0, 26), "2025-03-04T11:30:00Z,3600,");
    const auto hourRows = lines(files[1].second);
    ASSERT_EQ(hourRows.size(), 3u);
    EXPECT_EQ(hourRows[1].substr(0, 26), "2025-03-04T10:30:00Z,3600,");
    EXPECT_EQ(hourRows[2].substr(0, 26), "2025-03-04T11:30:00Z,3600,") << "an hour-long sample is kept as it is";
}

TEST(TimelineCSV, AppRowsPerHour)
{
    const Date ten = utc(2025, 3, 4, 10);
    const std::vector<TimelineOffenderSnapshot> snapshots{
        {ten + 30, 60,
         {TimelineOffender("Safari", 50, 1000, 10, 20), TimelineOffender("=SUM(A1)", 1, 5, 0, 0),
          TimelineOffender("Mail, Beta", 1, 7, 0, 0), TimelineOffender("-", 0.5f, 1, 0, 0)}},
        {ten + 90, 60, {}},
        {ten + (59 * 60 + 50.0), 60, {TimelineOffender("Late", 2, 1, 0, 0)}},  // 10:59:50 stays in 10:00
        {ten + 7200, -5, {TimelineOffender("Nothing", 2, 1, 0, 0)}},           // no recorded time: no rows
    };
    const auto rows = lines(TimelineCSV::appsCSV(snapshots, "Asia/Kolkata"));
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0], appsHeaderLine);
    EXPECT_EQ(rows[1], "2025-03-04T15:30:00+05:30,Safari,16.7,0.50,1000,3,7,1800,180");
    EXPECT_EQ(rows[2], "2025-03-04T15:30:00+05:30,Late,0.7,0.02,1,0,0,0,180");
    EXPECT_EQ(rows[3], "2025-03-04T15:30:00+05:30,'=SUM(A1),0.3,0.01,5,0,0,0,180");
    EXPECT_EQ(rows[4], "2025-03-04T15:30:00+05:30,\"Mail, Beta\",0.3,0.01,7,0,0,0,180");
    EXPECT_EQ(rows[5], "2025-03-04T15:30:00+05:30,'-,0.2,0.01,1,0,0,0,180");
}

TEST(TimelineCSV, AverageOverTheHoursRecordedTime)
{
    const Date ten = utc(2025, 3, 4, 10);
    const auto rows = lines(TimelineCSV::appsCSV(
        {{ten + 30, 60, {TimelineOffender("A", 50, 1, 0, 0)}}, {ten + 90, 60, {TimelineOffender("B", 1, 1, 0, 0)}}},
        "UTC"));
    EXPECT_EQ(rows[1], "2025-03-04T10:00:00Z,A,25.0,0.50,1,0,0,0,120");
}

TEST(TimelineCSV, ExportFolderOfThreeFiles)
{
    test::TempDir dir;
    const Date started = utc(2025, 3, 4, 13, 5, 9);
    const std::string name = TimelineCSV::folderName(started, "Europe/Paris");
    EXPECT_EQ(name, "Zentrol History 2025-03-04 at 14.05.09");

    TimelineExportData data{started + -3600, started, {sampleAt(started + -30, 5)},
                            {{started + -30, 60, {TimelineOffender("=SUM(A1)", 1, 1, 0, 0)}}}};
    const std::string folder = dir.file("exports/" + name);
    EXPECT_TRUE(TimelineCSV::writeFiles(data, folder, "Europe/Paris"));
    for (const char* file : {"mac_by_minute.csv", "mac_by_hour.csv", "apps_by_hour.csv"}) {
        const std::string bytes = test::readFile(folder + "/" + file);
        EXPECT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF") << file;
        EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n") << file;
        for (size_t at = bytes.find('\n'); at != std::string::npos; at = bytes.find('\n', at + 1))
            EXPECT_EQ(bytes[at - 1], '\r') << file << ": every line ends in CR LF";
    }
    EXPECT_NE(test::readFile(folder + "/apps_by_hour.csv").find(",'=SUM(A1),"), std::string::npos);

    test::writeFile(dir.file("blocked"), "a file where the folder should go");
    const auto written = TimelineCSV::writeFiles(data, dir.file("blocked/" + name), "UTC");
    ASSERT_FALSE(written);
    EXPECT_FALSE(written.error().message().empty());
}

TEST(SamplingInterval, ValuesAndTitles)
{
    EXPECT_EQ(samplingIntervalFromRaw(5.0), SamplingInterval::five);
    for (double bad : {1.5, 0.0, -1.0, 10.0, std::nan("")}) EXPECT_FALSE(samplingIntervalFromRaw(bad)) << bad;
    EXPECT_EQ(title(SamplingInterval::five), "5 s");
    EXPECT_EQ(title(SamplingInterval::one), "1 s");
    EXPECT_EQ(rawValue(standardSamplingInterval), 2.0);
    EXPECT_EQ(allSamplingIntervals.size(), 3u);
}

}  // namespace
}  // namespace zentrol
