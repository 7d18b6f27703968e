#pragma once

#include <QWidget>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/process/LaunchItem.h"

class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace zentrol {

class HalvoraToggle;
class PinnedSectionHeader;
class ProcessMonitor;
struct SectionContext;
class Spinner;

// One launch item: power mark, label and badges, program, owner, state.
class LaunchItemRow : public QWidget {
    Q_OBJECT
public:
    LaunchItemRow(LaunchItem item, bool running, bool selected, QWidget* parent = nullptr);
    const LaunchItem& item() const { return item_; }
    bool isRunning() const { return running_; }
    QSize sizeHint() const override { return {480, 50}; }

signals:
    void selected();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void contextMenuEvent(QContextMenuEvent*) override;

private:
    LaunchItem item_;
    bool running_;
    bool selected_;
    QWidget* reveal_;
};

// What starts programs on this machine, by folder; read-only.
class LaunchAgentsView : public QWidget {
    Q_OBJECT
public:
    using Loader = std::function<std::vector<LaunchItem>(const std::vector<LaunchItemDomain>&, uint32_t uid)>;

    LaunchAgentsView(SectionContext& context, QWidget* parent = nullptr);
    LaunchAgentsView(ProcessMonitor& monitor, Loader loader, QWidget* parent = nullptr);

    const std::vector<LaunchItem>& items() const { return items_; }
    // From the start of a load until a load finishes.
    bool isLoading() const { return loading_; }
    void setQuery(const QString& query);
    void setIncludeApple(bool on);
    // Loads the jobs again. Loads are not serialised: each one that finishes
    // replaces the list, so the last to finish stays.
    void reload(std::function<void()> done = {});
    // The two ends of one load, as reload() runs them.
    void beginLoad();
    void publish(std::vector<LaunchItem> items);
    // The header pinned over the list while its section scrolls under it;
    // none while every header sits in place.
    std::optional<LaunchItemDomain> pinnedSection() const;
    // The sections shown now: domain and its rows.
    std::vector<std::pair<LaunchItemDomain, std::vector<LaunchItemRow*>>> sections() const { return sections_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void rebuild();
    void placePinnedHeader();

    ProcessMonitor& monitor_;
    Loader loader_;
    std::vector<LaunchItem> items_;
    bool loading_ = false;
    std::optional<std::string> selection_;
    bool includeApple_ = false;
    QLineEdit* query_;
    HalvoraToggle* apple_;
    Spinner* spinner_;
    QWidget* list_;
    QVBoxLayout* listLayout_;
    QScrollArea* scroll_;
    // The section headers in the list, in order, and the copy pinned on top.
    std::vector<std::pair<LaunchItemDomain, QWidget*>> headers_;
    PinnedSectionHeader* pinned_;
    std::vector<std::pair<LaunchItemDomain, std::vector<LaunchItemRow*>>> sections_;
};

}  // namespace zentrol
