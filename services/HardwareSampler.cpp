#include "services/HardwareSampler.h"

#include <unistd.h>

#include "core/system/VolumeList.h"

namespace zentrol {

HardwareSnapshot HardwareSampler::sample(Date now, SamplerDemand demand, const std::optional<PowerStatus>& power)
{
    HardwareSnapshot snapshot;
    if (demand.contains(SamplerDemand::sensors())) snapshot.sensors = sensorReader_ ? sensorReader_->read() : reader_.sensors();

    if (demand.contains(SamplerDemand::cpuDetail())) {
        const auto ticks = reader_.perCoreTicks();
        CPUDetail detail;
        if (ticks) detail.perCore = PerCoreUsage::usage(previousCoreTicks_, *ticks);
        previousCoreTicks_ = ticks;
        if (!topology_) {
            const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
            const int64_t count = ticks ? static_cast<int64_t>(ticks->size()) : (online > 0 ? online : 0);
            topology_ = reader_.coreTopology(count);
        }
        detail.topology = *topology_;
        detail.load = reader_.loadAverage();
        if (!bootTime_) bootTime_ = reader_.bootTime();
        detail.bootTime = *bootTime_;
        snapshot.cpuDetail = std::move(detail);
    } else {
        // The first per-core reading after a pause has nothing to compare with.
        previousCoreTicks_.reset();
    }

    snapshot.swap = reader_.swap();

    const bool wantsAll = demand.contains(SamplerDemand::allVolumes());
    const bool due = !lastVolumeRead_ || now.timeIntervalSince(*lastVolumeRead_) >= volumePeriodSeconds ||
                     now.timeIntervalSince(*lastVolumeRead_) < 0 || (wantsAll && !lastVolumesComplete_);
    if (due) {
        snapshot.volumes = wantsAll ? VolumeList::listed(reader_.volumes(true), false) : reader_.volumes(false);
        snapshot.volumesComplete = wantsAll;
        lastVolumeRead_ = now;
        lastVolumesComplete_ = wantsAll;
    }

    if (demand.contains(SamplerDemand::battery()) && power) snapshot.battery = reader_.batteryDetails(power->isCharging);
    return snapshot;
}

}  // namespace zentrol
