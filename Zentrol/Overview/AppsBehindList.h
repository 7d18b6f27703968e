#pragma once

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "core/history/TimelineMetric.h"
#include "core/history/TimelineMoment.h"
#include "core/process/ProcessRow.h"
#include "core/status/MenuBarMetric.h"

class QVBoxLayout;

namespace zentrol {

class BarRow;
class HudText;
struct OverviewContext;
struct TimelineState;

// A ranked list of bar rows with one line of text in their place when there
// is nothing to rank. It has no frame: the text and the rows go straight
// into the caller's column.
class BarRowList : public QWidget {
    Q_OBJECT
public:
    explicit BarRowList(QWidget* parent = nullptr);

    // The shown rows, or none with the empty text.
    const std::vector<BarRow*>& rows() const { return rows_; }
    QString emptyText() const;
    // Shows `count` rows (made as needed, then filled by the caller) or, for
    // none, `empty`.
    void showRows(size_t count, const QString& empty);

private:
    QVBoxLayout* layout_;
    HudText* empty_;
    std::vector<BarRow*> rows_;
    std::vector<BarRow*> pool_;
};

// The apps the history recorded near a replayed moment, ranked by one of
// the timeline's metrics. Its rows cannot be clicked: a replayed app may
// not run any more.
class ReplayOffenderList : public BarRowList {
    Q_OBJECT
public:
    ReplayOffenderList(TimelineMetric metric, int count, QWidget* parent = nullptr);
    // The replayed moment, or none while it is on its way.
    void refresh(const std::optional<TimelineMoment>& moment);
    // Fills any list of bar rows with the moment's apps.
    static void fill(BarRowList& list, TimelineMetric metric, int count, const std::optional<TimelineMoment>& moment);

private:
    TimelineMetric metric_;
    int count_;
};

// The apps that make a number: the live app groups and the processes of no
// app ranked by a metric, or, while a moment is replayed, the apps the
// history recorded near it. A live row opens the app in the Processes
// section with its inspector.
class AppsBehindList : public BarRowList {
    Q_OBJECT
public:
    AppsBehindList(OverviewContext& context, MenuBarMetric metric, int count, QWidget* parent = nullptr);

    // Asks the models again; the owner calls it when they change.
    void refresh(const TimelineState& state);
    // Brings the main window forward after a click (the menu-bar panels).
    void setOpensMainWindow(std::function<void()> open) { openMainWindow_ = std::move(open); }

    // The figure a live row is ranked and drawn by, and its text.
    static double liveFigure(MenuBarMetric metric, const ProcessRow& row);
    static std::string liveText(MenuBarMetric metric, const ProcessRow& row);
    static TimelineMetric replayMetric(MenuBarMetric metric);

private:
    void open(const ProcessRow& row);

    OverviewContext& context_;
    MenuBarMetric metric_;
    int count_;
    std::vector<ProcessRow> shown_;
    std::function<void()> openMainWindow_;
};

}  // namespace zentrol
