#pragma once

#include <QWidget>

namespace zentrol {

// A line across the top of a one-point strip, in the separator colour: a full
// point, or a thin one of half a point that grows to a point with increased
// contrast.
// How thick a hairline is drawn in `w`: half a point, or a full point with
// increased contrast.
qreal hairlineWidth(const QWidget* w);

class Hairline : public QWidget {
public:
    enum class Weight { point, thin };
    explicit Hairline(QWidget* parent = nullptr, Weight weight = Weight::point);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Weight weight_;
};

}  // namespace zentrol
