#pragma once

#include <QMarginsF>
#include <QWidget>

#include <functional>
#include <optional>

#include "core/system/FanCurve.h"

namespace zentrol {

// A small chart of the fan curve whose points are dragged: 30 … 95 °C
// across, the fraction of each fan's range up. A drag edits a draft; the
// result is committed once, when the drag ends with a change.
class FanCurveEditor : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal grabDistance = 16;

    explicit FanCurveEditor(QWidget* parent = nullptr);

    void setCurve(const FanCurve& curve);
    void setCelsius(std::optional<double> celsius);
    const FanCurve& curve() const { return curve_; }
    const std::optional<FanCurve>& draft() const { return draft_; }
    std::optional<size_t> dragging() const { return dragging_; }
    const FanCurve& displayed() const { return draft_ ? *draft_ : curve_; }
    std::function<void(const FanCurve&)> onCommit;

    QRectF plotRect() const;
    QPointF position(const FanCurve::Point& point) const;
    // The drag's steps, as the pointer drives them.
    void dragChanged(QPointF start, QPointF location);
    void dragEnded();

    QSize sizeHint() const override { return {320, 120}; }
    QString accessibleValue() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    FanCurve curve_;
    std::optional<double> celsius_;
    std::optional<FanCurve> draft_;
    std::optional<size_t> dragging_;
    QMarginsF inset_{32, 8, 8, 20};  // leading, top, trailing, bottom
    QPointF pressedAt_;
    bool pressed_ = false;
};

}  // namespace zentrol
