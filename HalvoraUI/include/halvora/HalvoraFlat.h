#pragma once

#include <QColor>
#include <QtGlobal>

#include "halvora/SoftSurface.h"

class QWidget;

namespace zentrol {

// Colour, hairline and shadow tokens of the flat components. None depends
// on the theme.
namespace HalvoraFlat {

inline constexpr qreal hairlineWidth = 0.5;

QColor surface(bool isDark);
QColor mutedSurface(bool isDark);
QColor hairline(bool isDark, bool increasedContrast);
QColor strongHairline(bool isDark, bool increasedContrast);
QColor controlFill(bool isDark, bool hovered);
// The two shadows of a raised flat surface; both transparent when not active.
SoftShadow elevation(bool isDark, bool active);
// Puts the elevation's shadows under `widget`, a rounded rectangle.
void halvoraElevation(QWidget* widget, qreal cornerRadius, bool isDark, bool active);

}  // namespace HalvoraFlat

}  // namespace zentrol
