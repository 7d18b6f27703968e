#include "Zentrol/MenuBar/MenuBarReadings.h"

#include "Zentrol/Live/ChartHistoryStore.h"
#include "Zentrol/Live/ProcessMonitor.h"
#include "Zentrol/Live/HardwareStore.h"
#include "core/status/ChartHistory.h"
#include "zentrol/platform/SettingsStore.h"

namespace zentrol {

namespace {

constexpr std::string_view chartLengthKey = "zentrol.appearance.chartLength";
constexpr std::string_view paletteKey = "zentrol.appearance.palette";

ChartLength chartLength(const ProcessMonitor& monitor)
{
    const auto stored = monitor.settings().exactInteger(chartLengthKey);
    if (!stored) return ChartLength::twoMinutes;
    return chartLengthFromRaw(*stored).value_or(ChartLength::twoMinutes);
}

}  // namespace

int64_t MenuBarMonitorReadings::chartCapacity(const ProcessMonitor& monitor)
{
    return pointCount(chartLength(monitor), rawValue(monitor.interval()));
}

MenuBarPalette MenuBarMonitorReadings::palette(const ProcessMonitor& monitor)
{
    const auto stored = monitor.settings().stringValue(paletteKey);
    if (stored)
        for (MenuBarPalette p : EnumCases<MenuBarPalette>::all)
            if (rawValue(p) == *stored) return p;
    return MenuBarPalette::standard;
}

MenuBarSources MenuBarMonitorReadings::sources(const ProcessMonitor& monitor)
{
    MenuBarSources s;
    s.cpu = monitor.systemCPU();
    s.memory = monitor.memory();
    s.pressure = monitor.pressure();
    s.network = monitor.network();
    s.disk = monitor.disk();
    s.gpu = monitor.gpu();
    s.thermal = monitor.thermal();
    s.power = monitor.power();
    s.cpuDetail = monitor.hardware().cpuDetail();
    s.startupVolume = monitor.hardware().startupVolume();
    s.networkUnit = DisplayUnits::current().network;

    const ChartLength length = chartLength(monitor);
    std::vector<SystemHistoryPoint> live = monitor.systemHistory().elements();
    if (usesChartHistory(length) && !live.empty())
        s.history = ChartHistoryStore::shared().history().points(length, live, live.back().date);
    else
        s.history = std::move(live);
    return s;
}

MenuBarReading MenuBarMonitorReadings::reading(MenuBarMetric metric, const ProcessMonitor& monitor)
{
    return MenuBarReading::make(metric, sources(monitor));
}

std::vector<StatusLevel> MenuBarMonitorReadings::levels(const ProcessMonitor& monitor)
{
    return menuBarLevels(sources(monitor));
}

}  // namespace zentrol
