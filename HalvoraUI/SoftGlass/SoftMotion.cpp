#include "halvora/SoftMotion.h"

#include <QEasingCurve>
#include <QPointF>

#include <algorithm>
#include <cmath>

namespace zentrol {

namespace {
constexpr double twoPi = 6.283185307179586;
}

double SoftSpring::settleDuration() const
{
    const double r = response;
    if (!(r < 3)) return r;
    const double omega = twoPi / r;
    const double zeta = dampingFraction;
    double t = r;
    for (;;) {
        const double envelope = zeta < 1 ? std::exp(-zeta * omega * t) : (1 + omega * t) * std::exp(-omega * t);
        if (envelope <= 0.002) return t;
        t += 0.01;
        if (!(t < 3)) return t;
    }
}

double SoftSpring::position(double t) const
{
    if (t <= 0) return 0;
    if (!(response > 0)) return 1;
    const double omega = twoPi / response;
    const double zeta = std::max(0.0, dampingFraction);
    if (zeta < 1) {
        const double damped = omega * std::sqrt(1 - zeta * zeta);
        const double envelope = std::exp(-zeta * omega * t);
        return 1 - envelope * (std::cos(damped * t) + zeta * omega / damped * std::sin(damped * t));
    }
    if (zeta == 1) return 1 - (1 + omega * t) * std::exp(-omega * t);
    const double root = omega * std::sqrt(zeta * zeta - 1);
    const double r1 = -zeta * omega + root;
    const double r2 = -zeta * omega - root;
    return 1 - (r2 * std::exp(r1 * t) - r1 * std::exp(r2 * t)) / (r2 - r1);
}

double SoftMotionCurve::totalDuration() const
{
    return kind == Kind::spring ? spring.settleDuration() : std::max(0.0, duration);
}

double SoftMotionCurve::progress(double t) const
{
    const double total = totalDuration();
    if (!(total > 0) || t >= total) return 1;
    if (t <= 0) return 0;
    if (kind == Kind::spring) return spring.position(t);
    // The platform's timing curves: ease-out (0, 0, 0.58, 1) and
    // ease-in-out (0.42, 0, 0.58, 1).
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(kind == Kind::easeOut ? 0 : 0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve.valueForProgress(t / total);
}

SoftMotionCurve softMotionCurve(SoftMotionRole role, bool reduceMotion)
{
    using namespace SoftGlass;
    if (reduceMotion) return SoftMotionCurve::easeInOut(Motion::reducedDuration);
    switch (role) {
    case SoftMotionRole::appear: return SoftMotionCurve::springCurve(Motion::appear);
    case SoftMotionRole::dismiss: return SoftMotionCurve::easeOut(Motion::dismissDuration);
    case SoftMotionRole::selection: return SoftMotionCurve::springCurve(Motion::selection);
    case SoftMotionRole::hover: return SoftMotionCurve::springCurve(Motion::hover);
    case SoftMotionRole::press: return SoftMotionCurve::easeOut(Motion::pressDuration);
    case SoftMotionRole::pop: return SoftMotionCurve::springCurve(Motion::pop);
    }
    return SoftMotionCurve::easeInOut(Motion::reducedDuration);
}

namespace SoftGlass::Motion {
qreal appearScaleFor(bool reduceMotion) { return reduceMotion ? 1 : appearScale; }
qreal pressScaleFor(bool reduceMotion) { return reduceMotion ? 1 : pressScale; }
qreal hoverScale(qreal scale, bool reduceMotion)
{
    if (reduceMotion) return 1;
    if (!(scale > 1)) return 1;  // also NaN
    return std::min(scale, hoverScaleLimit);
}
}  // namespace SoftGlass::Motion

}  // namespace zentrol
