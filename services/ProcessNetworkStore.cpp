#include "services/ProcessNetworkStore.h"

#include <algorithm>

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

bool ProcessNetworkStore::isDue(bool shown, bool recording, Date now) const
{
    if (shown) return true;
    if (!recording) return false;
    return NetworkSamplingPolicy::shouldSample(false, lastAttempt_, now);
}

void ProcessNetworkStore::setShown(const void* viewer, bool shown)
{
    if (shown) viewers_.insert(viewer);
    else viewers_.erase(viewer);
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
    if (!pending_) return offenders;
    const ProcessNetworkReading reading = std::move(*pending_);
    pending_.reset();
    if (!reading.rates) return offenders;
    // The rates are averages since the previous reading: the offenders'
    // tick carries all of that span when it is much longer than the tick.
    double weight = 1;
    if (lastReading_ && tickSeconds && *tickSeconds > 0) {
        const double span = reading.date.timeIntervalSince(*lastReading_);
        if (span >= 2 * *tickSeconds) weight = std::min(span, 120.0) / *tickSeconds;
    }

    changed_ = false;
    publish(rates_, *reading.rates);
    publish(apps_, NetworkContributors::apps(rows, rates_, reading.names));
    publish(lastReading_, std::optional<Date>(reading.date));
    if (changed_ && onChange) onChange();

    const auto byName = NetworkContributors::sumByName(apps_);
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
