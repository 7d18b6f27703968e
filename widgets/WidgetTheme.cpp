#include "widgets/WidgetTheme.h"

namespace zentrol::widgets {

QColor WidgetTheme::background() const { return dark ? QColor(5, 6, 7) : QColor(244, 236, 220); }

QColor WidgetTheme::primary() const { return dark ? QColor(243, 231, 226) : QColor(19, 16, 14); }

QColor WidgetTheme::secondary() const
{
    if (highContrast) return dark ? QColor(201, 189, 183) : QColor(64, 54, 46);
    return dark ? QColor(168, 155, 149) : QColor(90, 79, 71);
}

QColor WidgetTheme::accent() const { return dark ? QColor(255, 46, 59) : QColor(196, 18, 47); }

QColor WidgetTheme::track() const
{
    QColor c = dark ? QColor(255, 255, 255) : QColor(42, 30, 22);
    c.setAlphaF(highContrast ? 0.22f : 0.10f);
    return c;
}

QColor WidgetTheme::statusColor(int64_t level) const
{
    switch (level) {
    case 1: return dark ? QColor(255, 178, 36) : QColor(168, 98, 0);
    case 2: return dark ? QColor(255, 59, 48) : QColor(192, 24, 24);
    default: return dark ? QColor(59, 227, 139) : QColor(28, 127, 71);
    }
}

double WidgetTheme::curveAreaOpacity() const
{
    if (dark) return highContrast ? 0.32 : 0.22;
    return highContrast ? 0.22 : 0.14;
}

}  // namespace zentrol::widgets
