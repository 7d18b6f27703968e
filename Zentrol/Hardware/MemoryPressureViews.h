#pragma once

#include <QWidget>

#include <vector>

#include "Zentrol/Hardware/HardwareCard.h"
#include "core/common/Date.h"
#include "core/history/TimelineSample.h"
#include "core/history/TimelineZoom.h"

namespace zentrol {

class HardwareStore;

// Under "Memory pressure", the stretches of the shown history window in
// which pressure was elevated (orange) or critical (red).
class PressureBandStrip : public QWidget {
    Q_OBJECT
public:
    explicit PressureBandStrip(QWidget* parent = nullptr);

    void setWindow(std::vector<TimelineSample> series, TimelineZoom zoom, Date windowStart);
    static double windowSeconds(TimelineZoom zoom);
    static QString windowLabel(TimelineZoom zoom);
    // "Memory pressure was elevated for 12 min in the last 24 h"
    static QString accessibilityText(const std::vector<TimelineSample>& series, TimelineZoom zoom);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::vector<TimelineSample> series_;
    TimelineZoom zoom_ = TimelineZoom::hour;
    Date windowStart_;
};

// "Swap used" with a small chart of its recent history; hidden while no
// swap is in use.
class SwapPanel : public HardwareCard {
    Q_OBJECT
public:
    explicit SwapPanel(HardwareStore& store, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {360, static_cast<int>(contentTop() + 50 + padding)}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int) const override { return sizeHint().height(); }

protected:
    void paintContent(QPainter& painter, const HardwareStyle& style) override;

private:
    void refresh();
    HardwareStore& store_;
};

}  // namespace zentrol
