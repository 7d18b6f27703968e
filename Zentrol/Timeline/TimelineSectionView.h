#pragma once

#include <QScrollArea>
#include <QWidget>

#include <optional>
#include <vector>

#include "Zentrol/Overview/OverviewStyle.h"
#include "core/history/TimelineSample.h"
#include "core/common/StatusLevel.h"

class QLabel;
class QVBoxLayout;

namespace zentrol {

class StoredDataBanner;

struct SectionContext;
class NoticedPanel;
class TimelineModel;
class TimelineRangeModel;
class RangeInsightsPanel;
class ReplayOffenderList;
class SlowMomentsPanel;

// One history chart of the Timeline section: title, the reading at the
// replay cursor, the area chart and the cursor line.
class TimelineChartCard : public QWidget {
    Q_OBJECT
public:
    TimelineChartCard(TileKind kind, TimelineModel& timeline, TimelineRangeModel& range, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {600, 104}; }
    QSize minimumSizeHint() const override { return {200, 104}; }
    QString valueText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TileKind kind_;
    TimelineModel& timeline_;
    TimelineRangeModel& range_;
};

// What the history holds at the replay cursor, or how to get there: the
// heaviest apps recorded near the replayed moment by CPU, memory and disk.
class CursorAppsCard : public HudCard {
    Q_OBJECT
public:
    CursorAppsCard(TimelineModel& timeline, QWidget* parent = nullptr);
    QString title() const;
    // By CPU (5), by memory (3) and by disk (3); shown only while replaying.
    const std::vector<ReplayOffenderList*>& lists() const { return lists_; }

private:
    void refresh();
    TimelineModel& timeline_;
    class HudText* title_;
    std::vector<QWidget*> replayOnly_;
    std::vector<ReplayOffenderList*> lists_;
};

// The main window's page for the recorded history: the header, four charts,
// the range insights, the alerts the log kept (in a main window), the slow
// moments beside the apps at the cursor and a note on what the history
// keeps. It only reads the timeline model.
class TimelineSectionView : public QScrollArea {
    Q_OBJECT
public:
    TimelineSectionView(SectionContext& context, QWidget* parent = nullptr);
    TimelineSectionView(TimelineModel& timeline, TimelineRangeModel& range, QWidget* parent = nullptr);

    static QString cursorValueText(TileKind kind, const TimelineSample& sample);
    // One value per bucket of the shown window, the second list for disk and network.
    static std::vector<double> series(TileKind kind, const TimelineModel& timeline, bool second = false);
    QString headerTitle() const;
    QString headerDetail() const;
    const std::vector<TimelineChartCard*>& charts() const { return charts_; }
    // None without an alert log.
    NoticedPanel* noticed() const { return noticed_; }
    // Says when the history file could not be read in full.
    StoredDataBanner* damageBanner() const { return damage_; }
    SlowMomentsPanel* slowMoments() const { return slow_; }
    CursorAppsCard* cursorApps() const { return cursorApps_; }

private:
    void refresh();
    TimelineModel& timeline_;
    SlowMomentsPanel* slow_ = nullptr;
    CursorAppsCard* cursorApps_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    RangeInsightsPanel* insights_ = nullptr;
    NoticedPanel* noticed_ = nullptr;
    StoredDataBanner* damage_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* detail_ = nullptr;
    std::vector<TimelineChartCard*> charts_;
};

}  // namespace zentrol
