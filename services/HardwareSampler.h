#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "core/common/Date.h"
#include "core/system/BatteryDetails.h"
#include "core/system/CPUDetail.h"
#include "core/system/PowerStatus.h"
#include "core/system/SensorSnapshot.h"
#include "core/system/SwapUsage.h"
#include "core/system/VolumeInfo.h"
#include "services/SamplerDemandBoard.h"
#include "services/SensorReader.h"
#include "zentrol/platform/SystemReader.h"

namespace zentrol {

// One reading of the hardware sampler; what was not wanted, not due or not
// available is absent.
struct HardwareSnapshot {
    std::optional<SensorSnapshot> sensors;
    std::optional<CPUDetail> cpuDetail;
    std::optional<SwapUsage> swap;
    std::optional<std::vector<VolumeInfo>> volumes;
    bool volumesComplete = false;  // every visible volume, not the startup volume alone
    std::optional<BatteryDetails> battery;

    friend bool operator==(const HardwareSnapshot&, const HardwareSnapshot&) = default;
};

// The readings too costly or too slow-moving to take in full on every tick:
// sensors, per-core CPU with topology, load and boot time, swap, volumes and
// battery details, each only while demanded (swap always). Owned by the
// sampling engine and called once per pass, never concurrently.
class HardwareSampler {
public:
    static constexpr double volumePeriodSeconds = 30;

    explicit HardwareSampler(SystemReader& reader) : reader_(reader) {}
    // Sensors from a reader of the sampler's own rather than the system reader's.
    HardwareSampler(SystemReader& reader, std::unique_ptr<SensorReader> sensors)
        : reader_(reader), sensorReader_(std::move(sensors))
    {
    }

    HardwareSnapshot sample(Date now, SamplerDemand demand, const std::optional<PowerStatus>& power);

private:
    SystemReader& reader_;
    std::unique_ptr<SensorReader> sensorReader_;
    std::optional<std::vector<HostCPUTicks>> previousCoreTicks_;
    std::optional<CoreTopology> topology_;
    std::optional<std::optional<Date>> bootTime_;  // read once, an unavailable one included
    std::optional<Date> lastVolumeRead_;
    bool lastVolumesComplete_ = false;
};

}  // namespace zentrol
