#include <gtest/gtest.h>

#include <limits>

#include "core/common/NumberStyle.h"
#include "core/process/BundleVersionInfo.h"
#include "core/process/ChildProcesses.h"
#include "core/process/CPUTimeSplit.h"
#include "core/process/InspectorReport.h"
#include "core/process/OpenFileSummary.h"
#include "core/process/ParentChain.h"
#include "core/process/ProcessCSV.h"
#include "core/process/SecretRedactor.h"
#include "core/system/ZentrolFormat.h"

namespace zentrol {
namespace {

const std::string M(SecretRedactor::mask);

ProcessRow row(int32_t pid, int32_t ppid, std::string name = "p", std::optional<double> cpu = std::nullopt)
{
    ProcessRow r;
    r.sample.pid = pid;
    r.sample.ppid = ppid;
    r.sample.name = name.empty() ? "p" + std::to_string(pid) : std::move(name);
    r.cpuPercent = cpu;
    return r;
}

TEST(InspectorReport, TextRedactsValuesOnly)
{
    const InspectorReport report{"demo", {{"PID", "42"}, {"Command", "run api_key=abc123 --password hunter2"}}};
    EXPECT_EQ(report.text(), "demo\nPID: 42\nCommand: run api_key=" + M + " --password hunter2\n");
    EXPECT_EQ((InspectorReport{"empty", {}}).text(), "empty\n");
}

TEST(InspectorReport, CsvGuardsFormulasThenEscapes)
{
    const InspectorReport report{"demo",
                                 {{"Formula", "=SUM(A1)"}, {"Neg", "-5"}, {"List", "+a,b"}, {"Quote", "say \"hi\""},
                                  {"Token", "token=x"}, {"Empty", ""}, {"Space", " lead"}}};
    EXPECT_EQ(report.csv(), "Field,Value\r\n"
                            "Formula,'=SUM(A1)\r\n"
                            "Neg,'-5\r\n"
                            "List,\"'+a,b\"\r\n"
                            "Quote,\"say \"\"hi\"\"\"\r\n"
                            "Token,token=" + M + "\r\n"
                            "Empty,\r\n"
                            "Space,\" lead\"\r\n");
    EXPECT_EQ((InspectorReport{"t", {}}).csv(), "Field,Value\r\n");
}

TEST(ProcessCSV, FieldRules)
{
    EXPECT_EQ(ProcessCSV::neutralizeFormula("@x"), "'@x");
    EXPECT_EQ(ProcessCSV::neutralizeFormula("\tx"), "'\tx");
    EXPECT_EQ(ProcessCSV::neutralizeFormula("\rx"), "'\rx");
    EXPECT_EQ(ProcessCSV::neutralizeFormula(" =x"), " =x");
    EXPECT_EQ(ProcessCSV::neutralizeFormula(""), "");
    EXPECT_EQ(ProcessCSV::escapeField("a\r\nb"), "\"a\r\nb\"");
    EXPECT_EQ(ProcessCSV::escapeField("end "), "\"end \"");
    EXPECT_EQ(ProcessCSV::escapeField("tab\t"), "tab\t");
}

TEST(OpenFileSummary, CountsAndDisplayOrder)
{
    const std::vector<OpenFileEntry> entries{{3, OpenFileKind::file, "/dev/null"},
                                             {4, OpenFileKind::file, "/Users/x/a"},
                                             {5, OpenFileKind::socket, "127.0.0.1:80"},
                                             {6, OpenFileKind::pipe, "pipe"},
                                             {9, OpenFileKind::file, "/Users/x/a"},
                                             {8, OpenFileKind::file, "/Users/x/a"}};
    const auto sorted = OpenFileSummary::sorted(entries);
    std::vector<int32_t> fds;
    for (const auto& e : sorted) fds.push_back(e.fd);
    EXPECT_EQ(fds, (std::vector<int32_t>{4, 8, 9, 5, 6, 3}));
    EXPECT_EQ(OpenFileSummary::counts(entries),
              (std::map<OpenFileKind, int>{{OpenFileKind::file, 4}, {OpenFileKind::socket, 1}, {OpenFileKind::pipe, 1}}));
    EXPECT_EQ(symbolName(OpenFileKind::pipe), "arrow.left.arrow.right");
    EXPECT_EQ(fromRawValue<OpenFileKind>("directory"), OpenFileKind::directory);
    EXPECT_EQ(fromRawValue<OpenFileKind>("dir"), std::nullopt);
}

TEST(ParentChain, Ancestors)
{
    using Chain = std::vector<std::pair<int32_t, std::string>>;
    const std::vector<ProcessRow> rows{row(1, 0, "launchd"), row(50, 1, "shell"), row(60, 50, "tool")};
    EXPECT_EQ(ParentChain::ancestors(60, rows), (Chain{{1, "launchd"}, {50, "shell"}}));
    EXPECT_EQ(ParentChain::ancestors(50, rows), (Chain{{1, "launchd"}}));
    EXPECT_EQ(ParentChain::ancestors(1, rows), Chain{});
    EXPECT_EQ(ParentChain::ancestors(99, rows), Chain{});
    auto withZero = rows;
    withZero.push_back(row(0, 0, "kernel_task"));
    EXPECT_EQ(ParentChain::ancestors(50, withZero), (Chain{{0, "kernel_task"}, {1, "launchd"}}));
    EXPECT_EQ(ParentChain::ancestors(7, {row(7, 40, "orphan")}), Chain{});
    const std::vector<ProcessRow> loop{row(10, 11, "a"), row(11, 12, "b"), row(12, 10, "c")};
    EXPECT_EQ(ParentChain::ancestors(10, loop), (Chain{{12, "c"}, {11, "b"}}));
}

TEST(ChildProcesses, BusiestFirstThenHigherPid)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<ProcessRow> rows{row(10, 5, "", 5.0), row(11, 5, ""), row(12, 5, "", 5.0), row(13, 6, "", 99.0),
                                       row(5, 5, "", 1.0),  row(0, 5, "", 1.0), row(14, 5, "", nan)};
    std::vector<int32_t> pids;
    for (const auto& r : ChildProcesses::of(5, rows)) pids.push_back(r.sample.pid);
    EXPECT_EQ(pids, (std::vector<int32_t>{12, 10, 14, 11}));
}

TEST(CPUTimeSplit, FromTicksSaturates)
{
    const CPUTimeSplit split(3, 6, MachTimebase(125, 3));
    EXPECT_DOUBLE_EQ(split.userSeconds, 125e-9);
    EXPECT_DOUBLE_EQ(split.systemSeconds, 250e-9);
    const CPUTimeSplit huge(std::numeric_limits<uint64_t>::max(), 0, MachTimebase(125, 3));
    EXPECT_NEAR(huge.userSeconds, 18446744073.71, 0.01);
    EXPECT_EQ(CPUTimeSplit(uint64_t{2'000'000'000}, uint64_t{0}, MachTimebase::identity()).userSeconds, 2.0);
}

TEST(CPUTimeSplit, ValuesAndFractions)
{
    const CPUTimeSplit split(-1.0, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(split.userSeconds, 0);
    EXPECT_EQ(split.systemSeconds, 0);
    EXPECT_EQ(split.userFraction(), 0);
    EXPECT_DOUBLE_EQ(CPUTimeSplit(3.0, 1.0).userFraction(), 0.75);
    EXPECT_DOUBLE_EQ(CPUTimeSplit(3.0, 1.0).total(), 4.0);
}

TEST(CPUTimeSplit, Texts)
{
    EXPECT_EQ(CPUTimeSplit::clockText(7.25), "0:07.25");
    EXPECT_EQ(CPUTimeSplit::clockText(723.5), "12:03.50");
    EXPECT_EQ(CPUTimeSplit::clockText(7509), "2:05:09.00");
    EXPECT_EQ(CPUTimeSplit::clockText(3600), "1:00:00.00");
    EXPECT_EQ(CPUTimeSplit::clockText(-4), "0:00.00");
    EXPECT_EQ(CPUTimeSplit::shortText(0.5), "0.50s");
    EXPECT_EQ(CPUTimeSplit::shortText(-3), "0.00s");
    EXPECT_EQ(CPUTimeSplit::shortText(12.34), "12.3s");
    EXPECT_EQ(CPUTimeSplit::shortText(75), ZentrolFormat::duration(75));
    const NumberStyle previous = NumberStyle::current();
    NumberStyle::setCurrent(NumberStyle(",", NumberStyle::defaultByteUnits()));
    EXPECT_EQ(CPUTimeSplit::shortText(12.34), "12,3s");
    EXPECT_EQ(CPUTimeSplit::clockText(7.25), "0:07,25");
    NumberStyle::setCurrent(previous);
}

TEST(BundleVersionInfo, FromInfoDictionary)
{
    const BundleVersionInfo info(PlistValue::Dictionary{{"CFBundleIdentifier", PlistValue::string("org.demo")},
                                                        {"CFBundleShortVersionString", PlistValue::string("2.1")},
                                                        {"CFBundleVersion", PlistValue::integer(310)}});
    EXPECT_EQ(info, BundleVersionInfo("org.demo", "2.1", std::nullopt)) << "a number is not text";
    EXPECT_EQ(BundleVersionInfo(std::nullopt, "2.1", "2.1").versionText(), "2.1");
    EXPECT_EQ(BundleVersionInfo(std::nullopt, "2.1", "310").versionText(), "2.1 (310)");
    EXPECT_EQ(BundleVersionInfo(std::nullopt, "2.1", "").versionText(), "2.1");
    EXPECT_EQ(BundleVersionInfo(std::nullopt, std::nullopt, "310").versionText(), "310");
    EXPECT_EQ(BundleVersionInfo().versionText(), std::nullopt);
}

}  // namespace
}  // namespace zentrol
