#pragma once

#include "Zentrol/Hardware/HardwareCard.h"

namespace zentrol {

class HardwareStore;
class BatterySessionTracker;

// "Charge history": how long the last charge lasted and how long the
// battery usually takes from 100 % to 20 %, in awake time.
class BatteryChargeCards : public HardwareCard {
    Q_OBJECT
public:
    explicit BatteryChargeCards(HardwareStore& store, QWidget* parent = nullptr);

    struct Card {
        QString title, value, caption;
    };
    static std::vector<Card> cards(const BatterySessionTracker& tracker);

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int) const override { return sizeHint().height(); }

protected:
    void paintContent(QPainter& painter, const HardwareStyle& style) override;

private:
    HardwareStore& store_;
};

}  // namespace zentrol
