#pragma once

#include <QWidget>

#include "Zentrol/Overview/TileReading.h"

class QVariantAnimation;

namespace zentrol {

// One tile of the Overview's grid: symbol, title and status mark, the
// number and its unit, a line of detail and, at its foot, the recent
// history (a four-step scale on the thermal tile). Its edge glows in the
// level's colour. Clicking it opens the tile's detail.
class OverviewTile : public QWidget {
    Q_OBJECT
public:
    OverviewTile(TileReading reading, int64_t chartCapacity, QWidget* parent = nullptr);

    void setReading(TileReading reading, int64_t chartCapacity);
    const TileReading& reading() const { return reading_; }
    // The edge's line opacity now (0.3 normal, 0.57 elevated, 0.75 critical once settled).
    double edgeIntensity() const { return intensity_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The thermal scale's lit steps for a value ("Serious" lights three).
    static int thermalStep(const std::string& value);
    // 0 normal, 0.6 elevated, 1 critical.
    static double intensity(StatusLevel level);

signals:
    void opened(TileKind kind);

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;

private:
    void updateAccessibility();

    TileReading reading_;
    int64_t capacity_ = 60;
    double intensity_ = 0;
    QVariantAnimation* edge_ = nullptr;
};

// The breathing edge and the thermal scale, drawn by the tile and the detail.
void paintBreathingEdge(QPainter& painter, const QRectF& rect, qreal radius, const QColor& color, double intensity,
                        bool dark);
struct HudTheme;
void paintThermalScale(QPainter& painter, const QRectF& rect, const std::string& value, const HudTheme& theme);

}  // namespace zentrol
