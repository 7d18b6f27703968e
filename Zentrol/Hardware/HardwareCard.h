#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

class QPainter;

#include "halvora/HalvoraType.h"

namespace zentrol {

// The colours and type the hardware panels draw with, resolved at a widget
// from the theme and the appearance.
struct HardwareStyle {
    QColor text, textSecondary, textTertiary, accent, surface, stroke, faintFill;
    QColor accentText;  // the accent where it is read as text
    bool dark = false;
    bool increasedContrast = false;

    static HardwareStyle of(const QWidget* widget);
    // normal: the accent; elevated: orange; critical: red.
    QColor level(int severity) const;
    static QFont font(HalvoraType::Style style, QFont::Weight weight = QFont::Normal);
    static QFont numberFont(HalvoraType::Style style, QFont::Weight weight = QFont::Normal);
    static QFont systemFont(qreal pointSize, QFont::Weight weight = QFont::Normal);
    // The font at a numeral size in the kit's points (one point a pixel at 1x).
    static QFont sized(QFont font, qreal points);
};

// One line of text in a box, cut to fit.
struct HardwareCardText {
    static void paint(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font, const QColor& color,
                      Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter, Qt::TextElideMode elide = Qt::ElideRight);
};

// A rounded card (radius 12) in the surface colour with a hairline border,
// and a section label painted at its top left. Subclasses paint their
// content below `contentTop()` inside the 12-point padding.
class HardwareCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int padding = 12;

    explicit HardwareCard(QString title, QWidget* parent = nullptr);

    const QString& title() const { return title_; }
    QSize minimumSizeHint() const override { return {240, 60}; }

protected:
    void paintEvent(QPaintEvent*) override;
    // The content's own painting; the card and the title are drawn already.
    virtual void paintContent(QPainter& painter, const HardwareStyle& style) = 0;
    // The baseline box of the title row.
    QRectF titleRect() const;
    qreal contentTop() const;
    QRectF contentRect() const;
    void paintTitle(QPainter& painter, const HardwareStyle& style, const QString& text, const QRectF& rect) const;
    static void paintText(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font,
                          const QColor& color, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter,
                          Qt::TextElideMode elide = Qt::ElideRight);

private:
    QString title_;
};

}  // namespace zentrol
