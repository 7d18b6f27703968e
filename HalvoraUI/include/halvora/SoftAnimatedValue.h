#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

#include "halvora/SoftMotion.h"


namespace zentrol {

// One animated number, moved along a motion curve by a QVariantAnimation
// whose time the kit's clock sets (the delay too, so tests can step it). A new target starts
// from where the value is now.
class SoftAnimatedValue : public QObject {
    Q_OBJECT
public:
    explicit SoftAnimatedValue(double initial = 0, QObject* parent = nullptr);
    ~SoftAnimatedValue() override;

    double value() const { return value_; }
    double target() const { return target_; }
    bool isAnimating() const { return running_ != nullptr; }

    void animateTo(double target, const SoftMotionCurve& curve, double delaySeconds = 0);
    // Jumps to `value`, stopping any animation.
    void setValue(double value);

signals:
    void valueChanged(double value);
    void finished();

private:
    void set(double value);
    void stopRunning();

    double value_;
    double target_;
    QPointer<QObject> running_;
};

// Runs `step` once, `seconds` from now on the animation clock, unless
// `owner` is gone by then.
void softAfter(QObject* owner, double seconds, std::function<void()> step);

}  // namespace zentrol
