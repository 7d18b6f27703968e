#include "services/ProcessNetworkStore.h"

#include <algorithm>
#include <utility>

#include "core/history/TimelineCodec.h"

namespace zentrol {

ProcessNetworkStore::ProcessNetworkStore(std::unique_ptr<ProcessNetworkSampler> sampler) : sampler_(std::move(sampler)) {}

template <class T>
void ProcessNetworkStore::publish(T& field, T value)
{
    if (field == value) return;
    field = std::move(value);
    changed_ = true;
}

std::optional<Throughput> ProcessNetworkStore::rates(int32_t id) const
{
    if (id >= 0)
        if (const auto it = rates_.find(id); it != rates_.end()) return it->second;
    for (const auto& app : apps_)
        if (app.id == id) return Throughput{app.inPerSec, app.outPerSec};
    return std::nullopt;
}

std::optional<Throughput> ProcessNetworkStore::shownRates(int32_t id) const
{
    if (availability_ != Availability::available || !lastReading_) return std::nullopt;
    if (id >= 0 && std::binary_search(unmeasured_.begin(), unmeasured_.end(), id)) return std::nullopt;
    return rates(id).value_or(Throughput::zero());
}

bool ProcessNetworkStore::isDue(bool shown, bool recording, Date now) const
{
    if (shown) return true;
    if (!recording) return false;
    return NetworkSamplingPolicy::shouldSample(false, lastAttempt_, now);
}

void ProcessNetworkStore::setShown(const void* viewer, bool shown)
{
    const bool was = wanted();
    if (shown) viewers_.insert(viewer);
    else viewers_.erase(viewer);
    if (!was && wanted()) resume();
}

void ProcessNetworkStore::setForeground(bool foreground)
{
    const bool was = wanted();
    // Once nothing is on screen the ticks slow down or stop, so the next
    // reading is not a tick after the last one, whatever read in between.
    if (foreground_ && !foreground) consecutiveReadings_ = 0;
    foreground_ = foreground;
    if (!was && wanted()) resume();
}

void ProcessNetworkStore::resume()
{
    if (consecutiveReadings_ >= 2) return;
    changed_ = false;
    publish(lastReading_, std::optional<Date>());
    publish(rates_, {});
    publish(apps_, {});
    publish(unmeasured_, {});
    if (changed_ && onChange) onChange();
}

void ProcessNetworkStore::receive(const std::optional<ProcessNetworkSampler::Outcome>& outcome)
{
    changed_ = false;
    pending_.reset();
    if (outcome) {
        if (const auto* reading = std::get_if<ProcessNetworkReading>(&*outcome)) {
            publish(availability_, Availability::available);
            pending_ = *reading;
        } else {
            publish(availability_, Availability::unavailable);
            publish(rates_, {});
            publish(apps_, {});
        }
    }
    if (changed_ && onChange) onChange();
}

std::vector<OffenderInput> ProcessNetworkStore::apply(const std::vector<ProcessRow>& rows,
                                                      std::vector<OffenderInput> offenders,
                                                      std::optional<double> tickSeconds)
{
    // A full tick without a reading (views hidden, the app in the back, a
    // failed read) breaks the run.
    if (!pending_) {
        consecutiveReadings_ = 0;
        return offenders;
    }
    const ProcessNetworkReading reading = std::move(*pending_);
    pending_.reset();
    // The rates of a reading are averages since the one before: they are
    // the current ones only when that one was taken a tick before, so the
    // first reading after a pause is only the baseline of the next.
    // Readings taken while nothing is on screen (for the history, the tray's
    // items) are as far apart as the slow ticks then: they start no run.
    consecutiveReadings_ = foreground_ ? std::min(consecutiveReadings_ + 1, 2) : 0;
    const std::optional<Date> previous = std::exchange(previousReading_, reading.date);
    if (!reading.rates) return offenders;
    const double span = previous ? reading.date.timeIntervalSince(*previous) : 0;
    const bool longSpan = tickSeconds && *tickSeconds > 0 && span >= 2 * *tickSeconds;
    if (longSpan) consecutiveReadings_ = std::min(consecutiveReadings_, 1);
    // The offenders' tick carries all of that span when it is much longer
    // than the tick.
    const double weight = longSpan ? std::min(span, 120.0) / *tickSeconds : 1;

    auto apps = NetworkContributors::apps(rows, *reading.rates, reading.names);
    const auto byName = NetworkContributors::sumByName(apps);
    if (consecutiveReadings_ >= 2) {
        changed_ = false;
        publish(rates_, *reading.rates);
        publish(apps_, std::move(apps));
        publish(unmeasured_, reading.unmeasured);
        publish(lastReading_, std::optional<Date>(reading.date));
        if (changed_ && onChange) onChange();
    }
    for (auto& input : offenders) {
        auto it = byName.find(TimelineCodec::clippedName(input.name));
        if (it == byName.end()) it = byName.find(input.name);
        const Throughput rate = it == byName.end() ? Throughput{} : it->second;
        input.networkInRate = rate.inPerSec * weight;
        input.networkOutRate = rate.outPerSec * weight;
    }
    return offenders;
}

}  // namespace zentrol
