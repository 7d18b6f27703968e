#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

#include <functional>
#include <string>
#include <string_view>

#include "core/common/StatusLevel.h"
#include "halvora/HalvoraThemeColor.h"
#include "halvora/HalvoraType.h"

class QEvent;
class QPainter;
class QWidget;

namespace zentrol::dev {

using Token = HalvoraThemeColor::Token;

// The theme's colour at `widget`.
QColor color(const QWidget* widget, Token token);
// Card outlines: the separator, stronger with increased contrast.
QColor stroke(const QWidget* widget);
qreal strokeWidth(const QWidget* widget);
// Status colours that stay legible on both appearances.
// The user's status colours, as the main window draws them.
QColor normalLevel(const QWidget* widget);    // enabled, healthy
QColor elevatedLevel(const QWidget* widget);  // reachable, attention
QColor criticalLevel(const QWidget* widget);  // failures
// A status colour for a word on a card, made to read (4.5:1).
QColor levelText(const QWidget* widget, StatusLevel level);
// The accent where it is read as text, on the theme's fills or, given a
// `wash` of the accent (a chip), on that wash over them.
QColor accentText(const QWidget* widget, qreal wash = 0);
bool isDark(const QWidget* widget);

QFont typeFont(HalvoraType::Style style, bool tabular = false);
// The kit's font for a type spec of this size, weight and line height.
QFont specFont(qreal size, HalvoraFontWeight weight, qreal lineHeight);
QFont sizedFont(qreal pointSize, QFont::Weight weight, bool tabular = false);

// A rounded card filled with `fill` and outlined inside its edge.
void paintCard(QPainter& p, const QRectF& rect, const QWidget* widget, qreal radius, Token fill = Token::surface);
// A capsule badge; returns its width. Text in `textColor`, filled or outlined.
qreal paintBadge(QPainter& p, QPointF topLeft, const QString& text, const QWidget* widget, bool filled,
                 const QColor& textColor);
QSizeF badgeSize(const QString& text);
// A symbol by its system name; the kit's when it has one, else our own.
void paintSymbol(QPainter& p, const QString& name, const QRectF& rect, qreal pointSize, const QColor& color);

// Answers a tooltip event of a painted view with the tip for where the
// pointer rests: shown, or any tooltip hidden when there is none. True when
// the event was one.
bool answerToolTip(QWidget* widget, QEvent* event, const std::function<QString(QPoint)>& tipAt);

// Text elided to `width`.
QString elide(const QFont& f, const QString& text, qreal width, Qt::TextElideMode mode = Qt::ElideRight);
qreal textWidth(const QFont& f, const QString& text);

inline QString q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace zentrol::dev
