#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "core/cli/CLIOutput.h"
#include "core/cli/CLIRecordCoding.h"
#include "core/cli/CLIReportRecords.h"

namespace zentrol {
namespace {

using ordered = nlohmann::ordered_json;

const Date march1 = Date::fromTimeIntervalSince1970(1'772'373'792.75);  // 2026-03-01T14:03:12.75Z
const Date wholeSecond = Date::fromTimeIntervalSince1970(1'772'373'792);  // what reading back gives
constexpr double inf = std::numeric_limits<double>::infinity();

// The keys of the object as written, in the written order.
std::vector<std::string> keysOf(const ordered& object)
{
    std::vector<std::string> keys;
    for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
    return keys;
}

ordered written(const std::string& text) { return ordered::parse(text); }

// Every object at every depth lists its keys in ascending order.
bool sortedEverywhere(const ordered& value)
{
    if (value.is_object()) {
        const auto keys = keysOf(value);
        if (!std::is_sorted(keys.begin(), keys.end())) return false;
    }
    if (value.is_structured())
        for (const auto& element : value)
            if (!sortedEverywhere(element)) return false;
    return true;
}

CLIStatusReport fullStatus()
{
    CLIStatusReport r;
    r.date = march1;
    r.health = {"elevated", "Memory is tight."};
    r.cpu = CLIStatusReport::CPU{0.5, 0.3, 0.2};
    r.memory = CLIStatusReport::Memory{8, 16, 0.5, "warning", 0};
    r.network = CLIStatusReport::Rates{10, 20};
    r.disk = CLIStatusReport::Rates{30, 40};
    r.gpu = 0.25;
    r.thermal = "fair";
    r.battery = CLIStatusReport::Battery{80, true, true, 8.5};
    r.processes = 300;
    r.restricted = 2;
    r.startupVolume = CLIStatusReport::Volume{"Root", "/", 1000, 400};
    return r;
}

TEST(CLIRecords, StatusKeysInOrderAndAbsentOptionalsLeftOut)
{
    const ordered full = written(CLIOutput::json(fullStatus()));
    EXPECT_EQ(keysOf(full), (std::vector<std::string>{"battery", "cpu", "date", "disk", "gpu", "health", "memory",
                                                      "network", "processes", "restricted", "startupVolume", "thermal"}));
    EXPECT_EQ(keysOf(full["cpu"]), (std::vector<std::string>{"system", "total", "user"}));
    EXPECT_EQ(keysOf(full["memory"]),
              (std::vector<std::string>{"pressure", "swapUsedBytes", "totalBytes", "usedBytes", "usedFraction"}));
    EXPECT_EQ(keysOf(full["battery"]), (std::vector<std::string>{"charging", "onPowerAdapter", "percent", "watts"}));
    EXPECT_EQ(full["memory"]["swapUsedBytes"], 0) << "a swap of 0 is a value";
    EXPECT_EQ(full["date"], "2026-03-01T14:03:12Z") << "whole seconds, UTC";

    CLIStatusReport bare;
    bare.date = march1;
    bare.health = {"normal", "All calm."};
    bare.thermal = "nominal";
    const std::string text = CLIOutput::json(bare);
    EXPECT_EQ(keysOf(written(text)), (std::vector<std::string>{"date", "health", "processes", "restricted", "thermal"}));
    EXPECT_EQ(text.find("null"), std::string::npos);

    CLIStatusReport battery = bare;
    battery.battery = CLIStatusReport::Battery{std::nullopt, false, true, std::nullopt};
    EXPECT_EQ(keysOf(written(CLIOutput::json(battery))["battery"]), (std::vector<std::string>{"charging", "onPowerAdapter"}));
}

TEST(CLIRecords, PrettyFormWithSpacedColonsAndUnescapedSlashes)
{
    CLIPortsReport report{{CLIListener{8080, "tcp", "127.0.0.1", 812, "node", "http://localhost:8080"},
                           CLIListener{5353, "udp", "*", 90, "mDNS", std::nullopt}}};
    EXPECT_EQ(CLIOutput::json(report),
              "{\n"
              "  \"listeners\" : [\n"
              "    {\n"
              "      \"address\" : \"127.0.0.1\",\n"
              "      \"pid\" : 812,\n"
              "      \"port\" : 8080,\n"
              "      \"process\" : \"node\",\n"
              "      \"proto\" : \"tcp\",\n"
              "      \"url\" : \"http://localhost:8080\"\n"
              "    },\n"
              "    {\n"
              "      \"address\" : \"*\",\n"
              "      \"pid\" : 90,\n"
              "      \"port\" : 5353,\n"
              "      \"process\" : \"mDNS\",\n"
              "      \"proto\" : \"udp\"\n"
              "    }\n"
              "  ]\n"
              "}");
    EXPECT_EQ(CLIOutput::json(CLIPortsReport{}), "{\n  \"listeners\" : []\n}") << "an empty array keeps its key";
    EXPECT_EQ(CLIOutput::json(CLIPortReport{3000, {}}), "{\n  \"listeners\" : [],\n  \"port\" : 3000\n}");
}

TEST(CLIRecords, NumbersNonFiniteAndLarge)
{
    CLIStatusReport r = fullStatus();
    r.gpu = std::numeric_limits<double>::quiet_NaN();
    r.cpu->total = inf;
    r.cpu->user = -inf;
    r.memory->totalBytes = (1ull << 53) + 1;
    r.memory->usedFraction = 0.1f;  // a recorded single-precision value, widened
    const ordered json = written(CLIOutput::json(r));
    EXPECT_EQ(json["gpu"], "nan");
    EXPECT_EQ(json["cpu"]["total"], "inf");
    EXPECT_EQ(json["cpu"]["user"], "-inf");
    EXPECT_EQ(json["memory"]["totalBytes"].get<uint64_t>(), (1ull << 53) + 1) << "exact above 2^53";
    EXPECT_NE(CLIOutput::json(r).find("\"usedFraction\" : 0.10000000149011612"), std::string::npos);
    EXPECT_NE(CLIOutput::json(r).find("\"processes\" : 300,"), std::string::npos);
    EXPECT_FALSE(r == r) << "NaN makes a record unequal to itself";

    CLIHistoryApp app{"x", 50, 1, 2, 3, 4, 5};
    EXPECT_NE(CLIOutput::json(app).find("\"cpuPercent\" : 50,"), std::string::npos) << "a whole double has no point";
}

TEST(CLIRecords, ADateWithoutTextIsNoReport)
{
    CLIStatusReport r = fullStatus();
    r.date = Date::fromTimeIntervalSince1970(std::numeric_limits<double>::infinity());
    EXPECT_EQ(CLIOutput::json(r), "{}");
}

TEST(CLIRecords, EveryReportWritesSortedKeysAndReadsBack)
{
    CLITopReport top{CLITopMetric::memory, true,
                     {{"Foo", std::nullopt, 3, 12.5, 1000, std::nullopt, 4}, {"bash", 42, 1, 0, 10, 1, 2}}};
    CLIProjectsReport projects{{{"web", "/home/dev/web", {3000, 5173}, {{812, "node", "Node", {5173, 3000}, 1.5, 99}}}}};
    CLIInspectReport inspect{10, 1, "sleep", "/usr/bin/sleep", "ann", "sleep 100", "/tmp", wholeSecond, 0.5, 1024, 1, 3,
                             {8080}, "Not signed", false};
    CLIHistoryPoint point{wholeSecond, 0.5, 0.75, 0.25, "normal", "nominal", 1, 2, 3, 4, 5.5};
    CLIHistoryApp app{"Safari", 25, 2048, 1, 2, 3, 4};
    CLIHistoryReport history{"moment", wholeSecond, wholeSecond, point, CLIHealth{"normal", "All calm."}, {}, std::nullopt,
                             std::nullopt, std::nullopt, {app}, {app}, {}, {}};
    CLICheckReport check{"warning", 1, {"normal", "All calm."}, {{"cpu", "Safari", 7, 160, 80}}, {"memoryGrowth"}};
    CLIStopReport stop{42, "sleep", "SIGTERM", true, std::nullopt};

    const auto roundTrip = [](const auto& record) {
        using R = std::decay_t<decltype(record)>;
        const std::string text = CLIOutput::json(record);
        EXPECT_TRUE(sortedEverywhere(written(text))) << text;
        const auto back = CLIRecordCoding::decode<R>(nlohmann::json::parse(text));
        ASSERT_TRUE(back) << back.error();
        EXPECT_TRUE(*back == record) << text;
    };
    CLIStatusReport status = fullStatus();
    status.date = wholeSecond;
    roundTrip(status);
    roundTrip(top);
    roundTrip(CLIPortReport{3000, {CLIListener{3000, "tcp", "*", 1, "x", "http://localhost:3000"}}});
    roundTrip(projects);
    roundTrip(inspect);
    roundTrip(history);
    roundTrip(check);
    roundTrip(stop);

    EXPECT_EQ(keysOf(written(CLIOutput::json(inspect))),
              (std::vector<std::string>{"commandLine", "cpuPercent", "listeningPorts", "memoryBytes", "name", "openFiles",
                                        "path", "pid", "ppid", "restricted", "signature", "started", "threads", "user",
                                        "workingDirectory"}));
    EXPECT_EQ(keysOf(written(CLIOutput::json(check))["breaches"][0]),
              (std::vector<std::string>{"app", "pid", "rule", "threshold", "value"}));
    EXPECT_EQ(keysOf(written(CLIOutput::json(stop))), (std::vector<std::string>{"name", "pid", "sent", "signal"}));
    const ordered topJSON = written(CLIOutput::json(top));
    EXPECT_EQ(keysOf(topJSON), (std::vector<std::string>{"entries", "grouped", "metric"}));
    EXPECT_EQ(keysOf(topJSON["entries"][0]),
              (std::vector<std::string>{"cpuPercent", "diskWritePerSec", "memoryBytes", "name", "processCount"}))
        << "an app without a main process has no pid";
    EXPECT_EQ(topJSON["metric"], "memory");
}

TEST(CLIRecords, ReadingBackNamesTheKey)
{
    const auto missing = CLIRecordCoding::decode<CLIListener>(nlohmann::json{{"port", 1}, {"proto", "tcp"}, {"pid", 2}, {"process", "x"}});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "The key “address” is missing.");
    const auto wrong =
        CLIRecordCoding::decode<CLITopReport>(nlohmann::json{{"metric", "gpu"}, {"grouped", true}, {"entries", nlohmann::json::array()}});
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error(), "The key “metric” has the wrong type.");
    const auto range = CLIRecordCoding::decode<CLIListener>(
        nlohmann::json{{"port", 70000}, {"proto", "tcp"}, {"address", "*"}, {"pid", 2}, {"process", "x"}});
    ASSERT_FALSE(range);
    EXPECT_EQ(range.error(), "The key “port” has the wrong type.");

    // Null reads as absent; unknown keys are ignored.
    const auto lenient = CLIRecordCoding::decode<CLIStopReport>(nlohmann::json{
        {"pid", 1}, {"name", "x"}, {"signal", "SIGTERM"}, {"sent", false}, {"message", nullptr}, {"extra", 1}});
    ASSERT_TRUE(lenient);
    EXPECT_EQ(lenient->message, std::nullopt);
}

TEST(CLIRecords, HistoryPointFromASample)
{
    TimelineSample sample(march1, 2, -0.5f, 0.3f, 1.5f, 3, 9, 0.4f, 1, 2, -1, 4, std::nullopt);
    const CLIHistoryPoint point = CLIHistoryPoint::from(sample);
    EXPECT_EQ(point.cpu, 0);
    EXPECT_EQ(point.cpuPeak, static_cast<double>(0.3f));
    EXPECT_EQ(point.memory, 1.5) << "no upper bound";
    EXPECT_EQ(point.pressure, "normal") << "3 is no kernel level";
    EXPECT_EQ(point.thermal, "nominal");
    EXPECT_EQ(point.diskReadPerSec, -1) << "rates are carried as recorded";
    EXPECT_EQ(point.batteryWatts, std::nullopt);
    EXPECT_EQ(keysOf(written(CLIOutput::json(point))).front(), "cpu") << "no batteryWatts member";

    sample.cpu = std::numeric_limits<float>::quiet_NaN();
    sample.pressure = 4;
    sample.thermal = 2;
    sample.batteryWatts = 7.5f;
    const CLIHistoryPoint other = CLIHistoryPoint::from(sample);
    EXPECT_EQ(other.cpu, 0);
    EXPECT_EQ(other.pressure, "critical");
    EXPECT_EQ(other.thermal, "serious");
    EXPECT_EQ(other.batteryWatts, 7.5);

    for (int level : {1, 2, 4}) EXPECT_FALSE(CLIHistoryPoint::pressureWord(level).empty());
    EXPECT_EQ(CLIHistoryPoint::pressureWord(2), "warning");
    EXPECT_EQ(CLIHistoryPoint::thermalWord(1), "fair");
    EXPECT_EQ(CLIHistoryPoint::thermalWord(3), "critical");
}

TEST(CLIRecords, HealthAndListenerConversions)
{
    HealthDiagnosis diagnosis;
    diagnosis.level = StatusLevel::elevated;
    diagnosis.sentence = "Memory is getting tight.";
    EXPECT_EQ(CLIHealth::from(diagnosis), (CLIHealth{"elevated", "Memory is getting tight."}));
    EXPECT_EQ(CLIHealth::levelName(StatusLevel::critical), "critical");

    const ListeningSocket udp{90, "mDNSResponder", 5353, SocketProtocol::udp, "*", false};
    EXPECT_EQ(CLIListener::from(udp), (CLIListener{5353, "udp", "*", 90, "mDNSResponder", std::nullopt}));
    const ListeningSocket tcp{812, "node", 8080, SocketProtocol::tcp, "::1", true};
    EXPECT_EQ(CLIListener::from(tcp).url, "http://localhost:8080");
}

}  // namespace
}  // namespace zentrol
