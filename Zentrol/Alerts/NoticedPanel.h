#pragma once

#include <QAbstractButton>
#include <QWidget>

#include <optional>
#include <string>

#include "core/alerts/AlertLog.h"

class QVBoxLayout;

namespace zentrol {

class AlertLogStore;
class ProcessMonitor;
class TimelineModel;

// The Timeline section's list of what the alerts caught in the last 90
// days: grouped by day, then by kind and app, each row with its peak, how
// long it lasted and, for today's, the reading now. A click replays that
// moment; showing the panel marks the log as seen.
class NoticedPanel : public QWidget {
    Q_OBJECT
public:
    NoticedPanel(AlertLogStore& log, ProcessMonitor& monitor, TimelineModel& timeline, QWidget* parent = nullptr);

    // "Today", "Yesterday", else "Monday, 3 Jun" in the user's locale.
    static QString dayLabel(Date day, Date now, const ZonedCalendar& calendar);
    static QString summary(const AlertLogGroup& group);
    // The reading now for a group of today; nothing for older ones.
    struct Status {
        QString text;
        bool resolved = false;
    };
    static std::optional<Status> currentState(const AlertLogGroup& group, const ProcessMonitor& monitor);
    std::optional<Status> statusText(const AlertLogGroup& group) const;

    bool showsAll() const { return showAll_; }
    void setShowAll(bool all);

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    void rebuild();
    void queueRebuild();

    AlertLogStore& log_;
    ProcessMonitor& monitor_;
    TimelineModel& timeline_;
    QVBoxLayout* layout_;
    bool showAll_ = false;
    bool queued_ = false;
};

// One group of alerts: what fired, how bad, how long, when.
class NoticedRow : public QAbstractButton {
    Q_OBJECT
public:
    NoticedRow(AlertLogGroup group, std::optional<NoticedPanel::Status> status, QWidget* parent = nullptr);
    static QString kindSymbol(const std::string& kind);
    const AlertLogGroup& group() const { return group_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {200, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }

private:
    AlertLogGroup group_;
    std::optional<NoticedPanel::Status> status_;
};

// Replays the timeline at `date`, widening the zoom until it shows it.
void replayTimeline(TimelineModel& timeline, Date date, Date now);

}  // namespace zentrol
