#pragma once

#include <QFont>
#include <QPainterPath>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "core/common/Date.h"
#include "core/widget/ZentrolWidgetSnapshot.h"
#include "widgets/WidgetTheme.h"

class QPainter;

namespace zentrol::widgets {

// The widget's type: the kit's family (Lato) where installed. Sizes are in
// points, which are logical pixels of the widget's canvas.
struct WidgetFonts {
    static QFont system(qreal points, QFont::Weight weight = QFont::Normal);
    // The same size and weight in a family whose digits share one width, so
    // changing readings do not jiggle.
    static QFont monospacedDigits(qreal points, QFont::Weight weight = QFont::Normal);
    static qreal lineHeight(const QFont& font);
};

// Text fitted into a width and a number of lines: the font is shrunk, down to
// a smallest scale, until the text fits; what still does not fit is cut with
// an ellipsis on the last line.
struct FittedText {
    QFont font;
    QStringList lines;
    qreal lineHeight = 0;

    static FittedText fit(const QString& text, const QFont& font, qreal width, int maxLines, qreal minimumScale);
    qreal height() const { return lineHeight * static_cast<qreal>(lines.size()); }
    qreal width() const;
    // Lines from the top of `rect`, leading-aligned.
    void paint(QPainter& painter, const QRectF& rect, const QColor& color) const;
};

// A short upper-case label: 11-point semibold, one line.
struct SectionLabel {
    QString text;
    WidgetTheme theme;
    std::optional<QColor> color;  // absent: the theme's secondary colour

    static QFont font();
    qreal height() const;
    qreal idealWidth() const;
    void paint(QPainter& painter, const QRectF& rect) const;
};

// The level's symbol: a filled circle (normal), triangle (elevated) or
// octagon with an exclamation mark (critical), in the level's colour.
struct StatusMark {
    int64_t level = 0;
    WidgetTheme theme;
    qreal size = 7;

    // The outline of the symbol centred in a square of `side` points.
    static QPainterPath shape(int64_t level, const QPointF& centre, qreal side);
    qreal side() const { return size; }
    void paint(QPainter& painter, const QPointF& centre) const;
};

// The mark of the health level, then "Zentrol", or "Updated 14:05" once the
// snapshot is stale.
struct HeaderRow {
    const ZentrolWidgetSnapshot* snapshot = nullptr;
    Date now;
    WidgetTheme theme;

    static constexpr qreal markSize = 7;
    static constexpr qreal spacing = 6;

    QString labelText() const;
    qreal height() const;
    void paint(QPainter& painter, const QRectF& rect) const;
};

// The health sentence, in the level's colour (primary at level 0).
struct Sentence {
    const ZentrolWidgetSnapshot* snapshot = nullptr;
    WidgetTheme theme;
    bool large = false;
    int lines = 2;

    static constexpr qreal minimumScale = 0.85;

    FittedText fitted(qreal width) const;
    QColor color() const;
    qreal height(qreal width) const { return fitted(width).height(); }
    void paint(QPainter& painter, const QRectF& rect) const;
};

// A 3-point capsule meter; without a fraction only the track, dimmed.
struct Meter {
    std::optional<double> fraction;
    QColor color;
    WidgetTheme theme;

    static constexpr qreal thickness = 3;

    // The filled part's width: w × fraction, at least one capsule end.
    static qreal fillWidth(qreal width, double fraction);
    void paint(QPainter& painter, const QRectF& rect) const;
};

// One reading: tag (and a mark from level 1), value, meter and detail.
struct MiniTile {
    const ZentrolWidgetSnapshot::Metric* metric = nullptr;
    WidgetTheme theme;
    qreal valueSize = 18;

    static constexpr qreal spacing = 3;
    static constexpr qreal valueMinimumScale = 0.7;

    QFont valueFont() const;
    static QFont detailFont();
    qreal height() const;
    void paint(QPainter& painter, const QRectF& rect) const;
};

// The last hour of whole-machine CPU, newest on the right edge; a short
// history covers only the right part of the width.
struct CPUCurve {
    std::vector<double> values;
    WidgetTheme theme;

    static constexpr qreal lineWidth = 1.4;

    // The points in a `width` × `height` box, oldest first.
    static std::vector<QPointF> points(const std::vector<double>& values, qreal width, qreal height);
    // The smoothed line through the points.
    static QPainterPath line(const std::vector<QPointF>& points);
    void paint(QPainter& painter, const QRectF& rect) const;
};

}  // namespace zentrol::widgets
