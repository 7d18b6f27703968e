#pragma once

#include <QColor>
#include <QLinearGradient>
#include <QRectF>

#include <cstdint>

class QWidget;

namespace zentrol {

// An accent colour pair. The flat components paint with `dark` only.
struct HalvoraAccent {
    QColor light;
    QColor dark;

    static const HalvoraAccent& pink();
    static const HalvoraAccent& violet();
    static const HalvoraAccent& teal();
    static const HalvoraAccent& blue();
    static const HalvoraAccent& orange();
    static const HalvoraAccent& green();
    static const HalvoraAccent& red();
    static const HalvoraAccent& purple();

    static QColor color(uint32_t hex, double opacity = 1);

    // Both stops are `dark`, top-leading to bottom-trailing over `rect`.
    QLinearGradient gradient(const QRectF& rect) const;
    QColor wash(bool isDark, bool increasedContrast) const;

    friend bool operator==(const HalvoraAccent& a, const HalvoraAccent& b)
    {
        return a.light == b.light && a.dark == b.dark;
    }
};

// Sets the accent for `widget` and everything inside it, and tints it with
// the accent's `dark`.
void halvoraAccent(QWidget* widget, const HalvoraAccent& accent);

}  // namespace zentrol
