#pragma once

#include <QWidget>

#include <optional>

#include "core/history/TimelineMoment.h"

class QLabel;
class QPushButton;

namespace zentrol {

class TimelineModel;

// The bar above the detail area while a past moment is replayed: which
// moment, the machine's condition then, and a way back to live data. While
// live it is hidden and takes no room.
class ReplayBanner : public QWidget {
    Q_OBJECT
public:
    explicit ReplayBanner(TimelineModel& timeline, QWidget* parent = nullptr);

    // "Thermal serious · memory pressure critical", or the nothing-recorded
    // sentence; none before the moment has arrived.
    static std::optional<QString> detailText(const std::optional<TimelineMoment>& moment);
    QString titleText() const;
    QLabel* detailLabel() const { return detail_; }
    QPushButton* backButton() const { return back_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    TimelineModel& timeline_;
    QWidget* icon_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* detail_ = nullptr;
    QPushButton* back_ = nullptr;
};

}  // namespace zentrol
