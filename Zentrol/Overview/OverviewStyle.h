#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "Zentrol/Views/HUDTheme.h"
#include "core/common/StatusLevel.h"
#include "core/system/ThermalLevel.h"
#include "halvora/HalvoraType.h"

class QPainter;

namespace zentrol {

// The colours, sizes and fonts the Overview's views draw with, read where a
// widget is drawn (appearance and contrast from the UI kit's environment).
struct HudTheme {
    enum class Role { background, surface, elevated, stroke, text, textSecondary, textTertiary, accent, faintFill };

    bool dark = false;
    bool increasedContrast = false;
    bool compact = false;
    bool reduceMotion = false;
    QColor background, surface, elevated, stroke, text, textSecondary, textTertiary, accent, faintFill;
    HUDTheme view;  // where the colours come from

    static HudTheme of(const QWidget* widget);
    // The app's own colours for a scheme, free of any window (the share card).
    static HudTheme forScheme(bool dark);

    QColor color(Role role) const;
    QColor levelColor(StatusLevel level) const;
    QColor secondarySeries() const;
    qreal strokeWidth() const { return increasedContrast ? 1.0 : 0.5; }
    // A size of the regular density, or its compact twin.
    qreal dense(qreal regular, qreal compactValue) const { return compact ? compactValue : regular; }
};

// Fonts of the kit's text styles, and the numbers' font: tabular digits.
QFont hudFont(HalvoraType::Style style, std::optional<HalvoraFontWeight> weight = std::nullopt);
QFont hudNumberFont(HalvoraType::Style style, std::optional<HalvoraFontWeight> weight = std::nullopt);
// A number at its own size, semibold.
QFont hudNumeralFont(qreal size, HalvoraFontWeight weight = HalvoraFontWeight::semibold);
QFont hudFont(const HalvoraTypeSpec& spec);

// A rounded card: surface fill and an inner hairline.
void paintCard(QPainter& painter, const QRectF& rect, qreal radius, const HudTheme& theme,
               std::optional<QColor> fill = std::nullopt, bool outline = true);
// The round mark of a level, `size` points across, centred at `center`.
void paintStatusMark(QPainter& painter, QPointF center, qreal size, StatusLevel level, const HudTheme& theme);

// A smoothed, filled area chart across the whole rect.
struct AreaChartSpec {
    std::vector<double> values;
    std::optional<double> maxValue;
    double floor = 0;
    QColor color;
    std::optional<int64_t> capacity;
    qreal lineWidth = 1.4;
    bool showsBaseline = true;
    std::optional<std::vector<double>> secondary;
};
void paintAreaChart(QPainter& painter, const QRectF& rect, const AreaChartSpec& chart, const HudTheme& theme);

// The mascot: a rounded tessellated face whose colour and expression follow
// the thermal level.
void paintTesselGlyph(QPainter& painter, const QRectF& rect, ThermalLevel level, const HudTheme& theme);

// Text drawn on one line, shortened at its end when too long.
void paintElided(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font, const QColor& color,
                 Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);

// The level words of tiles and details.
const char* levelWord(StatusLevel level);

// A line of themed text: one line shortened at its end, or wrapped.
class HudText : public QWidget {
    Q_OBJECT
public:
    HudText(const QString& text, QFont font, HudTheme::Role role, QWidget* parent = nullptr);
    void setText(const QString& text);
    const QString& text() const { return text_; }
    void setRole(HudTheme::Role role);
    // A colour of its own (a level colour, say) instead of the role's.
    void setColor(std::function<QColor(const HudTheme&)> color);
    void setWraps(bool wraps);
    void setAlignment(Qt::Alignment alignment) { alignment_ = alignment; update(); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return wraps_; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString text_;
    HudTheme::Role role_;
    std::function<QColor(const HudTheme&)> color_;
    bool wraps_ = false;
    Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
};

// The caption-style label of panels and cards.
HudText* hudLabel(const QString& text, QWidget* parent = nullptr);

// A card that holds a layout: rounded surface with an inner hairline.
class HudCard : public QWidget {
    Q_OBJECT
public:
    explicit HudCard(QWidget* parent = nullptr, qreal radius = 12, qreal padding = 12);
    void setRadius(qreal radius) { radius_ = radius; update(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    qreal radius_;
};

// A small button drawn as a symbol with optional text (borderless).
class HudButton : public QWidget {
    Q_OBJECT
public:
    HudButton(const QString& symbol, const QString& text, QWidget* parent = nullptr);
    void setText(const QString& text);
    void setBordered(bool bordered) { bordered_ = bordered; update(); }
    QSize sizeHint() const override;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    QString symbol_;
    QString text_;
    bool hovered_ = false;
    bool pressed_ = false;
    bool bordered_ = false;
};

}  // namespace zentrol
