#pragma once

#include <QWidget>

#include <optional>

#include "core/history/TimelineOffender.h"

namespace zentrol {

class TimelineModel;

// What the Processes section shows while the timeline replays a moment: the
// processes that used the most CPU, memory and disk around it, in three cards,
// from the moment the timeline fetched for the replayed date.
class ReplayProcessList : public QWidget {
    Q_OBJECT
public:
    static constexpr int offenderCount = 8;
    static constexpr const char* emptyText = "No apps were recorded near this moment.";

    explicit ReplayProcessList(TimelineModel& timeline, QWidget* parent = nullptr);

    // The replayed moment's recorded apps; none before the moment arrives.
    std::optional<TimelineOffenderSnapshot> snapshot() const;
    // What a card lists, in order: the apps' names, or the empty text alone.
    std::vector<QString> cardLines(TimelineMetric metric) const;
    // The three cards' rectangles, in order.
    std::vector<QRectF> cardRects() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal cardHeight(size_t lines) const;

    TimelineModel& timeline_;
};

}  // namespace zentrol
