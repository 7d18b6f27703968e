#include <gtest/gtest.h>

#include "core/process/AppGrouping.h"
#include "core/process/ProcessFilter.h"
#include "core/process/ProcessSorter.h"
#include "core/process/ProcessTree.h"
#include "core/process/ProcessViewMode.h"
#include "tests/core/process/TestRows.h"

namespace zentrol {
namespace {

using test::pids;
using test::RowBuilder;

const std::string fooMain = "/Applications/Foo.app/Contents/MacOS/Foo";

TEST(AppGrouping, NoRowsGiveNothing)
{
    const auto result = AppGrouping::groups({});
    EXPECT_TRUE(result.groups.empty());
    EXPECT_TRUE(result.ungrouped.empty());
}

TEST(AppGrouping, OutermostBundleOfAPath)
{
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"/Applications/Foo.app/Contents/Frameworks/Foo Helper.app/Contents/MacOS/Foo Helper", "/Applications/Foo.app"},
        {"/Applications/Foo.APP/Contents/MacOS/Foo", "/Applications/Foo.APP"},
        {"//Applications//Foo.app/", "/Applications/Foo.app"},
        {"/Volumes/Data/.app/x", std::nullopt},
        {"Foo.app/x", std::nullopt},
        {"/usr/bin/python3", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [path, bundle] : cases) EXPECT_EQ(AppGrouping::bundlePath(path), bundle) << path;
}

TEST(AppGrouping, HelperBaseNames)
{
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"Foo Helper", "Foo"},          {"Foo Helper (Plugin)", "Foo"}, {"\tFoo Helper (Renderer) ", "Foo"},
        {"Helper", std::nullopt},       {"Helper (GPU)", std::nullopt}, {"Foo (Bar)", std::nullopt},
        {" Helper", std::nullopt},      {"Foo helper", std::nullopt},
    };
    for (const auto& [name, base] : cases) EXPECT_EQ(AppGrouping::helperBaseName(name), base) << name;
}

TEST(AppGrouping, IdentifiersAreNegativeAndOdd)
{
    EXPECT_EQ(AppGrouping::groupID(""), -18652613);
    for (const char* path : {"/Applications/Foo.app", "/Applications/Safari.app", "/a"}) {
        const int32_t id = AppGrouping::groupID(path);
        EXPECT_LT(id, 0) << path;
        EXPECT_EQ(id & 1, 1) << path;
    }
}

TEST(AppGrouping, LowestPidRunningTheMainExecutableIsTheMainRow)
{
    const std::vector<ProcessRow> rows{RowBuilder(500, "Foo late").path(fooMain), RowBuilder(400, "Foo").path(fooMain),
                                       RowBuilder(450, "tool").path("/Applications/Foo.app/Contents/MacOS/bin/tool"),
                                       RowBuilder(460, "Foo Helper")
                                           .path("/Applications/Foo.app/Contents/Frameworks/Foo Helper.app/Contents/MacOS/Foo Helper"),
                                       RowBuilder(10, "launchd").path("/sbin/launchd")};
    const auto result = AppGrouping::groups(rows);
    ASSERT_EQ(result.groups.size(), 1u);
    const AppGroup& g = result.groups[0];
    EXPECT_EQ(g.bundlePath, "/Applications/Foo.app");
    EXPECT_EQ(g.mainPID, 400);
    EXPECT_EQ(g.name, "Foo");
    EXPECT_EQ(g.id, AppGrouping::groupID("/Applications/Foo.app"));
    EXPECT_EQ(pids(g.members), (std::vector<int32_t>{500, 400, 450, 460})) << "members keep input order";
    EXPECT_EQ(pids(result.ungrouped), std::vector<int32_t>{10});
    EXPECT_EQ(g.info(), (AppGroupInfo{"/Applications/Foo.app", 400, 4}));
}

TEST(AppGrouping, BundleWithOnlyHelpersIsNamedAfterItsFolder)
{
    const auto result = AppGrouping::groups({RowBuilder(7, "Bar Agent").path("/Applications/Bar.app/Contents/Library/agent")});
    ASSERT_EQ(result.groups.size(), 1u);
    EXPECT_EQ(result.groups[0].name, "Bar");
    EXPECT_FALSE(result.groups[0].mainPID);
}

TEST(AppGrouping, XpcServicesJoinTheirResponsibleApp)
{
    const std::string xpc = "/System/Library/Frameworks/X.framework/XPCServices/Y.xpc/Contents/MacOS/Y";
    const std::vector<ProcessRow> rows{
        RowBuilder(400, "Foo").path(fooMain),
        RowBuilder(401, "Y").path(xpc).responsible(400),
        RowBuilder(402, "Y").path(xpc).responsible(401),  // responsible is an XPC service placed earlier
        RowBuilder(403, "Y").path(xpc).responsible(403),
        RowBuilder(404, "Y").path(xpc),
        RowBuilder(405, "Y").path(xpc).responsible(10),
        RowBuilder(10, "launchd").path("/sbin/launchd"),
    };
    const auto result = AppGrouping::groups(rows);
    ASSERT_EQ(result.groups.size(), 1u);
    EXPECT_EQ(pids(result.groups[0].members), (std::vector<int32_t>{400, 401, 402}));
    EXPECT_EQ(pids(result.ungrouped), (std::vector<int32_t>{403, 404, 405, 10}));
}

TEST(AppGrouping, HelpersFoundByNameJoinTheFirstBundleOfThatName)
{
    const std::vector<ProcessRow> rows{
        RowBuilder(1, "foo").path("/Users/me/Apps/Foo.app/Contents/MacOS/foo"),
        RowBuilder(2, "Foo").path(fooMain),
        RowBuilder(3, "Foo Helper (Renderer)"),
        RowBuilder(4, "Qux Helper"),
    };
    const auto result = AppGrouping::groups(rows);
    ASSERT_EQ(result.groups.size(), 2u);
    EXPECT_EQ(result.groups[0].bundlePath, "/Applications/Foo.app") << "groups in path order";
    EXPECT_EQ(pids(result.groups[0].members), (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(pids(result.ungrouped), std::vector<int32_t>{4});
}

TEST(AppGrouping, CollidingIdentifiersAreStepped)
{
    // Find two bundle paths whose identifiers collide.
    std::unordered_map<int32_t, std::string> seen;
    std::pair<std::string, std::string> pair;
    for (int i = 0; pair.first.empty(); ++i) {
        const std::string path = "/A" + std::to_string(i) + ".app";
        const auto [it, inserted] = seen.emplace(AppGrouping::groupID(path), path);
        if (!inserted) pair = {it->second, path};
    }
    const auto [first, second] = std::minmax(pair.first, pair.second);
    const auto result = AppGrouping::groups({RowBuilder(2).path(second + "/x"), RowBuilder(1).path(first + "/x")});
    ASSERT_EQ(result.groups.size(), 2u);
    EXPECT_EQ(result.groups[0].id, AppGrouping::groupID(first));
    EXPECT_EQ(result.groups[1].id, AppGrouping::groupID(first) - 1);
}

// --- Linux profile

TEST(AppGroupingLinux, DesktopAppsGatherTheirDescendantsInTheirFolder)
{
    const std::vector<ProcessRow> rows{
        RowBuilder(1, "systemd", 0).path("/usr/lib/systemd/systemd"),
        RowBuilder(100, "firefox-esr", 1).path("/usr/lib/firefox-esr/firefox-esr"),
        RowBuilder(101, "Web Content", 100).path("/usr/lib/firefox-esr/firefox-esr"),
        RowBuilder(102, "crashhelper", 101).path("/usr/lib/firefox-esr/crashhelper"),
        RowBuilder(103, "bash", 100).path("/usr/bin/bash"),
        RowBuilder(104, "firefox-esr", 1).path("/usr/lib/firefox-esr/firefox-esr"),  // not a descendant
        RowBuilder(200, "xterm", 1).path("/usr/bin/xterm"),
        RowBuilder(201, "bash", 200).path("/usr/bin/bash"),
        RowBuilder(202, "xterm", 200).path("/usr/bin/xterm"),
    };
    AppGrouping::DesktopApps desktop;
    desktop.windowOwners = {100, 200};
    const auto result = AppGrouping::groups(rows, AppGrouping::Profile::linuxProfile(), desktop);
    ASSERT_EQ(result.groups.size(), 2u);
    EXPECT_EQ(result.groups[0].bundlePath, "/usr/bin/xterm") << "an app in a shared folder is its executable";
    EXPECT_EQ(pids(result.groups[0].members), (std::vector<int32_t>{200, 202}));
    EXPECT_EQ(result.groups[1].bundlePath, "/usr/lib/firefox-esr");
    EXPECT_EQ(result.groups[1].name, "firefox-esr");
    EXPECT_EQ(result.groups[1].mainPID, 100);
    EXPECT_EQ(pids(result.groups[1].members), (std::vector<int32_t>{100, 101, 102}));
    EXPECT_EQ(pids(result.ungrouped), (std::vector<int32_t>{1, 103, 104, 201}));

    desktop.executables = {"/usr/lib/firefox-esr/firefox-esr"};
    const auto byEntry = AppGrouping::groups(rows, AppGrouping::Profile::linuxProfile(), desktop);
    EXPECT_EQ(pids(byEntry.groups[1].members), (std::vector<int32_t>{100, 101, 102, 104})) << "a desktop entry names every instance";
}

// A process by its path, and the few a Linux desktop's samples share.
struct LinuxRows {
    static ProcessRow row(int32_t pid, const char* name, int32_t ppid, const char* path)
    {
        return ProcessRow(RowBuilder(pid, name, ppid).path(path));
    }
    ProcessRow systemd = row(1, "systemd", 0, "/usr/lib/systemd/systemd");
    ProcessRow firefox = row(100, "firefox-esr", 1, "/usr/lib/firefox-esr/firefox-esr");
    ProcessRow content = row(101, "Web Content", 100, "/usr/lib/firefox-esr/firefox-esr");
};

// Grouping sample after sample over the last result gives what grouping
// each afresh gives: apps that come and go, grow and shrink, and processes
// that change app.
TEST(AppGroupingLinux, RegroupingOverTheLastResultGivesAFreshGrouping)
{
    const LinuxRows shared;
    const auto& row = LinuxRows::row;
    const ProcessRow &systemd = shared.systemd, &firefox = shared.firefox, &content = shared.content;
    const ProcessRow xterm = row(200, "xterm", 1, "/usr/bin/xterm");
    const ProcessRow shell = row(201, "bash", 200, "/usr/bin/bash");
    const ProcessRow foo = row(300, "Foo", 1, fooMain.c_str());
    // Each sample with the grouping it gives: every app by its folder (or
    // its executable, in a folder shared with unrelated programs) with its
    // members, then the processes of no app.
    struct Sample {
        std::vector<ProcessRow> rows;
        std::vector<std::pair<std::string, std::vector<int32_t>>> groups;
        std::vector<int32_t> ungrouped;
    };
    const std::string firefoxFolder = "/usr/lib/firefox-esr", fooBundle = "/Applications/Foo.app";
    const std::vector<Sample> samples{
        {{systemd, firefox, content, xterm, shell}, {{"/usr/bin/xterm", {200}}, {firefoxFolder, {100, 101}}}, {1, 201}},
        {{systemd, firefox, content, row(102, "Web Content", 100, "/usr/lib/firefox-esr/firefox-esr"), xterm, shell, foo},
         {{fooBundle, {300}}, {"/usr/bin/xterm", {200}}, {firefoxFolder, {100, 101, 102}}},
         {1, 201}},
        {{systemd, xterm, shell}, {{"/usr/bin/xterm", {200}}}, {1, 201}},
        {{systemd, firefox, row(201, "firefox-esr", 100, "/usr/lib/firefox-esr/firefox-esr"), foo},
         {{fooBundle, {300}}, {firefoxFolder, {100, 201}}},
         {1}},
        {{}, {}, {}},
        {{systemd, firefox, content, xterm, shell}, {{"/usr/bin/xterm", {200}}, {firefoxFolder, {100, 101}}}, {1, 201}},
    };
    AppGrouping::DesktopApps desktop;
    desktop.windowOwners = {100, 200};
    AppGroupingResult kept;
    for (size_t i = 0; i < samples.size(); ++i) {
        SCOPED_TRACE(i);
        AppGrouping::regroup(kept, samples[i].rows, AppGrouping::Profile::linuxProfile(), desktop);
        std::vector<std::pair<std::string, std::vector<int32_t>>> groups;
        for (const AppGroup& group : kept.groups) groups.emplace_back(group.bundlePath, pids(group.members));
        EXPECT_EQ(groups, samples[i].groups);
        EXPECT_EQ(pids(kept.ungrouped), samples[i].ungrouped);
        const AppGroupingResult fresh = AppGrouping::groups(samples[i].rows, AppGrouping::Profile::linuxProfile(), desktop);
        EXPECT_EQ(kept.groups, fresh.groups) << "named and numbered as a fresh grouping is";
        EXPECT_EQ(kept.ungrouped, fresh.ungrouped);
    }
}

// The memo's plan serves a sample only while every fact grouping reads is
// as it was: a process that execs into another program keeps its pid,
// parent and name, and only its path says it left its app.
TEST(AppGroupingLinux, AMemoPlansAgainWhenAProcessExecsIntoAnotherPath)
{
    const LinuxRows shared;
    const auto& row = LinuxRows::row;
    const ProcessRow &systemd = shared.systemd, &firefox = shared.firefox, &content = shared.content;
    const ProcessRow execed = row(101, "Web Content", 100, "/opt/other/Web Content");
    const ProcessRow renamed = row(101, "Isolated Web Co", 100, "/usr/lib/firefox-esr/firefox-esr");
    AppGrouping::DesktopApps desktop;
    desktop.windowOwners = {100};
    const struct {
        const char* name;
        std::vector<ProcessRow> rows;
        std::vector<int32_t> firefoxMembers;
        bool plannedAgain;
    } samples[] = {
        {"the first sample", {systemd, firefox, content}, {100, 101}, true},
        {"the same facts", {systemd, firefox, content}, {100, 101}, false},
        {"an exec into a program outside the app", {systemd, firefox, execed}, {100}, true},
        {"an exec back", {systemd, firefox, content}, {100, 101}, true},
        {"a new name", {systemd, firefox, renamed}, {100, 101}, true},
    };
    AppGrouping::PlanMemo memo;
    AppGroupingResult kept;
    for (const auto& sample : samples) {
        SCOPED_TRACE(sample.name);
        const int64_t before = memo.plansMade();
        AppGrouping::regroup(kept, sample.rows, AppGrouping::Profile::linuxProfile(), desktop, memo);
        EXPECT_EQ(memo.plansMade() - before, sample.plannedAgain ? 1 : 0);
        ASSERT_EQ(kept.groups.size(), 1u);
        EXPECT_EQ(pids(kept.groups[0].members), sample.firefoxMembers);
        const AppGroupingResult fresh = AppGrouping::groups(sample.rows, AppGrouping::Profile::linuxProfile(), desktop);
        EXPECT_EQ(kept.groups, fresh.groups);
        EXPECT_EQ(kept.ungrouped, fresh.ungrouped);
    }
}

TEST(AppGroupingLinux, ParentLoopsEndTheWalk)
{
    const std::vector<ProcessRow> rows{RowBuilder(300, "a", 301).path("/opt/a/a"), RowBuilder(301, "b", 300).path("/opt/a/b")};
    AppGrouping::DesktopApps desktop;
    desktop.windowOwners = {42};
    const auto result = AppGrouping::groups(rows, AppGrouping::Profile::linuxProfile(), desktop);
    EXPECT_TRUE(result.groups.empty());
    EXPECT_EQ(result.ungrouped.size(), 2u);
}

TEST(AppGroupingLinux, MacProfileIgnoresDesktopFacts)
{
    AppGrouping::DesktopApps desktop;
    desktop.windowOwners = {100};
    const auto result = AppGrouping::groups({RowBuilder(100).path("/opt/app/app")}, AppGrouping::Profile::macOSProfile(), desktop);
    EXPECT_TRUE(result.groups.empty());
}

// --- Combined readings

TEST(GroupReadings, CombinedRowSumsWhatIsPresent)
{
    AppGroup group{-5, "/Applications/Foo.app", "Foo", 20, {}};
    group.members.push_back(RowBuilder(10).user(501, "me").resident(100).cpu(std::nullopt).started(1005).threads(3));
    group.members.push_back(RowBuilder(20).user(0, "root").footprint(50).cpu(12.5).started(1001).denied());
    group.members.push_back(RowBuilder(30).cpu(7.5).energy(2.0).rates({1, 2, 3, 4}));
    group.members[0].sample.io = ProcessIOCounters{UINT64_MAX, 1, 1, 1};
    group.members[1].sample.io = ProcessIOCounters{2, 1, 1, 1};

    const ProcessRow row = group.combinedRow();
    EXPECT_EQ(row.sample.pid, -5);
    EXPECT_EQ(row.sample.ppid, -5);
    EXPECT_EQ(row.sample.name, "Foo");
    EXPECT_EQ(row.sample.path, "/Applications/Foo.app");
    EXPECT_EQ(row.sample.uid, 0u) << "from the main member, pid 20";
    EXPECT_EQ(row.sample.userName, "root");
    EXPECT_EQ(row.sample.footprintBytes, 150u) << "footprint, or resident where there is none";
    EXPECT_EQ(row.sample.residentBytes, 100u);
    EXPECT_EQ(row.sample.threads, 3);
    EXPECT_FALSE(row.sample.cpuTimeNs);
    EXPECT_EQ(row.sample.startTime, Date::fromTimeIntervalSince1970(1001));
    EXPECT_EQ(row.sample.io, (ProcessIOCounters{1, 2, 2, 2})) << "counters wrap instead of failing";
    EXPECT_EQ(row.cpuPercent, 20.0);
    EXPECT_EQ(row.energyImpact, 2.0);
    EXPECT_EQ(row.ioRates, (ProcessIORates{1, 2, 3, 4}));
    EXPECT_FALSE(row.sample.accessDenied) << "one readable member";
    EXPECT_FALSE(row.sample.responsiblePID);

    group.mainPID = 99;  // not a member: the first member stands in
    EXPECT_EQ(group.combinedRow().sample.userName, "me");
    for (auto& m : group.members) m.sample.accessDenied = true;
    EXPECT_TRUE(group.combinedRow().sample.accessDenied);
}

TEST(GroupReadings, ThreadCountsSaturate)
{
    const AppGroup group{-3, "/A.app", "A", std::nullopt, {RowBuilder(1).threads(INT64_MAX), RowBuilder(2).threads(5)}};
    EXPECT_EQ(group.combinedRow().sample.threads, INT64_MAX);
}

TEST(GroupReadings, EmptyGroupGivesABareRow)
{
    const ProcessRow row = AppGroup{-3, "/A.app", "A", std::nullopt, {}}.combinedRow();
    EXPECT_EQ(row.sample.uid, 0u);
    EXPECT_TRUE(row.sample.userName.empty());
    EXPECT_FALSE(row.cpuPercent);
    EXPECT_FALSE(row.sample.residentBytes);
    EXPECT_FALSE(row.sample.accessDenied);
}

TEST(GroupReadings, CombinedHistoryMergesTicks)
{
    const auto point = [](int64_t tick, double date, double cpu, uint64_t memory) {
        return ProcessHistoryPoint{tick, Date::fromTimeIntervalSince1970(date), cpu, memory, 1.0, 2.0};
    };
    const auto merged = AppGrouping::combinedHistory({{point(2, 20, 1, UINT64_MAX), point(1, 10, 1, 1)}, {}, {point(3, 31, 5, 5), point(2, 21, 2, 2)}});
    ASSERT_EQ(merged.size(), 3u);
    EXPECT_EQ(merged[0].tick, 1);
    EXPECT_EQ(merged[1], (ProcessHistoryPoint{2, Date::fromTimeIntervalSince1970(20), 3, 1, 2.0, 4.0}));
    EXPECT_EQ(merged[2].tick, 3);
}

// --- Apps-mode list

class AppsMode : public testing::Test {
protected:
    std::vector<ProcessRow> rows{
        RowBuilder(400, "Foo").path(fooMain).user(501, "me").cpu(30),
        RowBuilder(401, "Foo Helper (GPU)").path("/Applications/Foo.app/Contents/Frameworks/H.app/Contents/MacOS/H").user(501, "me").cpu(25),
        RowBuilder(402, "Foo Helper (Renderer)").path("/Applications/Foo.app/Contents/Frameworks/R.app/Contents/MacOS/R").user(0, "root").cpu(1),
        RowBuilder(500, "Solo").path("/Applications/Solo.app/Contents/MacOS/Solo").user(501, "me").cpu(2),
        RowBuilder(600, "python3").path("/usr/bin/python3").user(501, "me").cpu(50),
    };
    ProcessRowOrdering byCPU = ProcessSorter::ordering(ProcessSortKey::cpu, false, ProcessSortContext::empty());

    std::vector<ProcessNode> nodes(const std::string& text, ProcessScope scope = ProcessScope::all)
    {
        return AppGrouping::appNodes(rows, ProcessFilter(text, scope, 501), byCPU);
    }
};

TEST_F(AppsMode, GroupsOfTwoOrMoreBecomeAppLinesSortedByTheirSums)
{
    const auto list = nodes("");
    ASSERT_EQ(list.size(), 3u);
    EXPECT_TRUE(list[0].isAppGroup()) << "56 % summed sorts above a single 50 %";
    EXPECT_EQ(list[0].row.cpuPercent, 56.0);
    EXPECT_EQ(list[0].id(), AppGrouping::groupID("/Applications/Foo.app"));
    EXPECT_EQ(list[0].group, (AppGroupInfo{"/Applications/Foo.app", 400, 3}));
    ASSERT_TRUE(list[0].children);
    EXPECT_EQ(pids(ProcessTree::processRows({list[0]})), (std::vector<int32_t>{400, 401, 402}));
    EXPECT_EQ(list[1].id(), 600);
    EXPECT_EQ(list[2].id(), 500);
    EXPECT_FALSE(list[2].isAppGroup()) << "an app of one process is a single line";
    EXPECT_EQ(list[0].nodeCount(), 4);
    EXPECT_EQ(list[0].processCount(), 3);
}

TEST_F(AppsMode, ScopeHidesOtherUsersMembers)
{
    const auto list = nodes("", ProcessScope::mine);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].group->memberCount, 2);
    EXPECT_EQ(list[0].row.cpuPercent, 55.0);
}

TEST_F(AppsMode, TextNamingTheAppShowsAllItsMembers)
{
    auto list = nodes("foo.app");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].group->memberCount, 3);

    list = nodes("renderer");  // one helper: a single line
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].id(), 402);

    list = nodes("helper");  // two helpers: an app line over just those, without the main pid
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].group, (AppGroupInfo{"/Applications/Foo.app", std::nullopt, 2}));
    EXPECT_EQ(list[0].row.cpuPercent, 26.0);
    EXPECT_EQ(list[0].row.sample.userName, "me") << "user of the first visible member";
}

TEST_F(AppsMode, TermsStillApplyWhenTheTextNamesTheApp)
{
    const auto list = nodes("foo cpu>20");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].group->memberCount, 2);
}

TEST(ProcessViewModes, RawValuesAndTexts)
{
    EXPECT_EQ(fromRawValue<ProcessViewMode>("apps"), ProcessViewMode::apps);
    EXPECT_FALSE(fromRawValue<ProcessViewMode>("Apps"));
    EXPECT_FALSE(fromRawValue<ProcessViewMode>("list"));
    EXPECT_EQ(title(ProcessViewMode::flat), "List");
    EXPECT_EQ(symbolName(ProcessViewMode::tree), "list.bullet.indent");
    EXPECT_EQ(helpText(ProcessViewMode::apps), "Group helper processes under the app they belong to");
}

}  // namespace
}  // namespace zentrol
