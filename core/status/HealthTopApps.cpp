#include "core/status/HealthTopApps.h"

#include "core/status/Contributors.h"

namespace zentrol {

void setTopApps(HealthSnapshot& health, const std::vector<ProcessRow>& apps)
{
    const auto top = [&](MenuBarMetric metric) -> std::optional<HealthApp> {
        const auto rows = Contributors::top(metric, apps, 1);
        if (rows.empty()) return std::nullopt;
        return HealthApp::fromRow(rows.front());
    };
    health.topCPU = top(MenuBarMetric::cpu);
    health.topMemory = top(MenuBarMetric::memory);
    health.topDisk = top(MenuBarMetric::disk);
    health.topEnergy = top(MenuBarMetric::battery);
}

}  // namespace zentrol
