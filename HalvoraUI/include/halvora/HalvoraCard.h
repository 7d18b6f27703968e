#pragma once

#include <QWidget>

#include "halvora/SoftAnimatedValue.h"

namespace zentrol {

// A flat card around its content (its layout's widgets), padded on every
// edge; with `lifts` it rises 2 points and its edge darkens under the pointer.
class HalvoraCard : public QWidget {
    Q_OBJECT
public:
    explicit HalvoraCard(bool lifts = true, qreal padding = 16, QWidget* parent = nullptr);

    static constexpr qreal cornerRadius = 18;
    bool lifts() const { return lifts_; }
    bool isRaised() const { return hovering_ && lifts_; }
    qreal lift() const { return lift_.value(); }
    void setHovering(bool hovering);

    QColor borderColor() const;
    qreal borderWidth() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool lifts_;
    bool hovering_ = false;
    SoftAnimatedValue lift_{0};
};

}  // namespace zentrol
