#pragma once

#include "Zentrol/Hardware/HardwareCard.h"
#include "core/system/CPUDetail.h"

namespace zentrol {

class HardwareStore;

// The load of every logical core as a bar: performance and efficiency cores
// in two titled columns on a hybrid CPU, else one column; each column with
// its average, the header with the core layout ("8 P · 4 E").
class CoreBarsPanel : public HardwareCard {
    Q_OBJECT
public:
    CoreBarsPanel(HardwareStore& store, qreal barHeight = 64, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int) const override { return sizeHint().height(); }

    static QString columnTitle(CoreKind kind);
    // "Performance cores: 8, average 40%, busiest 90%"
    static QString accessibilityLabel(const CoreCluster& cluster, bool labelled);
    static QString barToolTip(const CoreBar& bar);

protected:
    void paintContent(QPainter& painter, const HardwareStyle& style) override;
    bool event(QEvent* event) override;

private:
    struct BarRect {
        QRectF rect;
        CoreBar bar;
    };
    std::vector<BarRect> layoutBars(std::vector<QRectF>* columns = nullptr) const;

    HardwareStore& store_;
    qreal barHeight_;
};

}  // namespace zentrol
