#pragma once

#include <QWidget>

#include <functional>

#include "halvora/SoftAnimatedValue.h"

namespace zentrol {

// A number whose changed digits roll: upward when it grows, downward when it
// falls. All formatting is the caller's; digits are of equal width.
class HalvoraRollingNumber : public QWidget {
    Q_OBJECT
public:
    using Format = std::function<QString(double)>;

    HalvoraRollingNumber(double value, Format format, QWidget* parent = nullptr);

    double value() const { return value_; }
    void setValue(double value);
    QString text() const { return format_(value_); }
    // 0 when a roll starts, 1 when it has finished.
    qreal rollProgress() const { return roll_.value(); }
    bool rollsUp() const { return up_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent* event) override;

private:
    void useTabularFont();

    double value_;
    Format format_;
    QString previous_;
    bool up_ = true;
    SoftAnimatedValue roll_{1};
};

}  // namespace zentrol
