#pragma once

#include <optional>
#include <vector>

#include "core/common/Date.h"
#include "core/status/MenuBarLayoutMode.h"
#include "core/common/StatusLevel.h"
#include "core/system/ThermalLevel.h"

namespace zentrol {

// The colour of the badge on the dashboard's tessel.
struct DashboardBadge {
    static constexpr double recentAlertWindow = 600;

    // The worst level, raised to at least elevated for ten minutes after an
    // alert; an alert dated in the future raises nothing.
    static StatusLevel level(const std::vector<StatusLevel>& levels, std::optional<Date> lastAlert, Date now);
};

// What the dashboard item draws; the two percentages only in the compact layout.
struct DashboardItemState {
    StatusLevel badge = StatusLevel::normal;
    ThermalLevel thermal = ThermalLevel::nominal;
    MenuBarLayoutMode layout = MenuBarLayoutMode::compact;
    std::optional<int> cpuPercent;
    std::optional<int> memoryPercent;

    DashboardItemState() = default;
    DashboardItemState(StatusLevel badge, ThermalLevel thermal, MenuBarLayoutMode layout, std::optional<int> cpuPercent,
                       std::optional<int> memoryPercent);

    friend bool operator==(const DashboardItemState&, const DashboardItemState&) = default;
};

}  // namespace zentrol
