#include <gtest/gtest.h>

#include <clocale>
#include <limits>

#include "core/common/NumberStyle.h"
#include "core/process/ProcessCSV.h"
#include "tests/core/process/TestRows.h"

namespace zentrol {
namespace {

using test::RowBuilder;

const std::string header =
    "Name,PID,PPID,User,UID,CPU %,Memory (bytes),Threads,Disk Read (B/s),Disk Write (B/s),Energy Impact (est.),Started,Path\r\n";

TEST(ProcessCSV, EmptyExportIsTheHeaderLine)
{
    EXPECT_EQ(ProcessCSV::text({}), header) << "no byte-order mark, CR LF after the header";
}

TEST(ProcessCSV, OneFullRow)
{
    ProcessRow row = RowBuilder(42, "node", 7).user(501, "me").path("/usr/bin/node").cpu(12.345).resident(4096).threads(9)
                         .rates({1024.5, -3.2, 0, 0}).energy(12.25).started(1709644029.75);
    EXPECT_EQ(ProcessCSV::text({row}),
              header + "node,42,7,me,501,12.3,4096,9,1025,0,12.2,2024-03-05T13:07:09Z,/usr/bin/node\r\n");
}

TEST(ProcessCSV, AbsentFiguresAreEmptyFields)
{
    ProcessRow row = RowBuilder(1, "x", 0);
    row.cpuPercent = std::numeric_limits<double>::infinity();
    EXPECT_EQ(ProcessCSV::text({row}), header + "x,1,0,,0,,,,,,,,\r\n");
    row.sample.footprintBytes = 10;
    row.sample.residentBytes = 20;
    row.ioRates = ProcessIORates{std::numeric_limits<double>::quiet_NaN(), 5, 0, 0};
    EXPECT_EQ(ProcessCSV::text({row}), header + "x,1,0,,0,,10,,,5,,,\r\n");
}

TEST(ProcessCSV, NumbersUseAPointWhateverTheLocale)
{
    NumberStyle::setCurrent(NumberStyle(",", NumberStyle::defaultByteUnits()));
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous ? previous : "C";
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");  // where installed
    const std::string text = ProcessCSV::text({RowBuilder(1, "x").cpu(12.345).energy(0.05)});
    std::setlocale(LC_NUMERIC, saved.c_str());
    NumberStyle::setCurrent(NumberStyle::standard());
    EXPECT_EQ(text, header + "x,1,1,,0,12.3,,,,,0.1,,\r\n");
}

TEST(ProcessCSV, FormulaGuard)
{
    const std::pair<const char*, const char*> cases[] = {
        {"=SUM(A1)", "'=SUM(A1)"}, {"+1", "'+1"}, {"-rf", "'-rf"}, {"@cmd", "'@cmd"}, {"\tx", "'\tx"},
        {"\rx", "'\rx"},           {"", ""},      {"a=b", "a=b"},  {" =x", " =x"},   {"\xef\xbc\x9d" "x", "\xef\xbc\x9d" "x"},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(ProcessCSV::neutralizeFormula(input), expected) << input;
}

TEST(ProcessCSV, FieldQuoting)
{
    const std::pair<const char*, const char*> cases[] = {
        {"a,b", "\"a,b\""}, {"say \"hi\"", "\"say \"\"hi\"\"\""}, {"a\r\nb", "\"a\r\nb\""}, {" lead", "\" lead\""},
        {"trail ", "\"trail \""}, {"\ttab", "\ttab"}, {"plain", "plain"}, {"", ""},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(ProcessCSV::escapeField(input), expected) << input;
}

TEST(ProcessCSV, GuardedNamesAreEscapedAfterwards)
{
    const std::string text = ProcessCSV::text({RowBuilder(1, "=SUM(A1)").user(0, "+a,b").path("-/x")});
    EXPECT_EQ(text, header + "'=SUM(A1),1,1,\"'+a,b\",0,,,,,,,,'-/x\r\n");
    EXPECT_EQ(ProcessCSV::line({" spaced", "x"}), "\" spaced\",x");
}

TEST(ProcessCSV, FileNameInTheGivenZone)
{
    const Date date = Date::fromTimeIntervalSince1970(1709644029);  // 2024-03-05 13:07:09 UTC
    EXPECT_EQ(ProcessCSV::fileName(date, "Europe/Berlin"), "Zentrol Processes 2024-03-05 at 14.07.09.csv");
    EXPECT_EQ(ProcessCSV::fileName(date, "UTC"), "Zentrol Processes 2024-03-05 at 13.07.09.csv");
    EXPECT_EQ(ProcessCSV::fileName(date, "America/Los_Angeles"), "Zentrol Processes 2024-03-05 at 05.07.09.csv");
}

TEST(ProcessCSV, DatesBeforeTheEpochAndOutOfRange)
{
    EXPECT_EQ(ProcessCSV::internetDateTime(Date::fromTimeIntervalSince1970(-0.5)), "1969-12-31T23:59:59Z");
    EXPECT_EQ(ProcessCSV::internetDateTime(Date::fromTimeIntervalSince1970(951782400)), "2000-02-29T00:00:00Z");
    EXPECT_EQ(ProcessCSV::internetDateTime(Date::fromTimeIntervalSince1970(std::numeric_limits<double>::quiet_NaN())), "");
    EXPECT_EQ(ProcessCSV::internetDateTime(Date::fromTimeIntervalSince1970(1e300)), "");
}

TEST(ProcessCSV, StartTimesMatch)
{
    const auto at = [](double s) { return std::optional<Date>(Date::fromTimeIntervalSince1970(s)); };
    EXPECT_TRUE(ProcessCSV::startTimesMatch(std::nullopt, at(5)));
    EXPECT_TRUE(ProcessCSV::startTimesMatch(at(5), at(5.0005)));
    EXPECT_FALSE(ProcessCSV::startTimesMatch(at(5.002), at(5)));
}

}  // namespace
}  // namespace zentrol
