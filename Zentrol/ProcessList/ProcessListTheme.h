#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include <optional>

#include "Zentrol/Views/HUDTheme.h"
#include "core/common/StatusLevel.h"
#include "halvora/HalvoraType.h"

class QWidget;

namespace zentrol {

class SettingsStore;

// The colours, density and number fonts the process list draws with, taken
// from the app's view theme once per paint.
// Outside text (process names, paths) as a tooltip that is never read as markup.
QString plainToolTip(const QString& text);

struct ProcessListTheme {
    bool dark = true;
    bool increasedContrast = false;
    bool reduceMotion = false;
    bool compact = false;

    QColor background;
    QColor surface;
    QColor elevated;
    QColor text;
    QColor textSecondary;
    QColor textTertiary;
    QColor accent;
    QColor accentText;  // the accent where it is read as text
    QColor stroke;
    HUDTheme view;  // where the colours come from

    QColor levelColor(StatusLevel level) const;
    // The style's size and weight (or `weight`) with tabular digits.
    QFont numberFont(HalvoraType::Style style, std::optional<HalvoraFontWeight> weight = std::nullopt) const;
    // The kit's text style at scale 1.
    static QFont textFont(HalvoraType::Style style);
    static QFont textFont(qreal size, HalvoraFontWeight weight, HalvoraFontDesign design = HalvoraFontDesign::standard);

    // Where `widget` is drawn; `settings` gives the density (none: regular).
    static ProcessListTheme of(const QWidget* widget, const SettingsStore* settings);
    static ProcessListTheme make(bool dark, bool increasedContrast, bool compact);
};

}  // namespace zentrol
