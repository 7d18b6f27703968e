#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include "Zentrol/TrafficViews/FlowPresentation.h"
#include "core/common/StatusLevel.h"
#include "halvora/HalvoraSymbol.h"
#include "halvora/HalvoraType.h"

class QLabel;
class QPainter;
class QRectF;
class QWidget;

namespace zentrol {

// Colours, fonts and glyphs of the Traffic Inspector's views, read from the
// app theme where each widget is drawn, so light, dark and the theme presets
// all follow.
struct TrafficTheme {
    enum class Role { background, surface, text, textSecondary, textTertiary, accent, stroke };
    static QColor color(Role role, const QWidget* widget);
    static QColor level(StatusLevel level, const QWidget* widget);
    static QColor tone(FlowPresentation::Tone tone, const QWidget* widget);
    static bool increasedContrast(const QWidget* widget);
    static QFont font(HalvoraType::Style style);

    // Gives `root` and the standard controls inside it the theme's palette,
    // now and whenever the appearance changes. Labels and controls that were
    // given a role keep it.
    static void follow(QWidget* root);
    static void applyPalette(QWidget* root);
    // A text colour role (and a font) for one widget, kept across changes.
    static void setRole(QWidget* widget, Role role);
    static void setLevel(QWidget* widget, StatusLevel level);
    static QLabel* label(const QString& text, HalvoraType::Style style, Role role, QWidget* parent = nullptr);

    // The kit's symbol where it has one, else a small glyph of our own.
    static void paintSymbol(QPainter& painter, const QString& name, const QRectF& rect, qreal pointSize,
                            const QColor& color);
};

// Takes a widget off the screen now and deletes it once control is back in
// the event loop (it may be the sender of the signal being handled).
void retire(QWidget* widget);

}  // namespace zentrol
