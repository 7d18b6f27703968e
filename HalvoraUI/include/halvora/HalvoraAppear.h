#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include "halvora/SoftAnimatedValue.h"

namespace zentrol {

// A list item's entrance: hidden and 10 points low until it is first shown,
// then it fades and rises after min(index, 12) × 0.04 s. Under reduce motion
// the item is visible at once.
class HalvoraAppear : public QObject {
    Q_OBJECT
public:
    HalvoraAppear(QWidget* widget, int index);

    // A negative index counts as 0.
    static double delay(int index);

    int index() const { return index_; }
    bool isShown() const { return shown_; }
    qreal progress() const { return progress_.value(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void apply();

    QPointer<QWidget> widget_;
    int index_;
    bool shown_ = false;
    SoftAnimatedValue progress_{0};
};

HalvoraAppear* halvoraAppear(QWidget* widget, int index);

}  // namespace zentrol
