#include "Zentrol/Timeline/TimelineRangeModel.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "Zentrol/Live/TimelineModel.h"
#include "Zentrol/Live/TimelineRecorder.h"

namespace zentrol {

TimelineRangeModel& TimelineRangeModel::shared()
{
    static TimelineRangeModel* model = new TimelineRangeModel;
    return *model;
}

TimelineRangeModel::TimelineRangeModel(QObject* parent) : QObject(parent) {}

void TimelineRangeModel::setSelection(std::optional<Range> selection)
{
    if (selection == selection_) return;
    selection_ = selection;
    emit selectionChanged();
}

void TimelineRangeModel::setMetric(RangeAppMetric metric)
{
    if (metric == metric_) return;
    metric_ = metric;
    emit metricChanged();
}

void TimelineRangeModel::setHighlightedApp(std::optional<std::string> name)
{
    if (name == highlightedApp_) return;
    highlightedApp_ = std::move(name);
    emit highlightedAppChanged();
}

TimelineRangeModel::Range TimelineRangeModel::effectiveRange(const TimelineModel& timeline) const
{
    if (selection_) return *selection_;
    return {timeline.windowStart(), timeline.windowEnd()};
}

void TimelineRangeModel::refresh(const TimelineModel& timeline)
{
    TimelineRecorder* recorder = timeline.historyRecorder();
    if (!recorder) return;
    const int64_t request = ++request_;
    const Range range = effectiveRange(timeline);
    const RangeAppMetric metric = metric_;
    const std::optional<std::string> app = highlightedApp_;
    const Date windowStart = timeline.windowStart();
    const Date windowEnd = timeline.windowEnd();
    const int buckets = bucketCount(timeline.zoom());
    const int processors = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    if (!isLoading_) {
        isLoading_ = true;
        emit loadingChanged();
    }
    recorder->query(
        [=](TimelineStore& store) {
            Answer answer;
            answer.topApps = RangeApp::totals(store.offenderSnapshots(), range.lower, range.upper, metric, topAppLimit);
            answer.peaks = TimelinePeaks(store.samples(), range.lower, range.upper);
            if (app)
                answer.appSeries =
                    RangeApp::series(*app, windowStart, windowEnd, store.offenderSnapshots(), buckets, processors);
            return answer;
        },
        this, [this, request](Answer answer) { apply(std::move(answer), request); });
}

void TimelineRangeModel::apply(Answer answer, int64_t request)
{
    if (request != request_) return;
    const bool changed = answer.topApps != topApps_ || answer.peaks != peaks_ || answer.appSeries != appSeries_;
    topApps_ = std::move(answer.topApps);
    peaks_ = answer.peaks;
    appSeries_ = std::move(answer.appSeries);
    if (changed) emit resultsChanged();
    if (isLoading_) {
        isLoading_ = false;
        emit loadingChanged();
    }
}

Date TimelineRangeModel::date(double x, double width, const TimelineModel& timeline)
{
    double fraction = x / width;
    if (std::isnan(fraction)) fraction = 0;
    return timeline.windowStart() + std::clamp(fraction, 0.0, 1.0) * seconds(timeline.zoom());
}

void TimelineRangeModel::setSelection(double startX, double endX, double width, const TimelineModel& timeline)
{
    if (!(width > 0)) return;
    const Date a = date(startX, width, timeline);
    const Date b = date(endX, width, timeline);
    // Half a percent of the window, counted so that an hour gives exactly 18 s.
    if (std::abs(a - b) < seconds(timeline.zoom()) * 5 / 1000) return;
    setSelection(Range{std::min(a, b), std::max(a, b)});
}

}  // namespace zentrol
