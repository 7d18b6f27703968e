#pragma once

#include <QObject>

#include <optional>
#include <string>
#include <vector>

#include "core/common/Date.h"
#include "core/history/RangeApp.h"
#include "core/history/TimelinePeaks.h"

namespace zentrol {

class TimelineModel;

// A picked span of the history and what is computed for it: the heaviest
// apps and the peaks of the span, and the highlighted app's share of the
// processors across the shown window. The computation runs on the recorder's
// queue; only the answer of the latest one is applied. One instance for the
// process, so the picks survive leaving the Timeline; GUI thread only.
class TimelineRangeModel : public QObject {
    Q_OBJECT
public:
    struct Range {
        Date lower;
        Date upper;
        friend bool operator==(const Range&, const Range&) = default;
    };
    struct Answer {
        std::vector<RangeApp> topApps;
        TimelinePeaks peaks;
        std::vector<double> appSeries;
    };

    static constexpr size_t topAppLimit = 8;

    static TimelineRangeModel& shared();
    explicit TimelineRangeModel(QObject* parent = nullptr);

    const std::optional<Range>& selection() const { return selection_; }
    void setSelection(std::optional<Range> selection);
    RangeAppMetric metric() const { return metric_; }
    void setMetric(RangeAppMetric metric);
    const std::optional<std::string>& highlightedApp() const { return highlightedApp_; }
    void setHighlightedApp(std::optional<std::string> name);

    const std::vector<RangeApp>& topApps() const { return topApps_; }
    const TimelinePeaks& peaks() const { return peaks_; }
    const std::vector<double>& appSeries() const { return appSeries_; }
    bool isLoading() const { return isLoading_; }

    // The selection, or else the shown window.
    Range effectiveRange(const TimelineModel& timeline) const;
    void refresh(const TimelineModel& timeline);
    void apply(Answer answer, int64_t request);
    // A drag from `startX` to `endX` on a track `width` wide; too short a drag
    // changes nothing.
    void setSelection(double startX, double endX, double width, const TimelineModel& timeline);
    static Date date(double x, double width, const TimelineModel& timeline);

signals:
    void selectionChanged();
    void metricChanged();
    void highlightedAppChanged();
    void resultsChanged();
    void loadingChanged();

private:
    std::optional<Range> selection_;
    RangeAppMetric metric_ = RangeAppMetric::cpu;
    std::optional<std::string> highlightedApp_;
    std::vector<RangeApp> topApps_;
    TimelinePeaks peaks_;
    std::vector<double> appSeries_;
    bool isLoading_ = false;
    int64_t request_ = 0;
};

}  // namespace zentrol
