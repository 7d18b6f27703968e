#pragma once

#include <QObject>

#include <map>

#include "Zentrol/Live/SamplingLoop.h"

class QTimer;

namespace zentrol {

// Waits with single-shot QTimers on the GUI thread: a precise timer for a
// tight wait, a coarse one (which the event loop may shift by up to 5 %)
// where the tolerance allows it.
class QtSleeper final : public QObject, public Sleeper {
    Q_OBJECT
public:
    explicit QtSleeper(QObject* parent = nullptr) : QObject(parent) {}
    ~QtSleeper() override;

    Handle sleep(double seconds, double tolerance, std::function<void()> wake) override;
    void cancel(Handle handle) override;

private:
    std::map<Handle, QTimer*> timers_;
    Handle next_ = 1;
};

}  // namespace zentrol
