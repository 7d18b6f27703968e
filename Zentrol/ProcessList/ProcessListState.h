#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/Date.h"
#include "core/process/ProcessFilter.h"
#include "core/process/ProcessKind.h"
#include "core/process/ProcessSortKey.h"
#include "core/process/ProcessSorter.h"
#include "core/process/ProcessTree.h"
#include "core/process/ProcessViewMode.h"

namespace zentrol {

class ProcessMonitor;
class SettingsStore;

// The figures under the live list.
struct ProcessStatusFigures {
    int64_t shown = 0;
    int64_t total = 0;
    int64_t threads = 0;
    int64_t restricted = 0;
    int64_t suspended = 0;
    std::optional<Date> lastUpdated;

    friend bool operator==(const ProcessStatusFigures&, const ProcessStatusFigures&) = default;
};

// The expanded nodes the list shows. While a query filters the tree or the
// apps view every parent is open and fixed: disclosure clicks change nothing
// and the user's own set waits untouched until the query is cleared.
struct ProcessExpansion {
    std::set<int32_t> pids;
    bool fixed = false;

    bool contains(int32_t pid) const { return pids.contains(pid); }
    friend bool operator==(const ProcessExpansion&, const ProcessExpansion&) = default;
};

// The state of the main window's process list and what it derives from the
// live monitor: the filter, the visible nodes, the sort context, the
// expansion, the status figures and the rows of the CSV export. The search
// text and the expanded nodes live as long as the window; the sort key and
// direction, the scope and the view mode are settings shared by every main
// window and survive restarts. Nothing is cached: every call derives anew
// from the monitor's current rows. GUI thread only.
class ProcessListState : public QObject {
    Q_OBJECT
public:
    struct Keys {
        static constexpr std::string_view sortKey = "zentrol.sortKey";
        static constexpr std::string_view sortAscending = "zentrol.sortAscending";
        static constexpr std::string_view scope = "zentrol.scope";
        static constexpr std::string_view viewMode = "zentrol.viewMode";
        // The Bool of the first releases, read once by migrateViewMode and left in place.
        static constexpr std::string_view treeMode = "zentrol.treeMode";
    };

    // Facts the query's terms need (ports, code signatures, …). The list
    // views supply the full provider; without one, basicFacts is used.
    using FactsSource = std::function<ProcessFilterFacts(const ProcessFilterQuery&, const ProcessMonitor&)>;
    // Executable kinds by pid, read for the kind sort key only.
    using KindsSource = std::function<PidMap<ProcessKind>()>;

    ProcessListState(ProcessMonitor& monitor, SettingsStore& settings, QObject* parent = nullptr);
    ~ProcessListState() override;

    ProcessMonitor& monitor() const { return monitor_; }
    SettingsStore& settings() const { return settings_; }

    // --- State -----------------------------------------------------------
    const std::string& searchText() const { return searchText_; }
    void setSearchText(std::string text);

    // Stored values that name no case read as the default (cpu, descending,
    // all, flat); the store is written only when a value is chosen.
    ProcessSortKey sortKey() const;
    bool ascending() const;
    void setSortKey(ProcessSortKey key);
    void setAscending(bool ascending);
    ProcessScope scope() const;
    void setScope(ProcessScope scope);
    ProcessViewMode viewMode() const;
    void setViewMode(ProcessViewMode mode);

    // The user's own expanded nodes.
    const std::set<int32_t>& expanded() const { return expanded_; }
    void setExpanded(std::set<int32_t> pids);
    // A disclosure click: ignored while the expansion is fixed.
    void setNodeExpanded(int32_t pid, bool expanded);

    void setFactsSource(FactsSource source) { facts_ = std::move(source); }
    void setKindsSource(KindsSource source) { kinds_ = std::move(source); }

    // --- Derivations -----------------------------------------------------
    ProcessFilter makeFilter() const;
    std::vector<ProcessNode> visibleNodes(const ProcessFilter& filter) const;
    ProcessSortContext sortContext(ProcessSortKey key) const;
    ProcessExpansion expansion(const std::vector<ProcessNode>& nodes, const ProcessFilter& filter) const;
    ProcessStatusFigures statusFigures(const std::vector<ProcessNode>& nodes, const ProcessFilter& filter) const;
    // The same for the nodes `visibleNodes(filter)` gives, without building
    // them where the counts need no nodes: the flat list holds the matching
    // rows, only in another order.
    ProcessStatusFigures statusFigures(const ProcessFilter& filter) const;
    // The live list as the search, scope, sort and view mode define it,
    // whatever section is shown: every process of every node at every depth,
    // parents before children, collapsed or not; app lines left out.
    std::vector<ProcessRow> exportRows() const;

    // Fills the view mode from the first releases' tree switch when it was
    // never stored; does nothing once it holds any value.
    void migrateViewMode();

    // What the monitor alone knows: the time of the sample, the paused pids
    // and each grouped process's app name.
    static ProcessFilterFacts basicFacts(const ProcessFilterQuery& query, const ProcessMonitor& monitor);

signals:
    void searchTextChanged();
    // The sort key or the direction.
    void sortChanged();
    void scopeChanged();
    void viewModeChanged();
    void expandedChanged();
    // Any of the above.
    void changed();

private:
    void settingChanged(const std::string& key);
    ProcessStatusFigures figuresOf(const ProcessListSummary& summary) const;

    ProcessMonitor& monitor_;
    SettingsStore& settings_;
    std::string searchText_;
    std::set<int32_t> expanded_;
    FactsSource facts_;
    KindsSource kinds_;
    int observer_ = -1;
};

}  // namespace zentrol
