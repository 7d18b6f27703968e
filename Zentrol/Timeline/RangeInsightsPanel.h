#pragma once

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "core/common/Date.h"
#include "core/history/RangeApp.h"
#include "core/history/TimelinePeaks.h"

namespace zentrol {

class TimelineModel;
class TimelineRangeModel;

// The span's bounds, peaks, time at a limit and heaviest apps. It asks the
// range model to recompute whenever the window, selection, metric or
// highlighted app changes; the figures themselves live in the range model.
class RangeInsightsPanel : public QWidget {
    Q_OBJECT
public:
    RangeInsightsPanel(TimelineModel& timeline, TimelineRangeModel& range, QWidget* parent = nullptr);

    QString titleText() const;
    QString boundsText() const;
    // "Throttled 1 h 05 min · Pressure 2 min", "None" or the dash.
    static QString limitText(const TimelinePeaks& peaks);
    static QString appValueText(const RangeApp& app, RangeAppMetric metric);

    struct Cell {
        QString title;
        QString value;
        std::optional<Date> date;
        int level = 0;  // 0 normal, 1 elevated, 2 critical
    };
    static std::vector<Cell> peakCells(const TimelinePeaks& peaks);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override { return {640, heightForWidth(640)}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Hit {
        QRectF rect;
        std::function<void()> action;
        QString tip;
    };
    void refreshRange();
    void layoutHits(std::vector<Hit>* hits, QPainter* p) const;

    TimelineModel& timeline_;
    TimelineRangeModel& range_;
    std::vector<Hit> hits_;
};

}  // namespace zentrol
