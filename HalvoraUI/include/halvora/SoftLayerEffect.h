#pragma once

#include <QGraphicsEffect>
#include <QPointF>

#include <map>
#include <optional>

#include "halvora/SoftSurface.h"

class QWidget;

namespace zentrol {

// What a widget draws beyond its own rectangle, and how it moves as a
// whole: its surface's shadows and outer hairline, and the scale, opacity
// and offset that press, hover, appear and transitions ask for. Several
// modifiers share one widget's layer, each setting its own contribution.
class SoftLayerEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    enum class Source { press, hover, appear, transition, lift, disabled };

    // The widget's layer, created on first use.
    static SoftLayerEffect* of(QWidget* widget);

    // The surface under the widget's content: a rounded rectangle over the
    // whole widget (a negative radius makes it a capsule).
    void setSurface(qreal radius, const SoftShadow& shadow, bool cutOut, const std::optional<SoftRGBA>& outerEdge = {},
                    qreal outerWidth = 0);

    void setScale(Source source, qreal scale, QPointF anchor = {0.5, 0.5});
    void setOpacity(Source source, qreal opacity);
    void setOffsetY(Source source, qreal y);

    qreal scale() const;
    qreal opacity() const;
    qreal offsetY() const;
    const SoftShadow& shadow() const { return shadow_; }

    QRectF boundingRectFor(const QRectF& rect) const override;

protected:
    void draw(QPainter* painter) override;

private:
    using QGraphicsEffect::QGraphicsEffect;
    void changed();

    qreal radius_ = 0;
    SoftShadow shadow_;
    bool cutOut_ = false;
    std::optional<SoftRGBA> outerEdge_;
    qreal outerWidth_ = 0;
    std::map<Source, std::pair<qreal, QPointF>> scales_;
    std::map<Source, qreal> opacities_;
    std::map<Source, qreal> offsets_;
};

}  // namespace zentrol
