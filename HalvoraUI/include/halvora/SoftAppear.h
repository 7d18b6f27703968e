#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include "halvora/SoftAnimatedValue.h"

namespace zentrol {

// Fades and grows a widget into place the first time it is shown, after
// `delay` seconds, about `anchor` (a unit point). Plays once per widget.
class SoftAppear : public QObject {
    Q_OBJECT
public:
    SoftAppear(QWidget* widget, double delay, QPointF anchor);

    double delay() const { return delay_; }
    bool isShown() const { return shown_; }
    // 0 before the entrance, 1 once it has run.
    qreal progress() const { return progress_.value(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void apply();

    QPointer<QWidget> widget_;
    double delay_;
    QPointF anchor_;
    bool shown_ = false;
    SoftAnimatedValue progress_{0};
};

SoftAppear* softAppear(QWidget* widget, double delay = 0, QPointF anchor = {0.5, 0.5});

// Inserting and removing a widget under an animation: opacity with a scale
// from 0.96 in, opacity with a scale to 0.97 out; opacity alone under reduce
// motion. The caller picks the curve.
struct SoftTransition {
    static void insert(QWidget* widget, bool reduceMotion, const SoftMotionCurve& curve);
    static void remove(QWidget* widget, bool reduceMotion, const SoftMotionCurve& curve);
};

}  // namespace zentrol
