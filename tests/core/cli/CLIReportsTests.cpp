#include <gtest/gtest.h>

#include "core/cli/CLIReports.h"
#include "tests/core/process/TestRows.h"

namespace zentrol {
namespace {

using test::RowBuilder;

const std::string fooMain = "/Applications/Foo.app/Contents/MacOS/Foo";
const std::string fooHelper = "/Applications/Foo.app/Contents/Frameworks/Foo Helper.app/Contents/MacOS/Foo Helper";

TEST(CLIReports, TopCandidatesListLoneProcessesThenApps)
{
    const std::vector<ProcessRow> rows{
        RowBuilder(300, "Foo").path(fooMain).cpu(10).footprint(100),
        RowBuilder(40, "python3").path("/usr/bin/python3").cpu(50),
        RowBuilder(301, "Foo Helper", 300).path(fooHelper).cpu(5).footprint(50),
        RowBuilder(302, "Foo Helper", 300).path(fooHelper).cpu(1).footprint(25),
        RowBuilder(500, "Bar").path("/Applications/Bar.app/Contents/MacOS/Bar").cpu(2),
    };
    const auto candidates = CLIReports::topCandidates(rows, AppGrouping::Profile::macOSProfile());
    ASSERT_EQ(candidates.size(), 3u);

    EXPECT_EQ(candidates[0].row.sample.pid, 40);
    EXPECT_EQ(candidates[0].pid, 40);
    EXPECT_EQ(candidates[0].processCount, 1);

    EXPECT_EQ(candidates[1].row.sample.name, "Bar") << "an app of one process is that process";
    EXPECT_EQ(candidates[1].pid, 500);
    EXPECT_EQ(candidates[1].processCount, 1);

    EXPECT_EQ(candidates[2].row.sample.name, "Foo");
    EXPECT_LT(candidates[2].row.sample.pid, 0) << "a combined row carries the group's id";
    EXPECT_EQ(candidates[2].pid, 300);
    EXPECT_EQ(candidates[2].processCount, 3);
    EXPECT_EQ(candidates[2].row.cpuPercent, 16);
    EXPECT_EQ(candidates[2].row.sample.footprintBytes, 175u);
}

TEST(CLIReports, NoRowsNoCandidates) { EXPECT_TRUE(CLIReports::topCandidates({}).empty()); }

}  // namespace
}  // namespace zentrol

namespace zentrol {
namespace {

using test::RowBuilder;

std::vector<std::string> names(const CLITopReport& report)
{
    std::vector<std::string> out;
    for (const auto& e : report.entries) out.push_back(e.name);
    return out;
}

TEST(CLIReportsTop, EachMetricKeepsWhatItCanRank)
{
    const std::vector<ProcessRow> rows{
        RowBuilder(1, "idle").cpu(0).resident(10),
        RowBuilder(2, "new").cpu(std::nullopt).footprint(0).resident(20),
        RowBuilder(3, "busy").cpu(40).rates({0, 0, 0, 0}),
        RowBuilder(4, "writer").cpu(5).footprint(300).rates({100, 50, 0, 0}),
    };
    const auto cpu = CLIReports::top(rows, CLITopMetric::cpu, 10, true);
    EXPECT_EQ(names(cpu), (std::vector<std::string>{"busy", "writer", "idle"})) << "a zero reading counts, none doesn't";
    EXPECT_FALSE(cpu.grouped);
    EXPECT_EQ(cpu.metric, CLITopMetric::cpu);
    EXPECT_EQ(names(CLIReports::top(rows, CLITopMetric::memory, 10, true)),
              (std::vector<std::string>{"writer", "idle"}))
        << "footprint first, so a footprint of 0 is no memory";
    EXPECT_EQ(names(CLIReports::top(rows, CLITopMetric::disk, 10, true)), (std::vector<std::string>{"writer"}));

    const auto writer = CLIReports::top(rows, CLITopMetric::disk, 10, true).entries.at(0);
    EXPECT_EQ(writer, (CLITopEntry{"writer", 4, 1, 5.0, 300, 100.0, 50.0}));

    EXPECT_TRUE(CLIReports::top(rows, CLITopMetric::cpu, 0, true).entries.empty());
    EXPECT_TRUE(CLIReports::top(rows, CLITopMetric::cpu, -3, true).entries.empty());
    EXPECT_EQ(CLIReports::top(rows, CLITopMetric::cpu, 2, true).entries.size(), 2u);
}

TEST(CLIReportsTop, TiesGoByNameIgnoringCase)
{
    const std::vector<ProcessRow> rows{RowBuilder(1, "Safari").cpu(3), RowBuilder(2, "mail").cpu(3),
                                       RowBuilder(3, "Zed").cpu(std::numeric_limits<double>::quiet_NaN())};
    EXPECT_EQ(names(CLIReports::top(rows, CLITopMetric::cpu, 5, true)), (std::vector<std::string>{"mail", "Safari", "Zed"}));
}

TEST(CLIReportsTop, AppsAreGrouped)
{
    const std::string foo = "/Applications/Foo.app/Contents/MacOS/Foo";
    const std::string helper = "/Applications/Foo.app/Contents/Frameworks/Foo Helper.app/Contents/MacOS/Foo Helper";
    const std::vector<ProcessRow> rows{
        RowBuilder(300, "Foo").path(foo).cpu(10).footprint(100),
        RowBuilder(301, "Foo Helper", 300).path(helper).cpu(5).footprint(50),
        RowBuilder(302, "Foo Helper", 300).path(helper).cpu(1).footprint(25),
        RowBuilder(500, "Bar").path("/Applications/Bar.app/Contents/MacOS/Bar").cpu(2),
        RowBuilder(40, "python3").path("/usr/bin/python3").cpu(12),
    };
    const auto report = CLIReports::top(rows, CLITopMetric::cpu, 10, false, AppGrouping::Profile::macOSProfile());
    EXPECT_TRUE(report.grouped);
    ASSERT_EQ(report.entries.size(), 3u);
    EXPECT_EQ(report.entries[0], (CLITopEntry{"Foo", 300, 3, 16.0, 175, std::nullopt, std::nullopt}));
    EXPECT_EQ(report.entries[1].name, "python3");
    EXPECT_EQ(report.entries[2], (CLITopEntry{"Bar", 500, 1, 2.0, std::nullopt, std::nullopt, std::nullopt}));
}

TEST(CLIReportsPorts, ListenersDeduplicatedInOrder)
{
    const std::vector<ListeningSocket> sockets{
        {97, "postgres", 54321, SocketProtocol::tcp, "::", true},
        {812, "node", 3000, SocketProtocol::tcp, "::", true},
        {812, "node", 3000, SocketProtocol::tcp, "*", false},
        {90, "mDNSResponder", 5353, SocketProtocol::udp, "*", false},
        {812, "node", 5173, SocketProtocol::tcp, "127.0.0.1", false},
    };
    const auto all = CLIReports::ports(sockets);
    ASSERT_EQ(all.listeners.size(), 4u);
    EXPECT_EQ(all.listeners[0], (CLIListener{3000, "tcp", "*", 812, "node", "http://localhost:3000"}))
        << "\"*\" and \"::\" are one socket";
    EXPECT_EQ(all.listeners[1].port, 5173);
    EXPECT_EQ(all.listeners[2], (CLIListener{5353, "udp", "*", 90, "mDNSResponder", std::nullopt}));
    EXPECT_EQ(all.listeners[3].port, 54321);

    const auto one = CLIReports::port(5353, sockets);
    EXPECT_EQ(one.port, 5353);
    ASSERT_EQ(one.listeners.size(), 1u);
    EXPECT_EQ(one.listeners[0].proto, "udp");
    EXPECT_TRUE(CLIReports::port(8080, sockets).listeners.empty());
}

TEST(CLIReportsProjects, PortsOncePerProjectAndKindWords)
{
    DevProcess vite{812, "node", DevServerKind::node, "/w", {5173, 3000}, 1.5, 100, std::nullopt};
    DevProcess api{813, "server", DevServerKind::other, "/w", {3000}, std::nullopt, std::nullopt, std::nullopt};
    const auto report = CLIReports::projects({DevProject{"/home/dev/web", "web", {vite, api}}, DevProject{"", "Other", {}}});
    ASSERT_EQ(report.projects.size(), 2u);
    const CLIProject& web = report.projects[0];
    EXPECT_EQ(web.ports, (std::vector<uint16_t>{3000, 5173}));
    EXPECT_EQ(web.processes[0], (CLIProjectProcess{812, "node", "Node", {5173, 3000}, 1.5, 100}));
    EXPECT_EQ(web.processes[1], (CLIProjectProcess{813, "server", "Server", {3000}, std::nullopt, std::nullopt}));
    EXPECT_EQ(report.projects[1], (CLIProject{"Other", "", {}, {}}));
}

TEST(CLIReportsTarget, PidsAndNames)
{
    const std::vector<ProcessRow> rows{
        RowBuilder(0, "kernel_task").cpu(1),        RowBuilder(20, "Safari Helper").cpu(30),
        RowBuilder(12, "Safari").cpu(2),             RowBuilder(11, "Safari").cpu(2),
        RowBuilder(30, "Café Web").cpu(std::nullopt), RowBuilder(31, "cafe web helper").cpu(50),
    };
    const auto pid = [&](const CLITarget& t) {
        const auto row = CLIReports::matchingRows(t, rows);
        return row ? row->sample.pid : -1;
    };
    EXPECT_EQ(pid(CLITarget::pid(0)), 0);
    EXPECT_EQ(pid(CLITarget::pid(99)), -1);
    EXPECT_EQ(pid(CLITarget::name("safari")), 11) << "exact name first, equally busy by lowest pid";
    EXPECT_EQ(pid(CLITarget::name("saf")), 20) << "else the busiest that contains it";
    EXPECT_EQ(pid(CLITarget::name("CAFE")), 31) << "ignoring case and diacritics";
    EXPECT_EQ(pid(CLITarget::name("café web")), 30) << "an exact name beats a busier partial match";
    EXPECT_EQ(pid(CLITarget::name("firefox")), -1);
}

// History

const Date t0 = Date::fromTimeIntervalSince1970(1'772'373'600);  // 2026-03-01 14:00:00 UTC

TimelineSample sampleAt(double offset, float span, float cpu, std::optional<float> peak = std::nullopt,
                        float memory = 0.5f)
{
    return TimelineSample(t0 + offset, span, cpu, peak, memory, 1, 0, std::nullopt, 1, 2, 3, 4, std::nullopt);
}

TimelineOffenderSnapshot snapshotAt(double offset, float span, std::vector<TimelineOffender> offenders)
{
    return {t0 + offset, span, std::move(offenders)};
}

TEST(CLIReportsHistory, MomentFindsTheNearbySample)
{
    const std::vector<TimelineSample> samples{sampleAt(0, 2, 0.4f)};
    const auto at = [&](double offset) {
        return CLIReports::history(CLIHistoryQuery::at(t0 + offset), samples, {}, 5);
    };
    const auto found = at(20);
    EXPECT_EQ(found.kind, "moment");
    EXPECT_EQ(found.from, t0 + 20);
    EXPECT_EQ(found.to, t0 + 20);
    ASSERT_TRUE(found.sample);
    EXPECT_EQ(found.sample->date, t0);
    ASSERT_TRUE(found.health);
    EXPECT_EQ(found.health->level, "normal");
    EXPECT_TRUE(found.samples.empty());
    EXPECT_EQ(found.peakCPU, std::nullopt);
    EXPECT_TRUE(found.topCPU.empty()) << "no snapshot nearby";

    const auto missed = at(40);
    EXPECT_EQ(missed.sample, std::nullopt);
    EXPECT_EQ(missed.health, std::nullopt);

    const std::vector<TimelineSample> long_{sampleAt(0, 60, 0.4f)};
    EXPECT_TRUE(CLIReports::history(CLIHistoryQuery::at(t0 + 90), long_, {}, 5).sample) << "1.5 spans of 60 s";

    const std::vector<TimelineSample> two{sampleAt(0, 2, 0.1f), sampleAt(20, 2, 0.9f)};
    const auto between = CLIReports::history(CLIHistoryQuery::at(t0 + 10), two, {}, 5);
    ASSERT_TRUE(between.sample);
    EXPECT_EQ(between.sample->date, t0) << "a tie takes the earlier";
}

TEST(CLIReportsHistory, MomentAppListsFromTheSnapshot)
{
    const std::vector<TimelineOffenderSnapshot> snapshots{
        snapshotAt(-30, 60, {}),  // no offenders: never found
        snapshotAt(100, 60,
                   {TimelineOffender("mail", 0, 3000, 0, 0), TimelineOffender("Mail", 10, 3000, 5, 6, 7, 8),
                    TimelineOffender("Zed", 50, 1000, 0, 0)}),
    };
    const auto report = CLIReports::history(CLIHistoryQuery::at(t0 + 10), {}, snapshots, 5);
    EXPECT_EQ(report.sample, std::nullopt) << "apps without a sample";
    ASSERT_EQ(report.topCPU.size(), 2u);
    EXPECT_EQ(report.topCPU[0].name, "Zed");
    ASSERT_EQ(report.topMemory.size(), 3u);
    EXPECT_EQ(report.topMemory[0].name, "Mail") << "code-point order: Mail before mail";
    EXPECT_EQ(report.topMemory[1].name, "mail");
    ASSERT_EQ(report.topDisk.size(), 1u);
    ASSERT_EQ(report.topNetwork.size(), 1u);
    EXPECT_EQ(report.topNetwork[0], (CLIHistoryApp{"Mail", 10, 3000, 5, 6, 7, 8}));

    EXPECT_TRUE(CLIReports::history(CLIHistoryQuery::at(t0 + 10), {}, snapshots, 0).topMemory.empty());
    EXPECT_TRUE(CLIReports::history(CLIHistoryQuery::at(t0 + 300), {}, snapshots, 5).topMemory.empty())
        << "beyond 90 s";
}

// The history file need not be in date order (a clock set back, a damaged
// file): the moment is the one the timeline shows after loading that file,
// and a long file read backwards costs no more than a sorted one.
TEST(CLIReportsHistory, MomentOverAFileOutOfOrder)
{
    // Two samples share a date; loading keeps them in file order.
    const std::vector<TimelineSample> samples{sampleAt(0, 2, 0.1f), sampleAt(100, 2, 0.5f), sampleAt(0, 2, 0.3f)};
    const auto tie = CLIReports::history(CLIHistoryQuery::at(t0), samples, {}, 5);
    ASSERT_TRUE(tie.sample);
    EXPECT_FLOAT_EQ(tie.sample->cpu, 0.1f) << "the first in the file, as the timeline finds it";

    std::vector<TimelineSample> backwards;
    std::vector<TimelineOffenderSnapshot> snapshots;
    for (int i = 200'000; i >= 0; --i) backwards.push_back(sampleAt(2.0 * i, 2, i == 500 ? 0.9f : 0.2f));
    for (int i = 20'000; i >= 0; --i) snapshots.push_back(snapshotAt(20.0 * i, 20, {TimelineOffender("Mail", 1, 1, 0, 0)}));
    const auto found = CLIReports::history(CLIHistoryQuery::at(t0 + 1000), backwards, snapshots, 5);
    ASSERT_TRUE(found.sample);
    EXPECT_EQ(found.sample->date, t0 + 1000);
    EXPECT_FLOAT_EQ(found.sample->cpu, 0.9f);
    ASSERT_EQ(found.topCPU.size(), 1u);
}

// The command reads its history file record by record and keeps only what
// its report can use: the report is the one all the records give, at any
// moment or range, over a file in any order with dates shared, records far
// from the moment and snapshots without offenders among them.
TEST(CLIReportsHistory, TheRecordsHeldForAQueryGiveTheReportOfAllRecords)
{
    std::vector<TimelineSample> samples;
    std::vector<TimelineOffenderSnapshot> snapshots;
    for (int i = 0; i < 60; ++i) {
        const double offset = (i * 37) % 60 * 10.0;
        samples.push_back(sampleAt(offset, i % 3 == 0 ? 2 : 30, 0.01f * static_cast<float>(i)));
        if (i % 4 == 0) samples.push_back(sampleAt(offset, 5, 0.5f));  // the same date again
        std::vector<TimelineOffender> offenders;
        if (i % 5 != 0) offenders.push_back(TimelineOffender("Mail", static_cast<float>(i), 1, 0, 0));
        snapshots.push_back(snapshotAt(offset + 5, 20, std::move(offenders)));
    }
    samples.push_back(sampleAt(5000, 60, 0.9f));
    std::vector<CLIHistoryQuery> queries;
    for (const double at : {-100.0, -1.0, 0.0, 5.0, 10.0, 123.0, 300.0, 595.0, 600.0, 640.0, 4950.0, 9000.0})
        queries.push_back(CLIHistoryQuery::at(t0 + at));
    queries.push_back(CLIHistoryQuery::range(t0, t0 + 600));
    queries.push_back(CLIHistoryQuery::range(t0 + 100, t0 + 250));
    queries.push_back(CLIHistoryQuery::range(t0 + 6000, t0 + 7000));
    for (const CLIHistoryQuery& query : queries) {
        const auto* at = std::get_if<CLIHistoryQuery::At>(&query.value);
        SCOPED_TRACE(at ? "at " + std::to_string(at->date - t0) : "a range");
        CLIHistoryRecords held(query);
        for (const auto& sample : samples) held.add(sample);
        for (auto snapshot : snapshots) held.add(std::move(snapshot));
        EXPECT_EQ(CLIReports::history(query, held.samples(), held.snapshots(), 5),
                  CLIReports::history(query, samples, snapshots, 5));
        if (at) {
            EXPECT_LE(held.samples().size(), 2u);
            EXPECT_LE(held.snapshots().size(), 2u);
        }
    }
}

TEST(CLIReportsHistory, RangeSummary)
{
    const Date from = t0;
    const Date to = t0 + 7200;
    const std::vector<TimelineSample> samples{
        sampleAt(60, 60, 0.25f, 0.3f, 0.4f),
        sampleAt(-1, 60, 0.99f),  // before the range
        sampleAt(120, 60, 0.5f, std::nullopt, 0.8f),
        sampleAt(240, 120, 0.75f, 0.5f),
    };
    const auto report = CLIReports::history(CLIHistoryQuery::range(from, to), samples, {}, 5);
    EXPECT_EQ(report.kind, "range");
    EXPECT_EQ(report.sample, std::nullopt);
    EXPECT_EQ(report.health, std::nullopt);
    ASSERT_TRUE(report.averageCPU);
    EXPECT_DOUBLE_EQ(*report.averageCPU, 0.5625);
    EXPECT_EQ(report.peakCPU, 0.75);
    EXPECT_EQ(report.peakMemory, static_cast<double>(0.8f));
    ASSERT_EQ(report.samples.size(), 3u) << "three one-minute buckets";
    EXPECT_EQ(report.samples[0].date, t0 + 90) << "dated at the middle of its bucket";
    EXPECT_EQ(report.samples[0].cpuPeak, static_cast<double>(0.3f));
    EXPECT_EQ(report.samples[2].cpuPeak, 0.75) << "a peak below the mean is raised to it";

    const auto empty = CLIReports::history(CLIHistoryQuery::range(from, to), {}, {}, 5);
    EXPECT_TRUE(empty.samples.empty());
    EXPECT_EQ(empty.peakCPU, std::nullopt);
    EXPECT_EQ(empty.averageCPU, std::nullopt);
    EXPECT_EQ(empty.peakMemory, std::nullopt);
    EXPECT_TRUE(empty.topCPU.empty());
}

TEST(CLIReportsHistory, RangeWeightsAndEdges)
{
    const Date from = t0;
    const Date to = t0 + 3600;
    // A short span weighs a second; a negative cpu counts 0 in the average, raw in the peak.
    const std::vector<TimelineSample> samples{sampleAt(10, 0.2f, 0.6f), sampleAt(20, 1, -0.4f, -0.4f),
                                              sampleAt(3600, 1, 0.2f)};
    const auto report = CLIReports::history(CLIHistoryQuery::range(from, to), samples, {}, 5);
    EXPECT_DOUBLE_EQ(*report.averageCPU, (static_cast<double>(0.6f) + 0 + static_cast<double>(0.2f)) / 3);
    EXPECT_EQ(report.peakCPU, static_cast<double>(0.6f));
    EXPECT_EQ(report.samples.size(), 1u) << "a sample at `to` counts for the figures, not for a point";

    const std::vector<TimelineSample> single{sampleAt(10, 1, 0.5f, 0.25f)};
    EXPECT_EQ(CLIReports::history(CLIHistoryQuery::range(from, to), single, {}, 5).peakCPU, 0.5);
}

TEST(CLIReportsHistory, RangeApps)
{
    const Date from = t0;
    const Date to = t0 + 3600;
    const std::vector<TimelineOffenderSnapshot> snapshots{
        snapshotAt(100, 60, {TimelineOffender("Safari", 50, 1'000'000'000, 0, 0)}),
        snapshotAt(200, 60, {}),
        snapshotAt(300, 600, {TimelineOffender("Safari", 0, 3'000'000'000, 0, 0)}),
        snapshotAt(-1, 60, {TimelineOffender("Early", 99, 1, 0, 0)}),
    };
    const auto report = CLIReports::history(CLIHistoryQuery::range(from, to), {}, snapshots, 5);
    ASSERT_EQ(report.topCPU.size(), 1u);
    EXPECT_FLOAT_EQ(static_cast<float>(report.topCPU[0].cpuPercent), 50.0f * 60 / 720)
        << "averaged over every snapshot's seconds, empty ones too";
    ASSERT_EQ(report.topMemory.size(), 1u);
    EXPECT_EQ(report.topMemory[0].memoryBytes, 3'000'000'000u) << "the largest memory of any snapshot";
    EXPECT_TRUE(report.samples.empty());
    EXPECT_EQ(report.averageCPU, std::nullopt);

    EXPECT_TRUE(CLIReports::history(CLIHistoryQuery::range(from, to), {}, snapshots, 0).topCPU.empty());
}

// Check

HealthDiagnosis diagnosis(StatusLevel level)
{
    HealthDiagnosis d;
    d.level = level;
    d.sentence = "Sentence.";
    return d;
}

AlertRuleSet rules(std::vector<AlertRuleConfig> configs, std::vector<std::string> ignored = {})
{
    AlertRuleSet set;
    set.rules = std::move(configs);
    set.ignoredApps = std::move(ignored);
    return set;
}

TEST(CLIReportsCheck, ThresholdsAndOrder)
{
    const AlertRuleSet set = rules({{AlertKind::cpu, true, 80, 60}, {AlertKind::diskWrite, true, 104'857'600, 30}});
    const std::vector<ProcessRow> rows{
        RowBuilder(1, "exact").cpu(80),
        RowBuilder(2, "over").cpu(80.5),
        RowBuilder(3, "double").cpu(160),
        RowBuilder(4, "writer").cpu(1).rates({0, 314'572'800, 0, 0}),
        RowBuilder(5, "quiet").cpu(std::nullopt),
    };
    const auto report = CLIReports::check(rows, {{3, "Big App"}}, set, diagnosis(StatusLevel::normal));
    ASSERT_EQ(report.breaches.size(), 3u);
    EXPECT_EQ(report.breaches[0], (CLIBreach{"diskWrite", "writer", 4, 314'572'800, 104'857'600}));
    EXPECT_EQ(report.breaches[1], (CLIBreach{"cpu", "Big App", 3, 160, 80}));
    EXPECT_EQ(report.breaches[2].pid, 2);
    EXPECT_EQ(report.status, "warning");
    EXPECT_EQ(report.exitCode, 1);
    EXPECT_EQ(report.health, (CLIHealth{"normal", "Sentence."}));
    EXPECT_TRUE(report.notChecked.empty());
}

TEST(CLIReportsCheck, StoredThresholdsAreClamped)
{
    const AlertRuleSet set = rules({{AlertKind::cpu, true, 2500, 60}, {AlertKind::diskWrite, true, 1000, 30}});
    const std::vector<ProcessRow> rows{RowBuilder(1, "a").cpu(1700).rates({0, 2'000'000, 0, 0})};
    const auto report = CLIReports::check(rows, {}, set, diagnosis(StatusLevel::normal));
    ASSERT_EQ(report.breaches.size(), 2u);
    EXPECT_EQ(report.breaches[0].rule, "diskWrite");
    EXPECT_EQ(report.breaches[0].threshold, 1'048'576);
    EXPECT_EQ(report.breaches[1].threshold, 1600);
}

TEST(CLIReportsCheck, IgnoredAppsAndFirstRuleOfAKind)
{
    const std::vector<ProcessRow> rows{RowBuilder(1, "WebContent").cpu(200), RowBuilder(2, "SAFARI").cpu(200),
                                       RowBuilder(3, "safari-helper").cpu(200)};
    const std::map<int32_t, std::string> apps{{1, "Safari"}};
    const auto ignored = CLIReports::check(rows, apps, rules({{AlertKind::cpu, true, 80, 60}}, {"safari"}),
                                           diagnosis(StatusLevel::normal));
    ASSERT_EQ(ignored.breaches.size(), 1u);
    EXPECT_EQ(ignored.breaches[0].pid, 3);

    const auto off = CLIReports::check(rows, apps, rules({{AlertKind::cpu, false, 80, 60}, {AlertKind::cpu, true, 80, 60}}),
                                       diagnosis(StatusLevel::normal));
    EXPECT_TRUE(off.breaches.empty()) << "a disabled rule stored first switches the check off";
    EXPECT_EQ(off.status, "ok");
    EXPECT_EQ(off.exitCode, 0);

    EXPECT_TRUE(CLIReports::check(rows, apps, {}, diagnosis(StatusLevel::normal)).breaches.empty())
        << "no stored rules, no breaches";
}

TEST(CLIReportsCheck, NotCheckedAndStatus)
{
    const std::vector<ProcessRow> none;
    const auto growth = [&](std::vector<AlertRuleConfig> configs) {
        return CLIReports::check(none, {}, rules(std::move(configs)), diagnosis(StatusLevel::normal)).notChecked;
    };
    EXPECT_EQ(growth({{AlertKind::memoryGrowth, true, 1, 60}}), (std::vector<std::string>{"memoryGrowth"}));
    EXPECT_TRUE(growth({{AlertKind::memoryGrowth, false, 1, 60}}).empty());
    EXPECT_TRUE(growth({{AlertKind::memoryGrowth, false, 1, 60}, {AlertKind::memoryGrowth, true, 1, 60}}).empty());
    EXPECT_TRUE(growth({{AlertKind::thermal, true, 1, 60}, {AlertKind::lowDisk, true, 1, 60}}).empty());

    const auto elevated = CLIReports::check(none, {}, {}, diagnosis(StatusLevel::elevated));
    EXPECT_EQ(elevated.status, "warning");
    EXPECT_EQ(elevated.exitCode, 1);
    EXPECT_EQ(elevated.health.level, "elevated");
    const auto critical = CLIReports::check(none, {}, {}, diagnosis(StatusLevel::critical));
    EXPECT_EQ(critical.status, "critical");
    EXPECT_EQ(critical.exitCode, 2);
}

}  // namespace
}  // namespace zentrol
