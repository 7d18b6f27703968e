#include "Zentrol/ProcessList/ProcessesSection.h"

#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "Zentrol/Live/ProcessMonitor.h"
#include "Zentrol/Live/ZentrolNavigation.h"
#include "Zentrol/ProcessList/ProcessListState.h"
#include "Zentrol/Live/SectionContext.h"
#include "Zentrol/ProcessList/FilterFactsProvider.h"
#include "Zentrol/ProcessList/FilterWordsBar.h"
#include "Zentrol/ProcessList/ProcessColumnStore.h"
#include "Zentrol/ProcessList/ProcessKindProvider.h"
#include "Zentrol/ProcessList/ProcessListView.h"
#include "Zentrol/ProcessList/ReplayProcessList.h"
#include "Zentrol/Live/TimelineModel.h"
#include "core/process/AppGrouping.h"
#include "core/process/ProcessTree.h"
#include "platform/linux/PlistSettingsStore.h"
#include "Zentrol/Views/ViewReaders.h"

namespace zentrol {

namespace {

// Outside a main window (a test, a detached section) the section keeps a
// list state of its own.
ProcessListState& stateOf(SectionContext& context, QObject* owner)
{
    if (context.processList) return *context.processList;
    auto* own = new ProcessListState(context.monitor, context.settings, owner);
    own->migrateViewMode();
    return *own;
}

}  // namespace

ProcessesSection::ProcessesSection(SectionContext& context, QWidget* parent, ProcessColumnStore* columns)
    : QWidget(parent), context_(context), columns_(columns ? *columns : ProcessColumnStore::shared(context.settings)),
      state_(stateOf(context, this))
{
    SettingsStore& settings = context_.settings;
    state_.setFactsSource([](const ProcessFilterQuery& query, const ProcessMonitor& monitor) {
        return FilterFactsProvider::shared().facts(query, monitor);
    });
    state_.setKindsSource([] { return ProcessKindProvider::shared().kinds(); });
    columns_.setMode(state_.viewMode());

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

    list_->setSort(state_.sortKey(), state_.ascending());
    list_->onSortChanged = [this](ProcessSortKey key, bool ascending) { setSort(key, ascending); };
    list_->onExpandedChanged = [this](const std::set<int32_t>& expanded) {
        // While a query expands everything, disclosure clicks change nothing.
        const ProcessFilter filter = makeFilter();
        if (filter.hasQuery() && state_.viewMode() != ProcessViewMode::flat) return;
        state_.setExpanded(expanded);
    };
    list_->onOpenInspector = [this] { context_.navigation.setShowInspector(true); };
    list_->alertNotifier = context_.notifier;
    list_->setEndedFilterMaker([this]() -> std::function<bool(const ProcessRow&)> {
        return [filter = makeFilter()](const ProcessRow& row) { return filter.matches(row); };
    });

    refreshOnScreen(this, &context_.monitor, &ProcessMonitor::tickApplied, [this] { refresh(); });
    connect(&context_.timeline, &TimelineModel::replayDateChanged, this, &ProcessesSection::refresh);
    // The search field's support gathers the facts its words need; new facts filter anew.
    connect(&FilterFactsProvider::shared(), &FilterFactsProvider::factsChanged, this, &ProcessesSection::refresh);
    // New kinds re-sort a list sorted by kind (the cells redraw by themselves).
    connect(&ProcessKindProvider::shared(), &ProcessKindProvider::kindsChanged, this, [this] {
        if (state_.sortKey() == ProcessSortKey::kind) refresh();
    });
    connect(&state_, &ProcessListState::viewModeChanged, this, [this] { columns_.setMode(state_.viewMode()); });
    connect(&state_, &ProcessListState::sortChanged, this,
            [this] { list_->setSort(state_.sortKey(), state_.ascending()); });
    connect(&state_, &ProcessListState::changed, this, &ProcessesSection::refresh);
    refresh();
}

ProcessesSection::~ProcessesSection() = default;

const std::string& ProcessesSection::searchText() const { return state_.searchText(); }

ProcessViewMode ProcessesSection::viewMode() const { return state_.viewMode(); }

void ProcessesSection::setSearchText(const std::string& text) { state_.setSearchText(text); }

void ProcessesSection::setScope(ProcessScope scope) { state_.setScope(scope); }

void ProcessesSection::setViewMode(ProcessViewMode mode) { state_.setViewMode(mode); }

void ProcessesSection::setSort(ProcessSortKey key, bool ascending)
{
    state_.setSortKey(key);
    state_.setAscending(ascending);
}

ProcessFilter ProcessesSection::makeFilter() const { return state_.makeFilter(); }

ProcessSortContext ProcessesSection::sortContext() const { return state_.sortContext(state_.sortKey()); }

std::vector<ProcessNode> ProcessesSection::visibleNodes(const ProcessFilter& filter) const
{
    return state_.visibleNodes(filter);
}

std::set<int32_t> ProcessesSection::expansion(const std::vector<ProcessNode>& nodes, const ProcessFilter& filter) const
{
    return state_.expansion(nodes, filter).pids;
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
