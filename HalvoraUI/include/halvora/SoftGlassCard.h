#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

#include "halvora/SoftSurface.h"

namespace zentrol {

// Pads its content and puts it on an opaque rounded card with a two-layer
// shadow and a hairline. Never glass: transparency settings do not matter.
class SoftGlassCard : public QWidget {
    Q_OBJECT
public:
    struct Style {
        qreal radius = SoftGlass::Radius::lg;
        std::optional<qreal> padding = SoftGlass::Spacing::md;
        std::optional<QColor> fill;  // absent: the palette's card colour
        SoftElevation elevation = SoftElevation::card;
    };

    explicit SoftGlassCard(const Style& style, QWidget* parent = nullptr);
    static SoftGlassCard* wrap(QWidget* content, const Style& style);

    const Style& style() const { return style_; }
    void setStyle(const Style& style);
    QColor fillColor() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Style style_;
};

}  // namespace zentrol
