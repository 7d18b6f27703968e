#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "core/common/Date.h"
#include "core/history/OffenderAccumulator.h"
#include "core/network/NetworkContributors.h"
#include "services/ProcessNetworkSampler.h"

namespace zentrol {

// Per-process network rates as the monitor publishes them. Used from one
// thread (the monitor's); the sampler's reads may run on another.
class ProcessNetworkStore {
public:
    enum class Availability { unknown, available, unavailable };

    explicit ProcessNetworkStore(std::unique_ptr<ProcessNetworkSampler> sampler);

    Availability availability() const { return availability_; }
    const PidMap<Throughput>& rates() const { return rates_; }
    const std::vector<NetworkAppUsage>& apps() const { return apps_; }
    // The date of the reading whose rates are published; none until one is,
    // and again while reading resumes after a pause, until two readings
    // taken since give rates over one tick.
    std::optional<Date> lastReading() const { return lastReading_; }
    ProcessNetworkSampler& sampler() { return *sampler_; }

    // A pid's rates, or for an app group's (negative) id the group's summed rates.
    std::optional<Throughput> rates(int32_t id) const;
    // What a view shows for a pid or group: none while the rates are not
    // known (no reading published, or the pid's counters had nothing to be
    // compared with), otherwise its rates, zero when it moved nothing.
    std::optional<Throughput> shownRates(int32_t id) const;
    // Every full tick while a view on screen shows the figures (`shown`);
    // otherwise only while history is recorded, at most once per 55 s since
    // the last attempt.
    bool isDue(bool shown, bool recording, Date now) const;
    // A view that shows per-process network figures says so while it is on
    // screen; readings are taken every tick only while one does.
    void setShown(const void* viewer, bool shown);
    bool isShown() const { return !viewers_.empty(); }
    // Readings are taken every tick only while the app is in front, too.
    void setForeground(bool foreground);
    void recordAttempt(Date now) { lastAttempt_ = now; }

    // The tick's outcome, before the snapshot is applied.
    void receive(const std::optional<ProcessNetworkSampler::Outcome>& outcome);
    // Publishes the received reading and fills the offenders' network rates.
    // The offenders are added for the `tickSeconds` since the last sample;
    // a reading that covers far more than that (readings were apart while
    // no view showed them) is weighted to carry its whole span.
    std::vector<OffenderInput> apply(const std::vector<ProcessRow>& rows, std::vector<OffenderInput> offenders,
                                     std::optional<double> tickSeconds = std::nullopt);

    // Called after an operation changed a published value (and only then).
    std::function<void()> onChange;

private:
    template <class T>
    void publish(T& field, T value);
    bool wanted() const { return foreground_ && !viewers_.empty(); }
    // Views start showing the figures: what was published is from before a
    // pause unless the last two full ticks took readings, so then nothing
    // is, until two readings give rates over one tick again.
    void resume();

    Availability availability_ = Availability::unknown;
    PidMap<Throughput> rates_;
    std::vector<NetworkAppUsage> apps_;
    std::optional<Date> lastReading_;
    std::vector<int32_t> unmeasured_;
    std::optional<Date> previousReading_;  // the last applied, shown or not
    // Readings of the last full ticks in a row, up to two: rates are
    // published only from the second of two.
    int consecutiveReadings_ = 0;
    bool foreground_ = true;
    std::unique_ptr<ProcessNetworkSampler> sampler_;
    std::optional<ProcessNetworkReading> pending_;
    std::optional<Date> lastAttempt_;
    std::set<const void*> viewers_;
    bool changed_ = false;
};

}  // namespace zentrol
