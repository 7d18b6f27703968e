#pragma once

#include <QWidget>

#include <optional>

#include "halvora/HalvoraThemeColor.h"

namespace zentrol {

// A small indeterminate progress ring in the secondary text colour, turning
// while it is shown.
class Spinner : public QWidget {
public:
    struct Look {
        int side = 16;
        qreal lineWidth = 2;
        // Degrees of the ring the turning arc covers.
        int sweep = 100;
        // The whole ring faintly under the arc, when set.
        std::optional<HalvoraThemeColor::Token> track;
        qreal trackAlpha = 0;
    };

    explicit Spinner(const Look& look, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {look_.side, look_.side}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void timerEvent(QTimerEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    Look look_;
    int timer_ = 0;
    int angle_ = 0;
};

}  // namespace zentrol
