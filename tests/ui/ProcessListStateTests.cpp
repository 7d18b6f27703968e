// The process list state of the main window: stored settings and their
// migration, the visible nodes in each view mode, the fixed expansion of a
// filtered tree, the status figures and the export rows.
#include <gtest/gtest.h>

#include "Zentrol/ProcessList/ProcessListState.h"
#include "core/process/ProcessCSV.h"
#include "tests/ui/MonitorFakes.h"

namespace zentrol {
namespace {

ProcessRow processListStateRow(int32_t pid, int32_t ppid, std::string name, double cpu, uint32_t uid = 1000, int64_t threads = 2)
{
    ProcessRow r;
    r.sample.pid = pid;
    r.sample.ppid = ppid;
    r.sample.name = std::move(name);
    r.sample.uid = uid;
    r.sample.threads = threads;
    r.cpuPercent = cpu;
    return r;
}

// init(1) ─┬─ shell(10) ── node(11) ── worker(12)
//          └─ sshd(20, root, unreadable)
std::vector<ProcessRow> machine()
{
    std::vector<ProcessRow> rows = {processListStateRow(1, 0, "init", 0.1, 0, 1), processListStateRow(10, 1, "shell", 1.0), processListStateRow(11, 10, "node", 40.0, 1000, 9),
                                    processListStateRow(12, 11, "worker", 15.0, 1000, 3), processListStateRow(20, 1, "sshd", 0.5, 0)};
    rows[4].sample.accessDenied = true;
    rows[4].sample.threads.reset();
    return rows;
}

struct ListRig {
    test::MonitorRig rig;
    ProcessListState state{*rig.monitor, rig.settings};

    explicit ListRig(std::vector<ProcessRow> rows = machine())
    {
        MonitorSnapshot s = rig.snapshot(0.2, std::move(rows));
        s.includesProcesses = true;
        rig.monitor->apply(s);
    }
    std::vector<int32_t> pids(const std::vector<ProcessNode>& nodes) const
    {
        std::vector<int32_t> out;
        for (const ProcessTreeLine& line : ProcessTree::flatten(nodes)) out.push_back(line.node->id());
        return out;
    }
    std::vector<int32_t> visible() const { return pids(state.visibleNodes(state.makeFilter())); }
};

TEST(ProcessListState, FirstLaunchSortsByCPUDescendingInTheFlatListAndStoresFlat)
{
    ListRig list;
    EXPECT_EQ(list.state.sortKey(), ProcessSortKey::cpu);
    EXPECT_FALSE(list.state.ascending());
    EXPECT_EQ(list.state.scope(), ProcessScope::all);
    EXPECT_EQ(list.state.viewMode(), ProcessViewMode::flat);
    EXPECT_EQ(list.visible(), (std::vector<int32_t>{11, 12, 10, 20, 1}));
    list.state.migrateViewMode();
    EXPECT_EQ(list.rig.settings.stringValue("zentrol.viewMode"), "flat");
}

TEST(ProcessListState, MigratesTheOldTreeSwitchOnlyWhileTheViewModeIsAbsent)
{
    struct Case {
        const char* name;
        std::optional<bool> treeMode;
        std::optional<std::string> viewMode;
        std::string expected;
    };
    const Case cases[] = {
        {"tree switch on", true, std::nullopt, "tree"},
        {"tree switch off", false, std::nullopt, "flat"},
        {"view mode already stored", true, "apps", "apps"},
        {"unreadable view mode is a value", true, "columns", "columns"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListRig list;
        if (c.treeMode) list.rig.settings.setBool("zentrol.treeMode", *c.treeMode);
        if (c.viewMode) list.rig.settings.setString("zentrol.viewMode", *c.viewMode);
        list.state.migrateViewMode();
        EXPECT_EQ(list.rig.settings.stringValue("zentrol.viewMode"), c.expected);
        // The old key stays where it was.
        EXPECT_EQ(list.rig.settings.exactBool("zentrol.treeMode"), c.treeMode);
    }
}

TEST(ProcessListState, UnknownStoredValuesReadAsDefaultsUntilTheUserPicks)
{
    ListRig list;
    list.rig.settings.setString("zentrol.sortKey", "colour");
    list.rig.settings.setString("zentrol.scope", "everyone");
    list.rig.settings.setString("zentrol.viewMode", "columns");
    EXPECT_EQ(list.state.sortKey(), ProcessSortKey::cpu);
    EXPECT_EQ(list.state.scope(), ProcessScope::all);
    EXPECT_EQ(list.state.viewMode(), ProcessViewMode::flat);
    EXPECT_EQ(list.rig.settings.stringValue("zentrol.sortKey"), "colour");
    list.state.setScope(ProcessScope::all);
    EXPECT_EQ(list.rig.settings.stringValue("zentrol.scope"), "all");
}

TEST(ProcessListState, SettersStoreCaseNamesAndAnnounceTheChange)
{
    ListRig list;
    int viewChanges = 0, sortChanges = 0, any = 0;
    QObject::connect(&list.state, &ProcessListState::viewModeChanged, [&] { ++viewChanges; });
    QObject::connect(&list.state, &ProcessListState::sortChanged, [&] { ++sortChanges; });
    QObject::connect(&list.state, &ProcessListState::changed, [&] { ++any; });
    list.state.setViewMode(ProcessViewMode::tree);
    list.state.setViewMode(ProcessViewMode::tree);
    list.state.setSortKey(ProcessSortKey::name);
    list.state.setAscending(true);
    EXPECT_EQ(viewChanges, 1);
    EXPECT_EQ(sortChanges, 2);
    EXPECT_EQ(any, 3);
    EXPECT_EQ(list.rig.settings.stringValue("zentrol.viewMode"), "tree");
    EXPECT_EQ(list.rig.settings.stringValue("zentrol.sortKey"), "name");
    EXPECT_EQ(list.rig.settings.exactBool("zentrol.sortAscending"), true);
    // A second list state (another window) reads the same settings.
    ProcessListState other(*list.rig.monitor, list.rig.settings);
    EXPECT_EQ(other.viewMode(), ProcessViewMode::tree);
    EXPECT_EQ(other.sortKey(), ProcessSortKey::name);
}

TEST(ProcessListState, FlatSortBreaksTiesByPidAndScopeFiltersToTheUsersOwn)
{
    std::vector<ProcessRow> rows = machine();
    rows[0].cpuPercent = 1.0;  // init ties with shell: descending, the higher pid first
    ListRig list(rows);
    EXPECT_EQ(list.visible(), (std::vector<int32_t>{11, 12, 10, 1, 20}));
    list.state.setScope(ProcessScope::mine);
    EXPECT_EQ(list.visible(), (std::vector<int32_t>{11, 12, 10}));
}

TEST(ProcessListState, QueryWithNoMatchGivesAnEmptyListAndZeroFiguresButTheFullTotal)
{
    ListRig list;
    list.state.setSearchText("cpu>99");
    const ProcessFilter filter = list.state.makeFilter();
    const auto nodes = list.state.visibleNodes(filter);
    EXPECT_TRUE(nodes.empty());
    const ProcessStatusFigures figures = list.state.statusFigures(nodes, filter);
    EXPECT_EQ(figures.shown, 0);
    EXPECT_EQ(figures.threads, 0);
    EXPECT_EQ(figures.restricted, 0);
    EXPECT_EQ(figures.total, 5);
    EXPECT_EQ(figures.lastUpdated, list.rig.clock.now());
}

TEST(ProcessListState, TreeCountsOnlyMatchesNotTheAncestorsKeptForContext)
{
    ListRig list;
    list.state.setViewMode(ProcessViewMode::tree);
    list.state.setSearchText("worker");
    const ProcessFilter filter = list.state.makeFilter();
    const auto nodes = list.state.visibleNodes(filter);
    EXPECT_EQ(list.pids(nodes), (std::vector<int32_t>{1, 10, 11, 12}));
    const ProcessStatusFigures figures = list.state.statusFigures(nodes, filter);
    EXPECT_EQ(figures.shown, 1);
    EXPECT_EQ(figures.threads, 3);

    list.state.setSearchText("");
    const ProcessFilter all = list.state.makeFilter();
    const ProcessStatusFigures everything = list.state.statusFigures(list.state.visibleNodes(all), all);
    EXPECT_EQ(everything.shown, 5);
    EXPECT_EQ(everything.threads, 1 + 2 + 9 + 3);  // sshd has no thread count
    EXPECT_EQ(everything.restricted, 1);
}

// The status bar's figures come from the filter alone (the flat list's
// without building its nodes) and say what the listed nodes say, in every
// view mode, scope and query.
TEST(ProcessListState, FiguresFromTheFilterAloneAreThoseOfTheListedNodes)
{
    ListRig list;
    for (const ProcessViewMode mode : {ProcessViewMode::flat, ProcessViewMode::tree, ProcessViewMode::apps}) {
        for (const ProcessScope scope : {ProcessScope::all, ProcessScope::mine}) {
            for (const char* search : {"", "worker", "cpu>99", "sh"}) {
                SCOPED_TRACE(std::string(rawValue(mode)) + " " + std::string(rawValue(scope)) + " '" + search + "'");
                list.state.setViewMode(mode);
                list.state.setScope(scope);
                list.state.setSearchText(search);
                const ProcessFilter filter = list.state.makeFilter();
                EXPECT_EQ(list.state.statusFigures(filter), list.state.statusFigures(list.state.visibleNodes(filter), filter));
            }
        }
    }
    list.state.setViewMode(ProcessViewMode::flat);
    list.state.setScope(ProcessScope::all);
    list.state.setSearchText("");
    const ProcessStatusFigures figures = list.state.statusFigures(list.state.makeFilter());
    EXPECT_EQ(figures.shown, 5);
    EXPECT_EQ(figures.threads, 1 + 2 + 9 + 3);
    EXPECT_EQ(figures.restricted, 1);
}

TEST(ProcessListState, ActiveQueryFixesEveryParentOpenAndClearingItRestoresTheUsersSet)
{
    ListRig list;
    list.state.setViewMode(ProcessViewMode::tree);
    list.state.setNodeExpanded(1, true);
    EXPECT_EQ(list.state.expanded(), (std::set<int32_t>{1}));

    list.state.setSearchText("worker");
    ProcessFilter filter = list.state.makeFilter();
    ProcessExpansion expansion = list.state.expansion(list.state.visibleNodes(filter), filter);
    EXPECT_TRUE(expansion.fixed);
    EXPECT_EQ(expansion.pids, (std::set<int32_t>{1, 10, 11}));
    list.state.setNodeExpanded(10, true);  // a disclosure click does nothing now
    EXPECT_EQ(list.state.expanded(), (std::set<int32_t>{1}));

    list.state.setSearchText("");
    filter = list.state.makeFilter();
    expansion = list.state.expansion(list.state.visibleNodes(filter), filter);
    EXPECT_FALSE(expansion.fixed);
    EXPECT_EQ(expansion.pids, (std::set<int32_t>{1}));

    // The flat list uses the user's set even with a query.
    list.state.setViewMode(ProcessViewMode::flat);
    list.state.setSearchText("worker");
    filter = list.state.makeFilter();
    EXPECT_FALSE(list.state.expansion(list.state.visibleNodes(filter), filter).fixed);
}

TEST(ProcessListState, SortContextCarriesNetworkRatesAndAppTotalsOnlyForTheNetworkKeys)
{
    ListRig list;
    EXPECT_EQ(list.state.sortContext(ProcessSortKey::cpu), ProcessSortContext::empty());
    EXPECT_EQ(list.state.sortContext(ProcessSortKey::networkIn), ProcessSortContext::empty());  // no rates yet
    PidMap<ProcessKind> kinds;
    kinds[11] = ProcessKind{};
    list.state.setKindsSource([kinds] { return kinds; });
    EXPECT_EQ(list.state.sortContext(ProcessSortKey::kind).kinds, kinds);
    EXPECT_TRUE(list.state.sortContext(ProcessSortKey::name).kinds.empty());
}

TEST(ProcessListState, FactsComeFromTheGivenSourceOrTheMonitor)
{
    ListRig list;
    list.state.setSearchText("is:suspended");
    EXPECT_TRUE(list.state.makeFilter().facts.suspended.empty());
    int asked = 0;
    list.state.setFactsSource([&](const ProcessFilterQuery&, const ProcessMonitor&) {
        ++asked;
        ProcessFilterFacts facts;
        facts.suspended = {12};
        return facts;
    });
    EXPECT_EQ(list.visible(), (std::vector<int32_t>{12}));
    EXPECT_EQ(asked, 1);
}

TEST(ProcessListState, ExportHoldsTheTreeWithAncestorsAndCollapsedChildrenWhateverIsExpanded)
{
    ListRig list;
    list.state.setViewMode(ProcessViewMode::tree);
    list.state.setSearchText("node");
    std::vector<int32_t> pids;
    for (const ProcessRow& r : list.state.exportRows()) pids.push_back(r.sample.pid);
    // node matches; init and shell are kept for context; worker is node's child
    // but does not match, so only what the tree shows is exported.
    EXPECT_EQ(pids, (std::vector<int32_t>{1, 10, 11}));
    EXPECT_TRUE(list.state.expanded().empty());

    list.state.setSearchText("");
    pids.clear();
    for (const ProcessRow& r : list.state.exportRows()) pids.push_back(r.sample.pid);
    EXPECT_EQ(pids, (std::vector<int32_t>{1, 10, 11, 12, 20}));
}

}  // namespace
}  // namespace zentrol
