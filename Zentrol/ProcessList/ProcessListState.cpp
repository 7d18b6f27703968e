#include "Zentrol/ProcessList/ProcessListState.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThread>

#include "Zentrol/Common/OffThread.h"
#include "Zentrol/Live/ProcessMonitor.h"
#include "core/process/AppGrouping.h"
#include "zentrol/platform/SettingsStore.h"

namespace zentrol {

namespace {

template <class E>
E storedCase(const SettingsStore& settings, std::string_view key, E fallback)
{
    const std::optional<std::string> raw = settings.stringValue(key);
    if (!raw) return fallback;
    return fromRawValue<E>(*raw).value_or(fallback);
}

}  // namespace

ProcessListState::ProcessListState(ProcessMonitor& monitor, SettingsStore& settings, QObject* parent)
    : QObject(parent), monitor_(monitor), settings_(settings)
{
    // Another window or process may change the shared settings; observers can
    // be called from the store's own context, so hop onto this object's thread.
    QPointer<ProcessListState> self(this);
    observer_ = settings_.addObserver([self](const std::string& key) {
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            return onGuiThread(self, [self, key] { self->settingChanged(key); });
        if (self) self->settingChanged(key);
    });
}

ProcessListState::~ProcessListState()
{
    if (observer_ >= 0) settings_.removeObserver(observer_);
}

void ProcessListState::settingChanged(const std::string& key)
{
    if (key == Keys::sortKey || key == Keys::sortAscending) emit sortChanged();
    else if (key == Keys::scope) emit scopeChanged();
    else if (key == Keys::viewMode) emit viewModeChanged();
    else return;
    emit changed();
}

void ProcessListState::setSearchText(std::string text)
{
    if (text == searchText_) return;
    searchText_ = std::move(text);
    emit searchTextChanged();
    emit changed();
}

ProcessSortKey ProcessListState::sortKey() const { return storedCase(settings_, Keys::sortKey, ProcessSortKey::cpu); }

bool ProcessListState::ascending() const { return settings_.exactBool(Keys::sortAscending).value_or(false); }

ProcessScope ProcessListState::scope() const { return storedCase(settings_, Keys::scope, ProcessScope::all); }

ProcessViewMode ProcessListState::viewMode() const
{
    return storedCase(settings_, Keys::viewMode, ProcessViewMode::flat);
}

// Each setter writes when the stored text differs, so an unreadable stored
// value is replaced as soon as the user picks one, even the default. The
// store tells its observers of its own writes, which announces the change.
void ProcessListState::setSortKey(ProcessSortKey key)
{
    if (settings_.stringValue(Keys::sortKey) == rawValue(key)) return;
    settings_.setString(Keys::sortKey, std::string(rawValue(key)));
}

void ProcessListState::setAscending(bool ascending)
{
    if (settings_.exactBool(Keys::sortAscending) == ascending) return;
    settings_.setBool(Keys::sortAscending, ascending);
}

void ProcessListState::setScope(ProcessScope scope)
{
    if (settings_.stringValue(Keys::scope) == rawValue(scope)) return;
    settings_.setString(Keys::scope, std::string(rawValue(scope)));
}

void ProcessListState::setViewMode(ProcessViewMode mode)
{
    if (settings_.stringValue(Keys::viewMode) == rawValue(mode)) return;
    settings_.setString(Keys::viewMode, std::string(rawValue(mode)));
}

void ProcessListState::setExpanded(std::set<int32_t> pids)
{
    if (pids == expanded_) return;
    expanded_ = std::move(pids);
    emit expandedChanged();
    emit changed();
}

void ProcessListState::setNodeExpanded(int32_t pid, bool expanded)
{
    if (viewMode() != ProcessViewMode::flat && makeFilter().hasQuery()) return;
    std::set<int32_t> pids = expanded_;
    if (expanded) pids.insert(pid);
    else pids.erase(pid);
    setExpanded(std::move(pids));
}

ProcessFilterFacts ProcessListState::basicFacts(const ProcessFilterQuery& query, const ProcessMonitor& monitor)
{
    ProcessFilterFacts facts;
    for (ProcessFilterNeed need : query.needs()) {
        switch (need) {
        case ProcessFilterNeed::now: facts.now = monitor.lastUpdated(); break;
        case ProcessFilterNeed::suspended: {
            const std::set<int32_t> paused = monitor.suspendedPIDs();
            facts.suspended.insert(paused.begin(), paused.end());
            break;
        }
        case ProcessFilterNeed::appNames:
            for (const AppGroup& group : monitor.grouping().groups)
                for (const ProcessRow& member : group.members) facts.appNames[member.sample.pid] = group.name;
            break;
        case ProcessFilterNeed::ports:
        case ProcessFilterNeed::unsignedCode:
        case ProcessFilterNeed::intel: break;
        }
    }
    return facts;
}

ProcessFilter ProcessListState::makeFilter() const
{
    ProcessFilter filter(searchText_, scope(), monitor_.currentUID());
    filter.facts = facts_ ? facts_(filter.query(), monitor_) : basicFacts(filter.query(), monitor_);
    return filter;
}

ProcessSortContext ProcessListState::sortContext(ProcessSortKey key) const
{
    ProcessSortContext context;
    switch (key) {
    case ProcessSortKey::kind:
        if (kinds_) context.kinds = kinds_();
        break;
    case ProcessSortKey::networkIn:
    case ProcessSortKey::networkOut: {
        const ProcessNetworkStore& network = monitor_.processNetwork();
        context.network = network.rates();
        // App lines carry their group's negative id and sort by the app's totals.
        for (const NetworkAppUsage& app : network.apps())
            if (app.id < 0) context.network[app.id] = Throughput{app.inPerSec, app.outPerSec};
        break;
    }
    default: break;
    }
    return context;
}

std::vector<ProcessNode> ProcessListState::visibleNodes(const ProcessFilter& filter) const
{
    const ProcessSortKey key = sortKey();
    const bool up = ascending();
    const ProcessSortContext context = sortContext(key);
    const std::vector<ProcessRow>& rows = monitor_.rows();
    switch (viewMode()) {
    case ProcessViewMode::flat: {
        // Ordered as positions, so that each shown row is copied once, into its line.
        std::vector<const ProcessRow*> shown;
        shown.reserve(rows.size());
        for (const ProcessRow& row : rows)
            if (filter.matches(row)) shown.push_back(&row);
        std::vector<ProcessNode> nodes;
        nodes.reserve(shown.size());
        for (const size_t i : ProcessSorter::order(shown, key, up, context)) nodes.emplace_back(*shown[i]);
        return nodes;
    }
    case ProcessViewMode::tree:
        // A node stays when it matches or keeps a matching descendant.
        return ProcessTree::build(rows, key, up, context, [&filter](const ProcessRow& row) { return filter.matches(row); });
    case ProcessViewMode::apps:
        return AppGrouping::appNodes(rows, filter, key, up, context, AppGrouping::Profile::linuxProfile(),
                                     monitor_.desktopApps());
    }
    return {};
}

ProcessExpansion ProcessListState::expansion(const std::vector<ProcessNode>& nodes, const ProcessFilter& filter) const
{
    if (!filter.hasQuery() || viewMode() == ProcessViewMode::flat) return {expanded_, false};
    ProcessExpansion all{{}, true};
    for (const ProcessTreeLine& line : ProcessTree::flatten(nodes, [](const ProcessNode&) { return true; }))
        if (line.node->children) all.pids.insert(line.node->id());
    return all;
}

ProcessStatusFigures ProcessListState::statusFigures(const std::vector<ProcessNode>& nodes, const ProcessFilter& filter) const
{
    // The tree keeps ancestors for context; only the matching processes count.
    // The flat and apps lists hold matches only, so the scope alone decides.
    ProcessTree::NodeTest counting;
    if (viewMode() == ProcessViewMode::tree)
        counting = [&filter](const ProcessNode& node) { return filter.matches(node.row); };
    else
        counting = [&filter](const ProcessNode& node) { return filter.scopeAllows(node.row); };
    return figuresOf(ProcessListSummary::count(nodes, counting));
}

ProcessStatusFigures ProcessListState::statusFigures(const ProcessFilter& filter) const
{
    if (viewMode() != ProcessViewMode::flat) return statusFigures(visibleNodes(filter), filter);
    ProcessListSummary summary;
    for (const ProcessRow& row : monitor_.rows())
        if (filter.matches(row)) summary.add(row);
    return figuresOf(summary);
}

ProcessStatusFigures ProcessListState::figuresOf(const ProcessListSummary& summary) const
{
    ProcessStatusFigures figures;
    figures.shown = summary.shown;
    figures.threads = summary.threads;
    figures.restricted = summary.restricted;
    figures.total = static_cast<int64_t>(monitor_.rows().size());
    figures.suspended = static_cast<int64_t>(monitor_.suspendedPIDs().size());
    figures.lastUpdated = monitor_.lastUpdated();
    return figures;
}

std::vector<ProcessRow> ProcessListState::exportRows() const
{
    return ProcessTree::processRows(visibleNodes(makeFilter()));
}

void ProcessListState::migrateViewMode()
{
    if (settings_.object(Keys::viewMode)) return;
    const bool tree = settings_.exactBool(Keys::treeMode).value_or(false);
    setViewMode(tree ? ProcessViewMode::tree : ProcessViewMode::flat);
}

}  // namespace zentrol
