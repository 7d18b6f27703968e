#include "widgets/WidgetTimelineHost.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace zentrol::widgets {

namespace {
// Timers are capped so a clock change is noticed within the hour.
constexpr qint64 maximumWaitMs = 3'600'000;
}

WidgetTimelineHost::WidgetTimelineHost(SnapshotProvider provider, Clock clock, QObject* parent)
    : QObject(parent), provider_(std::move(provider)), clock_(std::move(clock))
{
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &WidgetTimelineHost::advance);
    // A replaced file arrives as several events (temporary file, rename):
    // one reload after they settle.
    settle_.setSingleShot(true);
    settle_.setInterval(150);
    connect(&settle_, &QTimer::timeout, this, &WidgetTimelineHost::reload);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { settle_.start(); });
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, [this] { settle_.start(); });
    reload();
}

Date WidgetTimelineHost::systemClock()
{
    return Date::fromTimeIntervalSince1970(static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0);
}

void WidgetTimelineHost::reload()
{
    timeline_ = provider_.timeline(clock_());
    watchContainer();
    advance();
}

void WidgetTimelineHost::advance()
{
    const Date now = clock_();
    if (!(now < timeline_.reloadAt)) {
        timeline_ = provider_.timeline(now);
        watchContainer();
    }
    // The last entry whose date has come; the first one before any has.
    const SnapshotEntry* due = &timeline_.entries.front();
    for (const SnapshotEntry& entry : timeline_.entries)
        if (!(now < entry.date)) due = &entry;
    const bool changed = !(due->date == current_.date && due->snapshot == current_.snapshot);
    current_ = *due;
    schedule();
    if (changed) emit entryChanged();
}

void WidgetTimelineHost::schedule()
{
    const Date now = clock_();
    Date next = timeline_.reloadAt;
    for (const SnapshotEntry& entry : timeline_.entries)
        if (now < entry.date && entry.date < next) next = entry.date;
    const double seconds = std::max(0.0, next - now);
    timer_.start(static_cast<int>(std::min<qint64>(maximumWaitMs, static_cast<qint64>(std::ceil(seconds * 1000)) + 1)));
}

// The container may not exist yet: watch the nearest folder that does, and
// move down to the container once it appears.
void WidgetTimelineHost::watchContainer()
{
    if (!provider_.container()) return;
    QString path = QString::fromStdString(*provider_.container());
    while (!QFileInfo(path).isDir()) {
        const QString parent = QFileInfo(path).absolutePath();
        if (parent == path) return;
        path = parent;
    }
    const QStringList watched = watcher_.directories();
    if (watched.size() == 1 && watched.front() == path) return;
    if (!watched.isEmpty()) watcher_.removePaths(watched);
    watcher_.addPath(path);
}

}  // namespace zentrol::widgets
