#pragma once

#include <QColor>
#include <QWidget>

namespace zentrol {

// A status dot with a halo that grows to twice its size while fading, over
// and over; under reduce motion the halo sits still behind the dot.
class HalvoraPulseDot : public QWidget {
    Q_OBJECT
public:
    HalvoraPulseDot(const QColor& color, qreal size, QWidget* parent = nullptr);

    bool isPulsing() const { return on_; }
    // The halo's scale (0.5 is the dot's own size) and opacity now.
    qreal haloScale() const;
    qreal haloOpacity() const;

    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent*) override;

private:
    QColor color_;
    qreal size_;
    bool on_ = false;
    double phase_ = 0;  // 0…1 through one pulse, eased
};

}  // namespace zentrol
