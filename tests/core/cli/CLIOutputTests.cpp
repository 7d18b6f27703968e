#include <gtest/gtest.h>

#include <limits>

#include "core/cli/CLIOutput.h"
#include "core/system/DisplayUnits.h"
#include "core/system/ZentrolFormat.h"

namespace zentrol {
namespace {

// Restores the process-wide units and number style a test changes.
struct ScopedStyle {
    DisplayUnits units = DisplayUnits::current();
    NumberStyle style = NumberStyle::current();
    ~ScopedStyle()
    {
        DisplayUnits::setCurrent(units);
        NumberStyle::setCurrent(style);
    }
};

const Date now = Date::fromTimeIntervalSince1970(1'772'375'400);  // 2026-03-01 14:30:00 UTC

TEST(CLIOutput, TableLayout)
{
    EXPECT_EQ(CLIOutput::table({}, {}), "");
    EXPECT_EQ(CLIOutput::table({{}, {}}, {}), "");
    EXPECT_EQ(CLIOutput::table({{"PORT", "PROTO", "ADDRESS", "PID", "PROCESS"},
                                {"5173", "TCP", "127.0.0.1", "812", "node"},
                                {"54321", "TCP", "*", "97", "postgres"}},
                               {0, 3}),
              " PORT  PROTO  ADDRESS    PID  PROCESS\n"
              " 5173  TCP    127.0.0.1  812  node\n"
              "54321  TCP    *           97  postgres");
    // Characters, not bytes; short rows; an empty last cell keeps its gap.
    EXPECT_EQ(CLIOutput::table({{"é—", "x"}, {"abc"}, {"a", ""}}, {}), "é—   x\nabc\na    ");
    EXPECT_EQ(CLIOutput::table({{"a", "1"}, {"bb", "10"}}, {1}), "a    1\nbb  10") << "a right-aligned last column is padded";
}

TEST(CLIOutput, ByteAndNumberForms)
{
    EXPECT_EQ(ZentrolFormat::bytes(1535), "1 KB");
    EXPECT_EQ(ZentrolFormat::bytes(1536), "2 KB");
    EXPECT_EQ(ZentrolFormat::bytes(1048575), "1024 KB");
    EXPECT_EQ(ZentrolFormat::bytes(1048576), "1.0 MB");
    EXPECT_EQ(ZentrolFormat::bytes(1023), "1023 B");
    EXPECT_EQ(ZentrolFormat::percent(1.5), "100%");
    EXPECT_EQ(ZentrolFormat::percent(-0.2), "0%");
    EXPECT_EQ(ZentrolFormat::byteRate(1572864), "1.5 MB/s");
}

CLIStatusReport bareStatus()
{
    CLIStatusReport r;
    r.date = now;
    r.health = {"normal", "All calm."};
    r.thermal = "nominal";
    r.processes = 412;
    return r;
}

TEST(CLIOutput, StatusText)
{
    EXPECT_EQ(CLIOutput::statusText(bareStatus()), "All calm.\n\nThermal    nominal  \nProcesses      412  ");

    CLIStatusReport r = bareStatus();
    r.cpu = CLIStatusReport::CPU{0.37, 0.25, 0.12};
    r.memory = CLIStatusReport::Memory{8ull << 30, 16ull << 30, 0.5, "normal", 0};
    r.network = CLIStatusReport::Rates{1536, 512};
    r.disk = CLIStatusReport::Rates{0, 2048};
    r.gpu = 1.2;
    r.battery = CLIStatusReport::Battery{std::nullopt, false, false, 8.46};
    r.restricted = 3;
    r.startupVolume = CLIStatusReport::Volume{"Root", "/", 100, 50};  // JSON only
    EXPECT_EQ(CLIOutput::statusText(r),
              "All calm.\n"
              "\n"
              "CPU            37%  user 25% · system 12%\n"
              "Memory         50%  8.00 GB of 16.00 GB · pressure normal\n"
              "Network     2 KB/s  ↓ 2 KB/s · ↑ 512 B/s\n"
              "Disk        2 KB/s  read 0 B/s · write 2 KB/s\n"
              "GPU           100%  \n"
              "Thermal    nominal  \n"
              "Battery          —  on battery · 8.5 W\n"
              "Processes      412  3 restricted");

    r.memory->swapUsedBytes = 1536;
    r.battery = CLIStatusReport::Battery{80, true, true, std::nullopt};
    const std::string text = CLIOutput::statusText(r);
    EXPECT_NE(text.find("pressure normal · swap 2 KB\n"), std::string::npos);
    EXPECT_NE(text.find("Battery        80%  charging\n"), std::string::npos);
    r.battery->charging = false;
    EXPECT_NE(CLIOutput::statusText(r).find("80%  power adapter\n"), std::string::npos);
}

TEST(CLIOutput, TopText)
{
    ScopedStyle restore;
    EXPECT_EQ(CLIOutput::topText({}), "Nothing measurable yet.");
    CLITopReport report{CLITopMetric::cpu, true,
                        {{"Foo", std::nullopt, 3, 123.45, 1536, 1024, 1024},
                         {"bash", 42, 1, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}};
    EXPECT_EQ(CLIOutput::topText(report),
              "NAME     PID     CPU  MEMORY    DISK\n"
              "Foo (3)    —  123.5%    2 KB  2 KB/s\n"
              "bash      42      —%       —   0 B/s");

    DisplayUnits::setCurrent(DisplayUnits(CPUScale::perMac, NetworkUnit::bits, TemperatureUnit::celsius, 4));
    NumberStyle::setCurrent(NumberStyle(",", NumberStyle::defaultByteUnits()));
    EXPECT_NE(CLIOutput::topText(report).find("30,9%"), std::string::npos) << "per Mac, with the style's separator";
    EXPECT_NE(CLIOutput::topText(report).find("2 KB/s"), std::string::npos) << "rates ignore the network unit";
}

TEST(CLIOutput, PortsAndProjectsTexts)
{
    const std::vector<CLIListener> listeners{{5173, "tcp", "127.0.0.1", 812, "node", "http://localhost:5173"},
                                             {5353, "udp", "*", 90, "mDNS", std::nullopt}};
    EXPECT_EQ(CLIOutput::portText(5173, {listeners[0]}),
              "PORT  PROTO  ADDRESS    PID  PROCESS\n5173  TCP    127.0.0.1  812  node");
    EXPECT_EQ(CLIOutput::portText(1, {}),
              "Nothing of yours is listening on 1. (System services are hidden without admin rights.)");
    EXPECT_EQ(CLIOutput::portsText({}), "No listening ports.");
    EXPECT_NE(CLIOutput::portsText(listeners).find("5353  UDP    *"), std::string::npos);

    EXPECT_EQ(CLIOutput::projectsText({}), "No dev servers running.");
    const std::vector<CLIProject> projects{
        {"web", "/Users/dev/web", {3000, 5173}, {{812, "node", "Node", {5173, 3000}, 1.5, 1536}, {9, "x", "Server", {}, std::nullopt, std::nullopt}}},
        {"idle", "", {}, {}},
        {"last", "/l", {}, {}},
    };
    EXPECT_EQ(CLIOutput::projectsText(projects),
              "web  /Users/dev/web  :3000 :5173\n"
              "  812  node  Node    :5173 :3000  1.5%  2 KB\n"
              "    9  x     Server                 —%     —\n"
              "\n"
              "idle\n"
              "\n"
              "\n"
              "last  /l\n")
        << "a project without processes leaves its line feed";
}

TEST(CLIOutput, TimeText)
{
    const ZonedCalendar utc("UTC");
    EXPECT_EQ(CLIOutput::timeText(now.addingTimeInterval(-3600 - 13), utc, now), "13:29:47");
    EXPECT_EQ(CLIOutput::timeText(now.addingTimeInterval(3600), utc, now), "15:30:00") << "later today";
    EXPECT_EQ(CLIOutput::timeText(now.addingTimeInterval(-(14.5 * 3600) - 1), utc, now), "2026-02-28 23:59");
    const ZonedCalendar tokyo("Asia/Tokyo");
    EXPECT_EQ(CLIOutput::timeText(now.addingTimeInterval(-3600), tokyo, now), "22:30:00") << "in the calendar's zone";
}

TEST(CLIOutput, InspectText)
{
    const ZonedCalendar utc("UTC");
    CLIInspectReport r{812, 1, "node", "/usr/bin/node", "dev", "node server.js --token ••••", "/home/dev/web",
                       now.addingTimeInterval(-60), std::nullopt, 1536, std::nullopt, 12, {3000, 5173}, "Not signed",
                       false};
    EXPECT_EQ(CLIOutput::inspectText(r, utc, now),
              "Name        node\n"
              "PID         812  (parent 1)\n"
              "User        dev\n"
              "Path        /usr/bin/node\n"
              "Command     node server.js --token ••••\n"
              "Folder      /home/dev/web\n"
              "Started     14:29:00\n"
              "CPU         —%\n"
              "Memory      2 KB\n"
              "Threads     —\n"
              "Open files  12\n"
              "Listening   :3000 :5173\n"
              "Signature   Not signed");

    CLIInspectReport restricted{1, 0, "init", std::nullopt, "root", std::nullopt, std::nullopt, std::nullopt,
                                std::nullopt, std::nullopt, std::nullopt, std::nullopt, {}, std::nullopt, true};
    EXPECT_EQ(CLIOutput::inspectText(restricted, utc, now),
              "Name   init\n"
              "PID    1  (parent 0)\n"
              "User   root\n"
              "Usage  Not visible to Zentrol (another user's or a system process)");
}

CLIHistoryApp app(std::string name, double cpu, uint64_t memory, double read, double write, double in, double out)
{
    return {std::move(name), cpu, memory, read, write, in, out};
}

TEST(CLIOutput, HistoryTexts)
{
    const ZonedCalendar utc("UTC");
    CLIHistoryReport nothing{"moment", now, now, std::nullopt, std::nullopt, {}, std::nullopt, std::nullopt,
                             std::nullopt, {}, {}, {}, {}};
    EXPECT_EQ(CLIOutput::historyText(nothing, utc, now),
              "Nothing was recorded near 14:30:00. (History is on in Zentrol ▸ Settings ▸ History?)");

    CLIHistoryPoint point{now.addingTimeInterval(-5), 0.37, 0.9, 0.5, "warning", "nominal", 1536, 0, 0, 2048, std::nullopt};
    CLIHistoryReport moment = nothing;
    moment.sample = point;
    moment.topCPU = {app("Safari", 12.34, 1, 0, 0, 0, 0)};
    moment.topNetwork = {app("curl", 0, 1, 0, 0, 0, 0)};
    EXPECT_EQ(CLIOutput::historyText(moment, utc, now),
              "At 14:29:55: \n"
              "CPU      37%         peak 90%\n"
              "Memory   50%         pressure warning\n"
              "Network  ↓ 2 KB/s    ↑ 0 B/s\n"
              "Disk     read 0 B/s  write 2 KB/s\n"
              "\n"
              "Busiest (CPU)\n"
              "  Safari  12.3%\n"
              "\n"
              "Network\n"
              "  curl  ↓ 0 B/s ↑ 0 B/s")
        << "no health leaves the colon and space";

    CLIHistoryReport range = nothing;
    range.kind = "range";
    range.from = now.addingTimeInterval(-3600);
    EXPECT_EQ(CLIOutput::historyText(range, utc, now), "Nothing was recorded between 13:30:00 and 14:30:00.");
    range.topCPU = {app("Safari", 50, 1, 0, 0, 0, 0)};
    range.topMemory = {app("Safari", 50, 1048576, 0, 0, 0, 0)};
    range.topDisk = {app("Backup", 0, 0, 512, 512, 0, 0)};
    EXPECT_EQ(CLIOutput::historyText(range, utc, now),
              "13:30:00 – 14:30:00\n"
              "CPU     average —  peak —\n"
              "Memory  peak —     \n"
              "\n"
              "Busiest (CPU)\n"
              "  Safari  50.0%\n"
              "\n"
              "Largest (memory)\n"
              "  Safari  1.0 MB\n"
              "\n"
              "Disk\n"
              "  Backup  1 KB/s");
}

TEST(CLIOutput, CorruptHistoryRatesNeverBecomeIntegersUndefinedly)
{
    // The largest float a damaged history file can hold, twice: their sum has
    // no byte count, so the text clamps it; infinities and NaN print "—".
    const ZonedCalendar utc("UTC");
    constexpr double huge = std::numeric_limits<float>::max();
    CLIHistoryReport range{"range", now.addingTimeInterval(-3600), now, std::nullopt, std::nullopt, {},
                           huge, huge, huge, {app("bad", huge, 1, 0, 0, 0, 0)}, {},
                           {app("bad", 0, 0, huge, huge, 0, 0)},
                           {app("worse", 0, 0, 0, 0, std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN())}};
    const std::string text = CLIOutput::historyText(range, utc, now);
    EXPECT_NE(text.find("average 100%  peak 100%"), std::string::npos) << text;
    EXPECT_NE(text.find("  bad  16777216.00 TB/s"), std::string::npos) << text;
    EXPECT_NE(text.find("  worse  ↓ — ↑ —"), std::string::npos) << text;
    EXPECT_NE(CLIOutput::json(range).find("\"diskReadPerSec\" : 3.4028234663852886e+38"), std::string::npos);
}

TEST(CLIOutput, CheckText)
{
    CLICheckReport calm{"ok", 0, {"normal", "All calm."}, {}, {}};
    EXPECT_EQ(CLIOutput::checkText(calm), "OK: All calm.");

    CLICheckReport report{"warning",
                          1,
                          {"normal", "All calm."},
                          {{"cpu", "Safari", 812, 160, 80},
                           {"diskWrite", "backupd", 90, 314'572'800, 104'857'600},
                           {"thermal", "x", 1, 100, 1},
                           {"thermal", "y", 2, 12.5, 1}},
                          {"memoryGrowth", "nonsense", "lowDisk"}};
    EXPECT_EQ(CLIOutput::checkText(report),
              "WARNING: All calm.\n"
              "  Safari [812]: CPU 160.0% (limit 80.0%)\n"
              "  backupd [90]: writing 300.0 MB/s (limit 100.0 MB/s)\n"
              "  x [1]: thermal 100.0\n"
              "  y [2]: thermal 12.5\n"
              "  Not checked from one sample: Memory growth, Low disk space");
    report.breaches.clear();
    report.notChecked = {"nonsense"};
    EXPECT_EQ(CLIOutput::checkText(report), "WARNING: All calm.\n  Not checked from one sample: ");
}

}  // namespace
}  // namespace zentrol
