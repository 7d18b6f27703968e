#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>

#include <functional>

#include "widgets/SnapshotProvider.h"

namespace zentrol::widgets {

// Runs a timeline the way the desktop's widget host would: shows each entry
// from its date on, asks for a new timeline at the reload date, and at once
// when the shared container changes (the app replaced the snapshot or asked
// for a reload) or when `reload()` is called.
class WidgetTimelineHost : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<Date()>;

    explicit WidgetTimelineHost(SnapshotProvider provider, Clock clock = systemClock, QObject* parent = nullptr);

    static Date systemClock();

    // Reads the snapshot again and starts the new timeline.
    void reload();

    const SnapshotEntry& current() const { return current_; }
    const SnapshotTimeline& timeline() const { return timeline_; }
    // Moves to the entry due at the clock's time; called by the timer.
    void advance();

signals:
    void entryChanged();

private:
    void schedule();
    void watchContainer();

    SnapshotProvider provider_;
    Clock clock_;
    SnapshotTimeline timeline_;
    SnapshotEntry current_;
    QTimer timer_;
    QFileSystemWatcher watcher_;
    QTimer settle_;
};

}  // namespace zentrol::widgets
