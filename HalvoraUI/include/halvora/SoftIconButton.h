#pragma once

#include <optional>

#include "halvora/SoftButtonBase.h"
#include "halvora/SoftGlass.h"
#include "halvora/SoftSurface.h"

namespace zentrol {

// An icon-only button, round or a rounded square, whose fill shows on hover
// and press (and at rest when asked). `label` is its accessible name and
// tool tip.
class SoftIconButton : public SoftButtonBase {
    Q_OBJECT
public:
    SoftIconButton(const QString& symbol, const QString& label, qreal diameter = SoftGlass::Size::controlRegular,
                   std::optional<qreal> cornerRadius = std::nullopt, bool showsRestingFill = false,
                   QWidget* parent = nullptr);

    const QString& symbol() const { return symbol_; }
    qreal diameter() const { return diameter_; }
    const std::optional<qreal>& cornerRadius() const { return cornerRadius_; }
    bool showsRestingFill() const { return showsRestingFill_; }

    // The fill role for the current state; none draws no fill.
    std::optional<SoftFillRole> fillRole() const;
    QColor foreground() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;
    bool hitButton(const QPoint& pos) const override;
    HalvoraFocusShape focusShape() const override { return {QRectF(rect()), shapeRadius()}; }

private:
    qreal shapeRadius() const;

    QString symbol_;
    qreal diameter_;
    std::optional<qreal> cornerRadius_;
    bool showsRestingFill_;
};

}  // namespace zentrol
