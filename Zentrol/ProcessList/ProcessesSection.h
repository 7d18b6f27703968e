#pragma once

#include <QWidget>

#include <set>
#include <string>

#include "core/process/ProcessFilter.h"
#include "core/process/ProcessSortKey.h"
#include "core/process/ProcessSorter.h"
#include "core/process/ProcessViewMode.h"

class QStackedLayout;

namespace zentrol {

class FilterWordsBar;
class ProcessColumnStore;
class ProcessListState;
class ProcessListView;
class ReplayProcessList;
struct SectionContext;

// The Processes section: the filter words bar over the live process list,
// or the replay list while the timeline replays a moment. It shows the main
// window's list state (search text, scope, sort, view mode, expanded rows;
// a state of its own outside a main window) and rebuilds the visible nodes
// on every tick and every change of that state.
class ProcessesSection : public QWidget {
    Q_OBJECT
public:

    // `columns`: none takes the app's one column store.
    ProcessesSection(SectionContext& context, QWidget* parent = nullptr, ProcessColumnStore* columns = nullptr);
    ~ProcessesSection() override;

    void setSearchText(const std::string& text);
    const std::string& searchText() const;
    void setScope(ProcessScope scope);
    void setViewMode(ProcessViewMode mode);
    ProcessViewMode viewMode() const;
    void setSort(ProcessSortKey key, bool ascending);

    ProcessFilter makeFilter() const;
    std::vector<ProcessNode> visibleNodes(const ProcessFilter& filter) const;
    ProcessSortContext sortContext() const;
    // Every node with children while a query is active in the tree and apps
    // views; the user's own set otherwise.
    std::set<int32_t> expansion(const std::vector<ProcessNode>& nodes, const ProcessFilter& filter) const;

    ProcessListView& list() const { return *list_; }
    FilterWordsBar& wordsBar() const { return *bar_; }
    ReplayProcessList& replay() const { return *replay_; }
    ProcessColumnStore& columns() const { return columns_; }
    ProcessListState& state() const { return state_; }

    // Rebuilds the nodes from the monitor's rows now.
    void refresh();

private:
    SectionContext& context_;
    ProcessColumnStore& columns_;
    ProcessListState& state_;
    FilterWordsBar* bar_;
    ProcessListView* list_;
    ReplayProcessList* replay_;
    QStackedLayout* stack_;
    QWidget* live_;
};

}  // namespace zentrol
