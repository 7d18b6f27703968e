#include "Zentrol/MenuBar/MenuBarReadings.h"

#include "Zentrol/Live/ChartLengthSettings.h"
#include "Zentrol/Live/ProcessMonitor.h"
#include "Zentrol/Live/HardwareStore.h"
#include "core/status/ChartHistory.h"
#include "zentrol/platform/SettingsStore.h"

namespace zentrol {

namespace {

constexpr std::string_view paletteKey = "zentrol.appearance.palette";

}  // namespace

int64_t MenuBarMonitorReadings::chartCapacity(const ProcessMonitor& monitor)
{
    return ChartLengthSettings::capacity(monitor);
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

    s.history = ChartLengthSettings::series(monitor);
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
