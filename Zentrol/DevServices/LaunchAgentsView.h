#pragma once

#include <QWidget>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/process/LaunchItem.h"
#include "services/PortScan.h"

class QLineEdit;
class QVBoxLayout;

namespace zentrol {

class HalvoraToggle;
class ProcessMonitor;
struct SectionContext;
namespace dev {
class Spinner;
}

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
    bool isLoading() const { return generations_.busy(); }
    void setQuery(const QString& query);
    void setIncludeApple(bool on);
    void reload(std::function<void()> done = {});
    // Publishes a load's items if no newer load has been published.
    bool publish(uint64_t generation, std::vector<LaunchItem> items);
    uint64_t beginLoad();
    // The sections shown now: domain and its rows.
    std::vector<std::pair<LaunchItemDomain, std::vector<LaunchItemRow*>>> sections() const { return sections_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void rebuild();

    ProcessMonitor& monitor_;
    Loader loader_;
    std::vector<LaunchItem> items_;
    RunGenerations generations_;
    std::optional<std::string> selection_;
    bool includeApple_ = false;
    QLineEdit* query_;
    HalvoraToggle* apple_;
    dev::Spinner* spinner_;
    QWidget* list_;
    QVBoxLayout* listLayout_;
    std::vector<std::pair<LaunchItemDomain, std::vector<LaunchItemRow*>>> sections_;
};

}  // namespace zentrol
