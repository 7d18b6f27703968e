#include "halvora/SoftClock.h"

#include <QCoreApplication>

#include <algorithm>

namespace zentrol {

namespace {
constexpr double frameSeconds = 1.0 / 60;
}

SoftClock& SoftClock::instance()
{
    static auto* clock = new SoftClock;
    return *clock;
}

SoftClock::SoftClock()
{
    wall_.start();
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(16);
    connect(&timer_, &QTimer::timeout, this, &SoftClock::tick);
}

double SoftClock::now() const { return manual_ ? manualNow_ : static_cast<double>(wall_.nsecsElapsed()) / 1e9; }

void SoftClock::acquire()
{
    if (holders_++ == 0 && !manual_) timer_.start();
}

void SoftClock::release()
{
    holders_ = std::max(0, holders_ - 1);
    if (holders_ == 0) timer_.stop();
}

void SoftClock::setManual(bool manual)
{
    manualNow_ = now();
    manual_ = manual;
    if (manual_)
        timer_.stop();
    else if (holders_ > 0)
        timer_.start();
}

void SoftClock::advance(double seconds)
{
    const double end = manualNow_ + seconds;
    while (manualNow_ < end) {
        manualNow_ = std::min(end, manualNow_ + frameSeconds);
        tick();
        QCoreApplication::processEvents();
    }
}

void SoftClock::tick() { emit frame(now()); }

}  // namespace zentrol
