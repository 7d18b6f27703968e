#include "halvora/SoftAnimatedValue.h"

#include <QVariantAnimation>

#include <cmath>

#include "halvora/SoftClock.h"

namespace zentrol {

namespace {

int milliseconds(double seconds) { return std::max(0, static_cast<int>(std::lround(seconds * 1000))); }

// The value along the curve, the delay included; it runs linearly in time
// and the curve shapes the value, so a spring may pass its target and come
// back. The kit's clock sets its time.
class CurveAnimation : public QVariantAnimation {
public:
    CurveAnimation(const SoftMotionCurve& curve, double from, double to, double delay, QObject* parent)
        : QVariantAnimation(parent), curve_(curve), from_(from), to_(to), delayMs_(milliseconds(delay))
    {
        setStartValue(from);
        setEndValue(to);
        setDuration(std::max(1, delayMs_ + milliseconds(curve.totalDuration())));
    }

protected:
    QVariant interpolated(const QVariant&, const QVariant&, qreal progress) const override
    {
        if (progress >= 1) return to_;
        const double t = (progress * duration() - delayMs_) / 1000.0;
        if (t <= 0) return from_;
        return from_ + (to_ - from_) * curve_.progress(t);
    }

private:
    SoftMotionCurve curve_;
    double from_;
    double to_;
    int delayMs_;
};

// Runs `onFrame` with the seconds since it started on each clock frame
// until it returns false, holding the clock meanwhile.
class ClockRun : public QObject {
public:
    ClockRun(QObject* owner, std::function<bool(double)> onFrame)
        : QObject(owner), start_(SoftClock::instance().now()), onFrame_(std::move(onFrame))
    {
        SoftClock::instance().acquire();
        connect(&SoftClock::instance(), &SoftClock::frame, this, [this](double now) {
            if (done_) return;
            if (!onFrame_(now - start_)) stop();
        });
    }
    ~ClockRun() override { finish(); }

    void stop()
    {
        finish();
        deleteLater();
    }

private:
    void finish()
    {
        if (done_) return;
        done_ = true;
        SoftClock::instance().release();
    }

public:
private:
    double start_;
    std::function<bool(double)> onFrame_;
    bool done_ = false;
};

}  // namespace

SoftAnimatedValue::SoftAnimatedValue(double initial, QObject* parent)
    : QObject(parent), value_(initial), target_(initial)
{
}

SoftAnimatedValue::~SoftAnimatedValue() { stopRunning(); }

void SoftAnimatedValue::stopRunning()
{
    if (running_) static_cast<ClockRun*>(running_.data())->stop();
    running_ = nullptr;
}

void SoftAnimatedValue::animateTo(double target, const SoftMotionCurve& curve, double delaySeconds)
{
    stopRunning();
    target_ = target;
    if (target == value_ && delaySeconds <= 0) return;
    auto* motion = new CurveAnimation(curve, value_, target, delaySeconds, nullptr);
    connect(motion, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { set(v.toDouble()); });
    auto* run = new ClockRun(this, [this, motion](double elapsed) {
        const int ms = static_cast<int>(std::min<double>(motion->duration(), std::lround(elapsed * 1000)));
        motion->setCurrentTime(ms);
        if (ms < motion->duration()) return true;
        set(target_);
        running_ = nullptr;
        emit finished();
        return false;
    });
    motion->setParent(run);
    running_ = run;
}

void SoftAnimatedValue::setValue(double value)
{
    stopRunning();
    target_ = value;
    set(value);
}

void SoftAnimatedValue::set(double value)
{
    if (value == value_) return;
    value_ = value;
    emit valueChanged(value);
}

void softAfter(QObject* owner, double seconds, std::function<void()> step)
{
    new ClockRun(owner, [seconds, step = std::move(step)](double elapsed) {
        if (elapsed < seconds) return true;
        step();
        return false;
    });
}

}  // namespace zentrol
