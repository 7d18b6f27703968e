#pragma once

#include <QColor>
#include <QWidget>

#include "halvora/SoftAnimatedValue.h"

namespace zentrol {

// A check mark that pops up whenever the trigger changes and hides again
// 1.2 s later. A later change does not cancel an earlier hide.
class HalvoraCheckPop : public QWidget {
    Q_OBJECT
public:
    HalvoraCheckPop(int trigger, const QColor& color, QWidget* parent = nullptr);

    static constexpr double holdSeconds = 1.2;

    int trigger() const { return trigger_; }
    void setTrigger(int trigger);
    bool isShown() const { return shown_; }
    // 0 hidden, 1 fully shown.
    qreal progress() const { return shownValue_.value(); }

    QSize sizeHint() const override { return {24, 24}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void setShown(bool shown);

    int trigger_;
    QColor color_;
    bool shown_ = false;
    SoftAnimatedValue shownValue_{0};
};

}  // namespace zentrol
