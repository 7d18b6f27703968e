#pragma once

#include <QWidget>

#include "Zentrol/TrafficViews/FlowPresentation.h"

namespace zentrol {

// How the time of one exchange was spent: a bar per phase scaled to the
// whole, the phase's milliseconds, the total and two notes.
class TimingView : public QWidget {
    Q_OBJECT
public:
    explicit TimingView(const FlowTimings& timings, QWidget* parent = nullptr);
    void setTimings(const FlowTimings& timings);
    const FlowPresentation::TimingModel& model() const { return model_; }
    // A bar's width on a track of `track` points: at least 2.
    static qreal barWidth(qreal track, double fraction);

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    FlowPresentation::TimingModel model_;
};

}  // namespace zentrol
