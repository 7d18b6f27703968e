#pragma once

#include <QVariantAnimation>
#include <QWidget>

#include "core/system/ThermalLevel.h"

class QPainter;

namespace zentrol {

struct HUDTheme;

// The app's mascot: a rounded head with two pointed corners, two round eyes
// and a small nose. The eyelids close further as the machine's thermal state
// worsens, so the glyph doubles as a thermal indicator. Square, `size` points.
class TesselGlyph : public QWidget {
    Q_OBJECT
public:
    explicit TesselGlyph(ThermalLevel thermal = ThermalLevel::nominal, qreal size = 30, QWidget* parent = nullptr);

    ThermalLevel thermal() const { return thermal_; }
    // Animates the lids to the new level (at once under reduce motion).
    void setThermal(ThermalLevel thermal);
    qreal glyphSize() const { return size_; }

    // How far the lids cover each eye: 0, 0.32, 0.55, 0.74.
    static qreal lidFraction(ThermalLevel thermal);
    // Draws the glyph into the square `rect` with lids at `lid`.
    static void paint(QPainter& painter, const QRectF& rect, qreal lid, const HUDTheme& theme);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    ThermalLevel thermal_;
    qreal size_;
    qreal lid_;
    QVariantAnimation animation_;
};

}  // namespace zentrol
