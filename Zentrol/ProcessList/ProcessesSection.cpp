#include "Zentrol/ProcessList/ProcessesSection.h"

#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "Zentrol/App/ProcessMonitor.h"
#include "Zentrol/App/ZentrolNavigation.h"
#include "Zentrol/MainWindow/SectionContext.h"
#include "Zentrol/ProcessList/FilterFactsProvider.h"
#include "Zentrol/ProcessList/FilterWordsBar.h"
#include "Zentrol/ProcessList/ProcessColumnStore.h"
#include "Zentrol/ProcessList/ProcessListView.h"
#include "Zentrol/ProcessList/ReplayProcessList.h"
#include "Zentrol/Timeline/TimelineModel.h"
#include "core/process/AppGrouping.h"
#include "core/process/ProcessTree.h"
#include "platform/linux/PlistSettingsStore.h"

namespace zentrol {

namespace {

template <class E>
E stored(const SettingsStore& settings, std::string_view key, E fallback)
{
    const auto text = settings.stringValue(key);
    if (!text) return fallback;
    return fromRawValue<E>(*text).value_or(fallback);
}

}  // namespace

ProcessesSection::ProcessesSection(SectionContext& context, QWidget* parent, ProcessColumnStore* columns)
    : QWidget(parent), context_(context), columns_(columns ? *columns : ProcessColumnStore::shared(context.settings))
{
    SettingsStore& settings = context_.settings;
    sortKey_ = stored(settings, sortKeyKey, ProcessSortKey::cpu);
    ascending_ = settings.boolValue(sortAscendingKey);
    scope_ = stored(settings, scopeKey, ProcessScope::all);
    if (!settings.object(viewModeKey)) {
        // An older release kept only whether the tree was shown.
        const bool tree = settings.boolValue("zentrol.treeMode");
        (void)settings.setString(viewModeKey, std::string(rawValue(tree ? ProcessViewMode::tree : ProcessViewMode::flat)));
    }
    viewMode_ = stored(settings, viewModeKey, ProcessViewMode::flat);
    columns_.setMode(viewMode_);

    live_ = new QWidget(this);
    auto* column = new QVBoxLayout(live_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    bar_ = new FilterWordsBar(live_);
    list_ = new ProcessListView(context_.monitor, context_.navigation, columns_, &settings, live_);
    column->addWidget(bar_);
    column->addWidget(list_, 1);

    replay_ = new ReplayProcessList(context_.timeline, this);
    auto* replayScroll = new QScrollArea(this);
    replayScroll->setFrameShape(QFrame::NoFrame);
    replayScroll->setWidgetResizable(true);
    replayScroll->setWidget(replay_);

    stack_ = new QStackedLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    stack_->addWidget(live_);
    stack_->addWidget(replayScroll);

    list_->setSort(sortKey_, ascending_);
    list_->onSortChanged = [this](ProcessSortKey key, bool ascending) { setSort(key, ascending); };
    list_->onExpandedChanged = [this](const std::set<int32_t>& expanded) {
        // While a query expands everything, disclosure clicks change nothing.
        const ProcessFilter filter = makeFilter();
        if (filter.hasQuery() && viewMode_ != ProcessViewMode::flat) return;
        expanded_ = expanded;
        list_->setExpanded(expanded_);
    };
    list_->onOpenInspector = [this] { context_.navigation.setShowInspector(true); };
    list_->setEndedFilter([this](const ProcessRow& row) { return makeFilter().matches(row); });

    connect(&context_.monitor, &ProcessMonitor::tickApplied, this, &ProcessesSection::refresh);
    connect(&context_.timeline, &TimelineModel::replayDateChanged, this, &ProcessesSection::refresh);
    connect(&FilterFactsProvider::shared(), &FilterFactsProvider::factsChanged, this, &ProcessesSection::refresh);
    refresh();
}

ProcessesSection::~ProcessesSection()
{
    FilterFactsProvider::shared().run({}, context_.monitor);
}

void ProcessesSection::setSearchText(const std::string& text)
{
    if (text == searchText_) return;
    searchText_ = text;
    FilterFactsProvider::shared().run(ProcessFilterQuery(searchText_).needs(), context_.monitor);
    refresh();
}

void ProcessesSection::setScope(ProcessScope scope)
{
    if (scope == scope_) return;
    scope_ = scope;
    (void)context_.settings.setString(scopeKey, std::string(rawValue(scope)));
    refresh();
}

void ProcessesSection::setViewMode(ProcessViewMode mode)
{
    if (mode == viewMode_) return;
    viewMode_ = mode;
    (void)context_.settings.setString(viewModeKey, std::string(rawValue(mode)));
    columns_.setMode(mode);
    refresh();
}

void ProcessesSection::setSort(ProcessSortKey key, bool ascending)
{
    const bool changed = key != sortKey_ || ascending != ascending_;
    sortKey_ = key;
    ascending_ = ascending;
    (void)context_.settings.setString(sortKeyKey, std::string(rawValue(key)));
    (void)context_.settings.setBool(sortAscendingKey, ascending);
    list_->setSort(key, ascending);
    if (changed) refresh();
}

ProcessFilter ProcessesSection::makeFilter() const
{
    const ProcessFilterQuery query(searchText_);
    return ProcessFilter(searchText_, scope_, context_.monitor.currentUID(),
                         FilterFactsProvider::shared().facts(query, context_.monitor));
}

ProcessSortContext ProcessesSection::sortContext() const
{
    ProcessSortContext sortContext;
    if (sortKey_ == ProcessSortKey::networkIn || sortKey_ == ProcessSortKey::networkOut) {
        const ProcessNetworkStore& network = context_.monitor.processNetwork();
        sortContext.network = network.rates();
        for (const auto& app : network.apps()) {
            if (app.id >= 0) continue;
            Throughput rate;
            rate.inPerSec = app.inPerSec;
            rate.outPerSec = app.outPerSec;
            sortContext.network[app.id] = rate;
        }
    }
    return sortContext;
}

std::vector<ProcessNode> ProcessesSection::visibleNodes(const ProcessFilter& filter) const
{
    const auto& rows = context_.monitor.rows();
    const ProcessSortContext sorting = sortContext();
    switch (viewMode_) {
    case ProcessViewMode::flat: {
        std::vector<ProcessRow> kept = filter.apply(rows);
        ProcessSorter::sortRows(kept, sortKey_, ascending_, sorting);
        std::vector<ProcessNode> nodes;
        nodes.reserve(kept.size());
        for (ProcessRow& row : kept) nodes.emplace_back(std::move(row), std::nullopt, std::nullopt);
        return nodes;
    }
    case ProcessViewMode::tree:
        return ProcessTree::build(rows, sortKey_, ascending_, sorting,
                                  [&filter](const ProcessRow& row) { return filter.matches(row); });
    case ProcessViewMode::apps:
        return AppGrouping::appNodes(rows, filter, sortKey_, ascending_, sorting, AppGrouping::Profile::linuxProfile(),
                                     context_.monitor.desktopApps());
    }
    return {};
}

std::set<int32_t> ProcessesSection::expansion(const std::vector<ProcessNode>& nodes, const ProcessFilter& filter) const
{
    if (!filter.hasQuery() || viewMode_ == ProcessViewMode::flat) return expanded_;
    std::set<int32_t> all;
    for (const ProcessTreeLine& line : ProcessTree::flatten(nodes)) {
        if (line.node->children) all.insert(line.node->id());
    }
    return all;
}

void ProcessesSection::refresh()
{
    const bool replaying = context_.timeline.isReplaying();
    stack_->setCurrentIndex(replaying ? 1 : 0);
    if (replaying) return;
    const ProcessFilter filter = makeFilter();
    bar_->setQuery(filter.query());
    std::vector<ProcessNode> nodes = visibleNodes(filter);
    list_->setExpanded(expansion(nodes, filter));
    list_->setNodes(std::move(nodes));
}

}  // namespace zentrol
