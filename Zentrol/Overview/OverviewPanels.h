#pragma once

#include <QWidget>

#include <vector>

#include "Zentrol/Overview/OverviewStyle.h"
#include "core/health/TimelineInsights.h"
#include "core/history/TimelineZoom.h"

class QVBoxLayout;

namespace zentrol {

class AppsBehindList;
struct OverviewContext;
class TimelineModel;
struct TimelineState;

// "Busiest apps now" (or "then" while a moment is replayed): the apps
// behind the CPU number.
class BusiestAppsPanel : public HudCard {
    Q_OBJECT
public:
    BusiestAppsPanel(OverviewContext& context, QWidget* parent = nullptr);
    void refresh(const TimelineState& state);
    QString title() const;
    AppsBehindList* list() const { return list_; }

private:
    HudText* title_;
    AppsBehindList* list_;
};

// "What slowed my Mac?": the slow moments of the shown window; clicking one
// replays it. The Overview and the Timeline section show it alike.
class SlowMomentsPanel : public HudCard {
    Q_OBJECT
public:
    SlowMomentsPanel(TimelineModel& timeline, QWidget* parent = nullptr);
    void refresh(const TimelineState& state);
    QString title() const;
    QString emptyText() const;
    // The moment rows, in order.
    const std::vector<QWidget*>& entries() const { return entries_; }

private:
    TimelineModel& timeline_;
    QVBoxLayout* layout_;
    HudText* title_;
    HudText* empty_;
    std::vector<QWidget*> entries_;
    std::vector<SlowMoment> shown_;
    TimelineZoom shownZoom_ = TimelineZoom::hour;
};

}  // namespace zentrol
