#pragma once

#include <QWidget>

#include <functional>
#include <optional>

#include "core/common/Date.h"
#include "core/history/TimelineOffender.h"

namespace zentrol {

class TimelineModel;

// What the Processes section shows while the timeline replays a moment: the
// processes that used the most CPU, memory and disk around it, in three cards.
class ReplayProcessList : public QWidget {
    Q_OBJECT
public:
    static constexpr int offenderCount = 8;
    using SnapshotSource = std::function<std::optional<TimelineOffenderSnapshot>(Date)>;

    explicit ReplayProcessList(TimelineModel& timeline, QWidget* parent = nullptr);

    // Where the recorded offenders come from (the timeline's store).
    void setSource(SnapshotSource source);
    std::optional<TimelineOffenderSnapshot> snapshot() const;
    // The three cards' rectangles, in order.
    std::vector<QRectF> cardRects() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal cardHeight(size_t lines) const;

    TimelineModel& timeline_;
    SnapshotSource source_;
};

}  // namespace zentrol
