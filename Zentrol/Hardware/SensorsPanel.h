#pragma once

#include "Zentrol/Common/PaintedAccessibility.h"
#include "Zentrol/Hardware/HardwareCard.h"
#include "core/system/SensorSnapshot.h"

namespace zentrol {

class FanControlPanel;
class FanController;
class HardwareStore;
class HelperManager;

// Temperatures and fans: the hottest CPU, GPU, SSD and battery readings in
// large numbers, one row per fan with its share of the maximum, and every
// reading by group behind "All Sensors". Each figure, fan row and reading is
// one element for assistive technology; the group header is a button.
class SensorsPanel : public HardwareCard, public PaintedElements {
    Q_OBJECT
public:
    SensorsPanel(HardwareStore& store, bool showAll = false, QWidget* parent = nullptr);

    // Puts the fan control block under the fan rows; it shows itself only
    // while the helper is enabled and a fan has usable limits.
    void setFanControl(FanController& controller, HelperManager& helper);
    FanControlPanel* fanControl() const { return fanControl_; }

    bool showAll() const { return showAll_; }
    void setShowAll(bool show);

    QSize sizeHint() const override;
    // Never narrower than the fan control's title row and mode picker.
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    // rpm ÷ max in 0…1; nothing without a usable maximum.
    static std::optional<double> fanFraction(const FanReading& fan);
    // "Fan 1 1500 rpm, 25% of maximum"
    static QString fanAccessibilityLabel(const FanReading& fan);
    static QString allSensorsHeader(const SensorSnapshot& snapshot);
    // 20 points in the compact density of the appearance settings, else 27.
    qreal fanRowHeight() const;
    std::vector<PaintedElement> paintedElements() const override;

protected:
    void paintContent(QPainter& painter, const HardwareStyle& style) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void placeFanControl();
    qreal fanControlHeight(qreal width) const;

    // Paints when given a painter, lists the elements when given a list.
    qreal layout(qreal width, QPainter* painter, const HardwareStyle* style,
                 std::vector<PaintedElement>* elements = nullptr) const;

    HardwareStore& store_;
    bool showAll_;
    mutable QRectF disclosure_;
    mutable std::optional<QRectF> fanControlRect_;
    FanControlPanel* fanControl_ = nullptr;
    FanController* fanController_ = nullptr;
    std::vector<FanReading> handedFans_;  // what the fan control was last given
};

}  // namespace zentrol
