#pragma once

#include "halvora/HalvoraScrollBars.h"

namespace zentrol {

// The kit's application style: the kit's scroll bars on every scroll area,
// and check boxes and radio buttons (menu items' included) whose empty box
// reads at 3:1 on what is behind it. Everything else is the platform style's.
class HalvoraStyle final : public HalvoraScrollStyle {
    Q_OBJECT
public:
    HalvoraStyle() = default;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
};

// Makes the kit's style the application's while any holder lives, and puts
// the style it found back after the last one goes.
class HalvoraStyleHolder {
public:
    HalvoraStyleHolder();
    ~HalvoraStyleHolder();
    HalvoraStyleHolder(const HalvoraStyleHolder&) = delete;
    HalvoraStyleHolder& operator=(const HalvoraStyleHolder&) = delete;
};

}  // namespace zentrol
