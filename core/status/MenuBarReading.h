#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/common/StatusLevel.h"
#include "core/process/ThroughputCalculator.h"
#include "core/status/MenuBarCoreBars.h"
#include "core/status/MenuBarItemStyle.h"
#include "core/status/MenuBarLayoutMode.h"
#include "core/status/MenuBarMetric.h"
#include "core/status/MenuBarStackText.h"
#include "core/system/CPUDetail.h"
#include "core/system/DisplayUnits.h"
#include "core/system/HistoryPoints.h"
#include "core/system/HostCPUUsage.h"
#include "core/system/MemoryPressure.h"
#include "core/system/MemorySnapshot.h"
#include "core/system/PowerStatus.h"
#include "core/system/ThermalLevel.h"
#include "core/system/VolumeInfo.h"

namespace zentrol {

// What the menu bar reads of the live monitor, copied out so the readings
// are plain functions of it.
struct MenuBarSources {
    std::optional<HostCPUUsage> cpu;
    std::optional<MemorySnapshot> memory;
    MemoryPressure pressure = MemoryPressure::normal;
    std::optional<Throughput> network;  // in, out
    std::optional<Throughput> disk;     // read (in), write (out)
    std::optional<double> gpu;          // 0–1
    ThermalLevel thermal = ThermalLevel::nominal;
    std::optional<PowerStatus> power;
    std::vector<SystemHistoryPoint> history;  // oldest first, one per chart point
    std::optional<CPUDetail> cpuDetail;
    std::optional<VolumeInfo> startupVolume;
    NetworkUnit networkUnit = NetworkUnit::bytes;
};

// The data of the richer item styles; each metric fills only what it has.
struct MenuBarExtras {
    std::optional<std::pair<std::string, std::string>> lines;
    std::optional<double> ringFraction;
    std::optional<std::string> ringText;
    std::optional<MenuBarBatteryGlyph> battery;
    std::vector<MenuBarCoreBars::Bar> cores;

    static MenuBarExtras make(MenuBarMetric metric, const MenuBarSources& sources);
    // Decimal units for the free space beside the disk ring: "1000M", "250G", "1.5T".
    static std::string freeSpaceText(uint64_t bytes);

    friend bool operator==(const MenuBarExtras&, const MenuBarExtras&) = default;
};

// Everything one metric item shows.
struct MenuBarReading {
    std::string text;
    std::vector<double> history;
    std::optional<std::vector<double>> secondary;
    std::optional<double> maxValue;
    double floor = 0;
    StatusLevel level = StatusLevel::normal;
    MenuBarExtras extras;

    // Missing readings become placeholders, never errors.
    static MenuBarReading make(MenuBarMetric metric, const MenuBarSources& sources);

    friend bool operator==(const MenuBarReading&, const MenuBarReading&) = default;
};

// cpu, memory, disk, network, gpu, thermal, battery.
std::vector<StatusLevel> menuBarLevels(const MenuBarSources& sources);
// The level of one metric's current value (normal when missing).
StatusLevel menuBarLevel(MenuBarMetric metric, const MenuBarSources& sources);

// The colour set the status colours come from.
enum class MenuBarPalette { standard, colorBlind, monochrome };
constexpr std::string_view rawValue(MenuBarPalette p)
{
    switch (p) {
    case MenuBarPalette::standard: return "standard";
    case MenuBarPalette::colorBlind: return "colorBlind";
    case MenuBarPalette::monochrome: return "monochrome";
    }
    return "standard";
}
template <>
struct EnumCases<MenuBarPalette> {
    static constexpr std::array all{MenuBarPalette::standard, MenuBarPalette::colorBlind, MenuBarPalette::monochrome};
};

// How every menu-bar image is drawn.
struct MenuBarDrawOptions {
    MenuBarSize size = MenuBarSize::regular;
    bool bold = false;
    NumberFontChoice font = NumberFontChoice::system;

    // "regular|false|system"
    std::string cacheKey() const;
    static MenuBarDrawOptions fromSettings(const SettingStringLookup& stringValue, const SettingBoolLookup& boolValue);

    friend bool operator==(const MenuBarDrawOptions&, const MenuBarDrawOptions&) = default;
};

// A text that changes whenever the item's image would: an equal key means
// the drawn image still holds.
std::string menuBarRenderKey(MenuBarItemStyle style, MenuBarPalette palette, MenuBarMetric metric,
                             const MenuBarDrawOptions& options, const MenuBarReading& reading);

// An sRGB colour, 0–1 per channel.
struct MenuBarRGB {
    double r = 0, g = 0, b = 0;
    friend bool operator==(const MenuBarRGB&, const MenuBarRGB&) = default;
};
// The tint of a level: none for normal and for the monochrome palette.
std::optional<MenuBarRGB> menuBarLevelColor(StatusLevel level, MenuBarPalette palette);

// The settings-pane side of the layout choice.
struct MenuBarLayoutChoice {
    // The stored layout when it is exactly one of the three raw values, else inferred.
    static MenuBarLayoutMode current(const SettingBoolLookup& boolValue, const SettingStringLookup& stringValue);
    // What choosing a layout stores: first true under each of `turnOn`
    // (the detailed layout turns on CPU and memory when no metric item is
    // on), then the layout's raw value.
    struct Writes {
        std::vector<std::string> turnOn;
        std::string layout;
    };
    static Writes writes(MenuBarLayoutMode layout, const SettingBoolLookup& boolValue,
                         const SettingStringLookup& stringValue);
    // Item size and bold numbers mean nothing for the icon alone.
    static bool sizeSectionEnabled(const SettingBoolLookup& boolValue, const SettingStringLookup& stringValue);
    // What settling a stored layout at start-up writes: nothing when one is
    // chosen or the inference gives compact.
    static std::optional<std::string> settledLayout(const SettingBoolLookup& boolValue,
                                                    const SettingStringLookup& stringValue);
};

}  // namespace zentrol
