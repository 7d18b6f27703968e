#pragma once

#include <QColor>
#include <QWidget>

#include <optional>
#include <vector>

#include "Zentrol/Views/HUDTheme.h"
#include "core/common/StatusLevel.h"
#include "halvora/HalvoraType.h"

class QPainter;

namespace zentrol {

// One line of number text in the theme's number font. The text is looked
// up (localized) and shown as plain text; its colour is the given one or
// the theme's text colour.
class HUDNumber : public QWidget {
    Q_OBJECT
public:
    explicit HUDNumber(const QString& text = {}, HalvoraType::Style style = HalvoraType::Style::headline,
                       QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    void setStyle(HalvoraType::Style style, std::optional<HalvoraFontWeight> weight = std::nullopt);
    // A numeral of this point size, semibold, in the number design.
    void setNumeralSize(std::optional<qreal> size);
    void setColor(std::optional<QColor> color);
    QFont currentFont() const;
    QColor currentColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent* event) override;

private:
    QString text_;
    HalvoraType::Style style_;
    std::optional<HalvoraFontWeight> weight_;
    std::optional<qreal> numeralSize_;
    std::optional<QColor> color_;
};

// A caption in the kit's section-label style, in the given colour or the
// theme's secondary text colour.
class HUDLabel : public QWidget {
    Q_OBJECT
public:
    explicit HUDLabel(const QString& text = {}, QWidget* parent = nullptr);
    QString text() const { return text_; }
    void setText(const QString& text);
    void setColor(std::optional<QColor> color);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString text_;
    std::optional<QColor> color_;
};

// A status level as a coloured shape: a dot (normal), a triangle (elevated)
// or an octagon (critical, read as "High"), so the level shows without colour.
class HUDStatusMark : public QWidget {
    Q_OBJECT
public:
    explicit HUDStatusMark(StatusLevel level = StatusLevel::normal, qreal size = 6, QWidget* parent = nullptr);
    StatusLevel level() const { return level_; }
    void setLevel(StatusLevel level);
    qreal markSize() const { return size_; }
    static QString symbolName(StatusLevel level);
    // Draws the mark centred in `rect`.
    static void paint(QPainter& painter, const QRectF& rect, StatusLevel level, qreal size, const HUDTheme& theme);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    StatusLevel level_;
    qreal size_;
};

// A bordered panel: a rounded rectangle in the theme's elevated (or
// surface) colour with a hairline border inside it. Use the widget as a
// container, or paint the same panel anywhere with HUDPanel::paint.
class HUDPanel : public QWidget {
    Q_OBJECT
public:
    explicit HUDPanel(bool elevated = true, qreal cornerRadius = 10, QWidget* parent = nullptr);
    bool isElevated() const { return elevated_; }
    qreal cornerRadius() const { return radius_; }
    static void paint(QPainter& painter, const QRectF& rect, const HUDTheme& theme, bool elevated, qreal cornerRadius);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool elevated_;
    qreal radius_;
};

// A live history chart: a smooth line with a fading fill, newest value at
// the right edge, an optional second line over it. Fills its frame.
class HUDAreaChart : public QWidget {
    Q_OBJECT
public:
    struct Series {
        std::vector<double> values;
        std::optional<double> maxValue;  // the scale's top; none rounds the data up
        double floor = 0;                // the smallest top when rounding
        std::optional<QColor> color;     // none: the theme's primary series colour
        std::optional<int64_t> capacity; // points across the full width
        qreal lineWidth = 1.5;
        bool showsBaseline = false;
        std::optional<std::vector<double>> secondary;
        std::optional<QColor> secondaryColor;  // none: the theme's secondary series colour
    };

    explicit HUDAreaChart(QWidget* parent = nullptr);
    const Series& series() const { return series_; }
    void setSeries(Series series);
    // The scale's top for a series.
    static double top(const Series& series);
    static void paint(QPainter& painter, const QRectF& rect, const Series& series, const HUDTheme& theme);

    QSize sizeHint() const override { return {160, 44}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Series series_;
};

}  // namespace zentrol
