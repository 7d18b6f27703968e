#include "Zentrol/Live/QtSleeper.h"

#include <QTimer>

#include <algorithm>
#include <cmath>

namespace zentrol {

QtSleeper::~QtSleeper()
{
    for (auto& [handle, timer] : timers_) delete timer;
}

Sleeper::Handle QtSleeper::sleep(double seconds, double tolerance, std::function<void()> wake)
{
    const Handle handle = next_++;
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setTimerType(seconds > 0 && tolerance >= 0.05 * seconds ? Qt::CoarseTimer : Qt::PreciseTimer);
    connect(timer, &QTimer::timeout, this, [this, handle, wake = std::move(wake)] {
        if (const auto it = timers_.find(handle); it != timers_.end()) {
            it->second->deleteLater();
            timers_.erase(it);
        }
        wake();
    });
    timers_.emplace(handle, timer);
    timer->start(static_cast<int>(std::clamp(std::lround(seconds * 1000.0), 0L, 24L * 3600 * 1000)));
    return handle;
}

void QtSleeper::cancel(Handle handle)
{
    const auto it = timers_.find(handle);
    if (it == timers_.end()) return;
    it->second->stop();
    it->second->deleteLater();
    timers_.erase(it);
}

}  // namespace zentrol
