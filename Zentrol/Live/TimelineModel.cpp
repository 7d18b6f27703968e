#include "Zentrol/Live/TimelineModel.h"

#include <cmath>

#include "Zentrol/Live/StoredDataNotices.h"
#include "Zentrol/Live/TimelineRecorder.h"
#include "core/common/ZentrolPaths.h"
#include "zentrol/platform/SettingsStore.h"

namespace zentrol {

TimelineModel::TimelineModel(SettingsStore& settings, std::unique_ptr<TimelineRecording> recorder, QObject* parent)
    : TimelineModel(settings, std::move(recorder), SystemClock::shared(), parent)
{
}

TimelineModel::TimelineModel(SettingsStore& settings, std::unique_ptr<TimelineRecording> recorder, const Clock& clock,
                             QObject* parent)
    : QObject(parent), settings_(settings), clock_(clock), recorder_(std::move(recorder))
{
    history_ = dynamic_cast<TimelineRecorder*>(recorder_.get());
    enabled_ = settings_.exactBool(enabledKey).value_or(true);
    retention_ = storedRetention(settings_);
    windowEnd_ = clock_.now();
    // The file is read first on the recorder's queue; what could not be read
    // is said as soon as it is known, whether or not a view asks.
    if (history_) {
        history_->query([](TimelineStore& store) { return store.damage(); }, this,
                        [this](std::optional<std::string> damage) { noteDamage(damage); });
        // A write that fails is said once, and again only after one worked.
        history_->watchSaving(this, [this](std::optional<std::string> failure) {
            const QString subject = QString::fromLatin1(notSavedSubject);
            if (failure) {
                notSaved_ = QString::fromStdString(*failure);
                StoredDataNotices::shared().post(subject, *notSaved_);
            } else {
                notSaved_.reset();
                StoredDataNotices::shared().withdraw(subject);
            }
            emit summaryChanged();
        });
    }
}

TimelineModel::~TimelineModel() = default;

void TimelineModel::noteDamage(const std::optional<std::string>& sentence)
{
    if (!sentence) return;
    const QString text = QString::fromStdString(*sentence);
    if (damage_ == text) return;
    damage_ = text;
    StoredDataNotices::shared().post(QStringLiteral("timeline.zntl"), text);
    emit summaryChanged();
}

TimelineRetention TimelineModel::storedRetention(const SettingsStore& settings)
{
    if (auto days = settings.exactInteger(retentionKey))
        if (auto retention = timelineRetentionFromRaw(*days)) return *retention;
    return TimelineRetention::week;
}

TimelinePolicy TimelineModel::policy(TimelineRetention retention) { return TimelinePolicy::standard(retention); }

std::unique_ptr<TimelineRecorder> TimelineModel::makeRecorder(SettingsStore& settings)
{
    std::optional<std::string> path;
    if (!ZentrolPaths::applicationSupport().empty()) path = ZentrolPaths::timelineFile();
    return std::make_unique<TimelineRecorder>(path, policy(storedRetention(settings)));
}

void TimelineModel::setEnabled(bool enabled)
{
    if (enabled == enabled_) return;
    enabled_ = enabled;
    (void)settings_.setBool(enabledKey, enabled);
    emit enabledChanged();
}

void TimelineModel::setRetention(TimelineRetention retention)
{
    if (retention == retention_) return;
    retention_ = retention;
    (void)settings_.setInteger(retentionKey, days(retention));
    if (history_) history_->setRetention(retention);
    emit retentionChanged();
}

void TimelineModel::setZoom(TimelineZoom zoom)
{
    if (zoom == zoom_) return;
    zoom_ = zoom;
    emit zoomChanged();
}

void TimelineModel::reloadSeries()
{
    reload();
    emit seriesReloadRequested();
}

void TimelineModel::reload()
{
    if (!history_) return;
    const Date now = clock_.now();
    history_->summary(zoom_, now, this, [this, now](TimelineRecorder::Summary summary) {
        noteDamage(summary.damage);
        applySummary(std::move(summary.series), summary.earliest, summary.bytes, std::move(summary.slowMoments), now);
    });
}

void TimelineModel::refreshFile()
{
    if (!history_) return;
    history_->query([](TimelineStore& store) { return std::make_pair(store.fileBytes(), store.earliest()); }, this,
                    [this](std::pair<int64_t, std::optional<Date>> file) {
                        if (file.first == fileBytes_ && file.second == earliest_) return;
                        fileBytes_ = file.first;
                        earliest_ = file.second;
                        emit summaryChanged();
                    });
}

void TimelineModel::applySummary(std::vector<TimelineSample> series, std::optional<Date> earliest, int64_t bytes,
                                 std::vector<SlowMoment> slowMoments, Date now)
{
    const bool changed = now != windowEnd_ || series != series_ || earliest != earliest_ || bytes != fileBytes_
        || slowMoments != slowMoments_;
    windowEnd_ = now;
    series_ = std::move(series);
    earliest_ = earliest;
    fileBytes_ = bytes;
    slowMoments_ = std::move(slowMoments);
    if (changed) emit summaryChanged();
}

std::optional<double> TimelineModel::replayFraction() const
{
    if (!replayDate_) return std::nullopt;
    return (*replayDate_ - windowStart()) / seconds(zoom_);
}

void TimelineModel::setReplayDate(std::optional<Date> date)
{
    if (!date) {
        goLive();
        return;
    }
    const bool changed = date != replayDate_;
    replayDate_ = date;
    if (changed) emit replayDateChanged();
    if (!history_) return;
    const int64_t request = ++momentRequest_;
    history_->moment(*date, this, [this, request](TimelineMoment moment) { applyMoment(std::move(moment), request); });
}

void TimelineModel::applyMoment(TimelineMoment moment, int64_t request)
{
    if (request != momentRequest_) return;
    if (replayMoment_ == moment) return;
    replayMoment_ = std::move(moment);
    emit replayMomentChanged();
}

void TimelineModel::goLive()
{
    ++momentRequest_;
    if (replayDate_) {
        replayDate_.reset();
        emit replayDateChanged();
    }
    if (replayMoment_) {
        replayMoment_.reset();
        emit replayMomentChanged();
    }
}

void TimelineModel::scrub(double fraction)
{
    double x = std::isnan(fraction) ? 0 : std::clamp(fraction, 0.0, 1.0);
    if (x > 0.995) {
        goLive();
        return;
    }
    setReplayDate(windowEnd_ + -((1 - x) * seconds(zoom_)));
}

void TimelineModel::jumpTo(Date date)
{
    const double age = clock_.now() - date;
    if (age > seconds(zoom_)) {
        for (TimelineZoom zoom : EnumCases<TimelineZoom>::all) {
            if (seconds(zoom) >= age) {
                setZoom(zoom);
                reload();
                break;
            }
        }
    }
    setReplayDate(date);
}

void TimelineModel::eraseHistory()
{
    goLive();
    if (!history_) return;
    history_->erase(this, [this] {
        const bool changed = !series_.empty() || !slowMoments_.empty() || earliest_ || fileBytes_ != 0;
        series_.clear();
        slowMoments_.clear();
        earliest_.reset();
        fileBytes_ = 0;
        if (changed) emit summaryChanged();
    });
}

std::vector<double> bucketedSeries(const TimelineModel& timeline,
                                   const std::function<double(const TimelineSample&)>& value)
{
    const int count = bucketCount(timeline.zoom());
    const double width = seconds(timeline.zoom()) / count;
    std::vector<double> values(static_cast<size_t>(count), 0.0);
    const Date start = timeline.windowStart();
    for (const TimelineSample& s : timeline.series()) {
        const double position = (s.date - start) / width;
        if (!(position > -1)) continue;
        const auto index = static_cast<long>(std::trunc(position));
        if (index < 0 || index >= count) continue;
        values[static_cast<size_t>(index)] = value(s);
    }
    return values;
}

}  // namespace zentrol
