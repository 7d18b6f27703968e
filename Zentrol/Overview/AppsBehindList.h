#pragma once

#include <QWidget>

#include <functional>
#include <vector>

#include "core/history/TimelineMetric.h"
#include "core/process/ProcessRow.h"
#include "core/status/MenuBarMetric.h"

class QVBoxLayout;

namespace zentrol {

class BarRow;
class HudText;
struct OverviewContext;
struct TimelineState;

// The apps that make a number: the live app groups ranked by a metric, or,
// while a moment is replayed, the apps the history recorded near it. A live
// row opens the app in the Processes section with its inspector.
class AppsBehindList : public QWidget {
    Q_OBJECT
public:
    AppsBehindList(OverviewContext& context, MenuBarMetric metric, int count, QWidget* parent = nullptr);

    // Asks the models again; the owner calls it when they change.
    void refresh(const TimelineState& state);
    // Brings the main window forward after a click (the menu-bar panels).
    void setOpensMainWindow(std::function<void()> open) { openMainWindow_ = std::move(open); }

    // The shown rows, or none with the empty text.
    const std::vector<BarRow*>& rows() const { return rows_; }
    QString emptyText() const;

    // The figure a live row is ranked and drawn by, and its text.
    static double liveFigure(MenuBarMetric metric, const ProcessRow& row);
    static std::string liveText(MenuBarMetric metric, const ProcessRow& row);
    static TimelineMetric replayMetric(MenuBarMetric metric);

private:
    void showRows(size_t count);
    void open(const ProcessRow& row);

    OverviewContext& context_;
    MenuBarMetric metric_;
    int count_;
    QVBoxLayout* layout_;
    HudText* empty_;
    std::vector<BarRow*> rows_;
    std::vector<BarRow*> pool_;
    std::vector<ProcessRow> shown_;
    std::function<void()> openMainWindow_;
};

}  // namespace zentrol
