#include "services/IntentSnapshot.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "core/cli/CLIReports.h"
#include "core/status/HealthTopApps.h"
#include "core/health/HealthPhrasing.h"

namespace zentrol {

MonitorSnapshot freshIntentSnapshot(std::stop_token stop)
{
    const auto engine = SamplingEngine::forOneSnapshot();
    return freshIntentSnapshot(*engine, std::move(stop));
}

MonitorSnapshot freshIntentSnapshot(SamplingEngine& engine, std::stop_token stop)
{
    // The first pass gives the calculators their baseline. Only its volumes
    // are kept: the rest is let go before the second pass, which then reuses
    // its memory instead of touching new pages.
    std::optional<std::vector<VolumeInfo>> firstVolumes;
    bool firstVolumesComplete = false;
    {
        MonitorSnapshot first = engine.sample(HostReadings::all(), true);
        firstVolumes = std::move(first.system.hardware.volumes);
        firstVolumesComplete = first.system.hardware.volumesComplete;
    }
    std::mutex mutex;
    std::condition_variable_any wake;
    std::unique_lock lock(mutex);
    wake.wait_for(lock, stop, std::chrono::seconds(1), [] { return false; });
    MonitorSnapshot second = engine.sample(HostReadings::all(), true);
    // Volumes are read only every so often, so the second pass may have
    // none; the first pass's are a second old, and the diagnosis needs them.
    if (!second.system.hardware.volumes) {
        second.system.hardware.volumes = std::move(firstVolumes);
        second.system.hardware.volumesComplete = firstVolumesComplete;
    }
    return second;
}

HealthSnapshot healthSnapshot(const MonitorSnapshot& snapshot)
{
    auto candidates = CLIReports::topCandidates(snapshot.rows);
    std::vector<ProcessRow> apps;
    apps.reserve(candidates.size());
    for (auto& candidate : candidates) apps.push_back(std::move(candidate.row));
    const SystemSnapshot& system = snapshot.system;

    HealthSnapshot health;
    health.date = snapshot.date;
    if (system.cpu) health.cpu = system.cpu->total();
    health.thermal = system.thermal;
    health.pressure = system.pressure;
    if (system.memory) health.memoryUsed = system.memory->usedFraction();
    if (system.hardware.swap) health.swapUsedBytes = system.hardware.swap->usedBytes;
    if (system.disk) {
        health.diskRead = system.disk->inPerSec;
        health.diskWrite = system.disk->outPerSec;
    }
    health.power = system.power;
    if (system.hardware.volumes)
        for (const VolumeInfo& volume : *system.hardware.volumes)
            if (volume.isRoot) {
                health.startupVolume = volume;
                break;
            }
    setTopApps(health, apps);
    return health;
}

HealthDiagnosis healthDiagnosis(const MonitorSnapshot& snapshot) { return HealthPhrasing::diagnose(healthSnapshot(snapshot)); }

}  // namespace zentrol
