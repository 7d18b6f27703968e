#include "core/status/DashboardItemState.h"

#include <algorithm>

namespace zentrol {

StatusLevel DashboardBadge::level(const std::vector<StatusLevel>& levels, std::optional<Date> lastAlert, Date now)
{
    StatusLevel worst = StatusLevel::normal;
    for (StatusLevel l : levels) worst = std::max(worst, l);
    if (lastAlert && *lastAlert <= now && now - *lastAlert < recentAlertWindow)
        worst = std::max(worst, StatusLevel::elevated);
    return worst;
}

DashboardItemState::DashboardItemState(StatusLevel badge, ThermalLevel thermal, MenuBarLayoutMode layout,
                                       std::optional<int> cpuPercent, std::optional<int> memoryPercent)
    : badge(badge), thermal(thermal), layout(layout)
{
    if (layout == MenuBarLayoutMode::compact) {
        this->cpuPercent = cpuPercent;
        this->memoryPercent = memoryPercent;
    }
}

}  // namespace zentrol
