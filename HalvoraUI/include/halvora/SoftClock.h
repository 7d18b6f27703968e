#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace zentrol {

// The one clock every animation of the kit runs on: frames of 1/60 s while
// anything animates. Tests switch it to manual time and step it, so no test
// waits for the wall clock.
class SoftClock : public QObject {
    Q_OBJECT
public:
    static SoftClock& instance();

    // Seconds since the clock was created (or manual time).
    double now() const;

    // Frames are sent while at least one animation holds the clock.
    void acquire();
    void release();

    // Manual time: frames come only from `advance`.
    void setManual(bool manual);
    void advance(double seconds);

signals:
    void frame(double now);

private:
    SoftClock();
    void tick();

    QElapsedTimer wall_;
    QTimer timer_;
    bool manual_ = false;
    double manualNow_ = 0;
    int holders_ = 0;
};

}  // namespace zentrol
