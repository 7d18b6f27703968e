#pragma once

#include <QtGlobal>

#include <array>

namespace zentrol {

// A damped spring: `response` is the undamped period in seconds, the
// damping fraction 0 never settles and 1 is critically damped.
struct SoftSpring {
    double response = 0.5;
    double dampingFraction = 1;

    // When the spring has come to rest, on a 0.01 s grid, at least the
    // response and at most about 3 s.
    double settleDuration() const;
    // The spring's position at `t` seconds when pulled from 0 towards 1 at
    // rest: may overshoot 1 before it settles.
    double position(double t) const;

    friend bool operator==(const SoftSpring&, const SoftSpring&) = default;
};

// How a change moves: a spring or a timed ease.
struct SoftMotionCurve {
    enum class Kind { spring, easeOut, easeInOut };

    Kind kind = Kind::easeInOut;
    SoftSpring spring;
    double duration = 0;  // seconds; timed eases only

    static SoftMotionCurve springCurve(SoftSpring s) { return {Kind::spring, s, 0}; }
    static SoftMotionCurve easeOut(double seconds) { return {Kind::easeOut, {}, seconds}; }
    static SoftMotionCurve easeInOut(double seconds) { return {Kind::easeInOut, {}, seconds}; }

    // How long an animation with this curve runs, in seconds.
    double totalDuration() const;
    // Progress 0…1 (a spring may pass 1) at `t` seconds after the start.
    double progress(double t) const;

    friend bool operator==(const SoftMotionCurve& a, const SoftMotionCurve& b)
    {
        if (a.kind != b.kind) return false;
        return a.kind == Kind::spring ? a.spring == b.spring : a.duration == b.duration;
    }
};

enum class SoftMotionRole { appear, dismiss, selection, hover, press, pop };
inline constexpr std::array allSoftMotionRoles{SoftMotionRole::appear, SoftMotionRole::dismiss,
                                               SoftMotionRole::selection, SoftMotionRole::hover,
                                               SoftMotionRole::press, SoftMotionRole::pop};

// The role's curve; under reduce motion every role is a 0.15 s ease-in-out.
SoftMotionCurve softMotionCurve(SoftMotionRole role, bool reduceMotion);

namespace SoftGlass {
// The curve of a motion role: `softMotionCurve`.
inline SoftMotionCurve curve(SoftMotionRole role, bool reduceMotion) { return softMotionCurve(role, reduceMotion); }
// What an animation of a curve runs on. A SoftAnimatedValue takes the curve
// as it is: springs start at once (no blend time), eases run their duration.
inline SoftMotionCurve animation(const SoftMotionCurve& curve) { return curve; }
// The glass components' animation of a role: the two steps above.
inline SoftMotionCurve animation(SoftMotionRole role, bool reduceMotion) { return animation(curve(role, reduceMotion)); }
}  // namespace SoftGlass

namespace SoftGlass::Motion {
inline constexpr SoftSpring appear{0.4, 0.86};
inline constexpr SoftSpring selection{0.3, 0.85};
inline constexpr SoftSpring hover{0.35, 0.75};
inline constexpr SoftSpring pop{0.3, 0.7};
inline constexpr double dismissDuration = 0.2;
inline constexpr double pressDuration = 0.12;
inline constexpr double reducedDuration = 0.15;
inline constexpr double stagger = 0.06;
inline constexpr qreal appearScale = 0.96;
inline constexpr qreal dismissScale = 0.97;
inline constexpr qreal pressScale = 0.97;
inline constexpr qreal hoverScaleLimit = 1.02;
inline constexpr qreal maxHoverScale = hoverScaleLimit;

qreal appearScaleFor(bool reduceMotion);
qreal pressScaleFor(bool reduceMotion);
// `scale` kept within 1…1.02; 1 under reduce motion.
qreal hoverScale(qreal scale, bool reduceMotion);
}  // namespace SoftGlass::Motion

}  // namespace zentrol
