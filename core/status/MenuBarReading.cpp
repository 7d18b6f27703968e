#include "core/status/MenuBarReading.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/common/Numeric.h"
#include "core/status/MenuBarVisibilityState.h"
#include "core/status/TileStatus.h"
#include "core/system/ZentrolFormat.h"

namespace zentrol {

namespace {

constexpr double networkFloor = 262'144;    // 256 KiB/s
constexpr double diskFloor = 1'048'576;     // 1 MiB/s

std::optional<double> cpuFraction(const MenuBarSources& s)
{
    if (!s.cpu) return std::nullopt;
    return std::min(s.cpu->user + s.cpu->system, 1.0);
}

std::optional<double> memoryFraction(const MenuBarSources& s)
{
    if (!s.memory) return std::nullopt;
    return s.memory->usedFraction();
}

StatusLevel thresholdLevel(std::optional<double> value, StatusThresholds t)
{
    if (!value || !std::isfinite(*value)) return StatusLevel::normal;
    if (*value >= t.critical) return StatusLevel::critical;
    if (*value >= t.elevated) return StatusLevel::elevated;
    return StatusLevel::normal;
}

std::optional<double> sum(const std::optional<Throughput>& t)
{
    if (!t) return std::nullopt;
    return t->inPerSec + t->outPerSec;
}

std::optional<double> in(const std::optional<Throughput>& t)
{
    return t ? std::optional(t->inPerSec) : std::nullopt;
}

std::optional<double> out(const std::optional<Throughput>& t)
{
    return t ? std::optional(t->outPerSec) : std::nullopt;
}

std::string batteryText(const std::optional<PowerStatus>& power)
{
    if (!power) return std::string(ZentrolFormat::placeholder);
    if (power->watts && std::isfinite(*power->watts)) return Numeric::fixed(*power->watts, 1) + "W";
    if (power->percent) return std::to_string(*power->percent) + "%";
    return std::string(ZentrolFormat::placeholder);
}

// Shortest text that reads back as the same double ("12.5", "0.0").
std::string shortest(double v)
{
    if (!std::isfinite(v)) return "0.0";
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    std::string text(buffer, result.ptr);
    if (text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

int64_t rounded(double v) { return Numeric::saturatingInt64(std::round(v)); }

}  // namespace

StatusLevel menuBarLevel(MenuBarMetric metric, const MenuBarSources& s)
{
    switch (metric) {
    case MenuBarMetric::cpu: return thresholdLevel(cpuFraction(s), StatusThresholds::standard(TileKind::cpu));
    case MenuBarMetric::memory: return TileStatus::memoryLevel(memoryFraction(s), s.pressure);
    case MenuBarMetric::network: return thresholdLevel(sum(s.network), StatusThresholds::standard(TileKind::network));
    case MenuBarMetric::disk: return thresholdLevel(sum(s.disk), StatusThresholds::standard(TileKind::disk));
    case MenuBarMetric::gpu: return thresholdLevel(s.gpu, StatusThresholds::standard(TileKind::gpu));
    case MenuBarMetric::battery: return TileStatus::batteryLevel(s.power);
    }
    return StatusLevel::normal;
}

std::vector<StatusLevel> menuBarLevels(const MenuBarSources& s)
{
    return {menuBarLevel(MenuBarMetric::cpu, s),     menuBarLevel(MenuBarMetric::memory, s),
            menuBarLevel(MenuBarMetric::disk, s),    menuBarLevel(MenuBarMetric::network, s),
            menuBarLevel(MenuBarMetric::gpu, s),     TileStatus::thermalLevel(s.thermal),
            menuBarLevel(MenuBarMetric::battery, s)};
}

MenuBarReading MenuBarReading::make(MenuBarMetric metric, const MenuBarSources& s)
{
    MenuBarReading r;
    const auto& points = s.history;
    switch (metric) {
    case MenuBarMetric::cpu:
        r.text = ZentrolFormat::optionalPercent(cpuFraction(s));
        for (const auto& p : points) r.history.push_back(std::min(p.cpuUser + p.cpuSystem, 1.0) * 100);
        r.maxValue = 100;
        break;
    case MenuBarMetric::memory:
        r.text = ZentrolFormat::optionalPercent(memoryFraction(s));
        for (const auto& p : points) r.history.push_back(p.memoryUsed * 100);
        r.maxValue = 100;
        break;
    case MenuBarMetric::network:
        r.text = "↓" + DisplayUnits::compactRateText(in(s.network), s.networkUnit) + " ↑" +
                 DisplayUnits::compactRateText(out(s.network), s.networkUnit);
        r.secondary.emplace();
        for (const auto& p : points) {
            r.history.push_back(p.networkIn);
            r.secondary->push_back(p.networkOut);
        }
        r.floor = networkFloor;
        break;
    case MenuBarMetric::disk:
        r.text = "R" + ZentrolFormat::compactByteRate(in(s.disk)) + " W" + ZentrolFormat::compactByteRate(out(s.disk));
        r.secondary.emplace();
        for (const auto& p : points) {
            r.history.push_back(p.diskRead);
            r.secondary->push_back(p.diskWrite);
        }
        r.floor = diskFloor;
        break;
    case MenuBarMetric::gpu:
        r.text = ZentrolFormat::optionalPercent(s.gpu);
        for (const auto& p : points) r.history.push_back(p.gpu.value_or(0) * 100);
        r.maxValue = 100;
        break;
    case MenuBarMetric::battery: r.text = batteryText(s.power); break;
    }
    r.level = menuBarLevel(metric, s);
    r.extras = MenuBarExtras::make(metric, s);
    return r;
}

MenuBarExtras MenuBarExtras::make(MenuBarMetric metric, const MenuBarSources& s)
{
    MenuBarExtras e;
    switch (metric) {
    case MenuBarMetric::cpu:
        if (s.cpuDetail && s.cpuDetail->perCore && !s.cpuDetail->perCore->empty())
            e.cores = MenuBarCoreBars::bars(*s.cpuDetail->perCore, s.cpuDetail->topology.kinds, 16);
        break;
    case MenuBarMetric::memory:
        if (s.memory) {
            e.lines = MenuBarStackText::memory(s.memory->usedBytes(), s.memory->totalBytes);
            e.ringFraction = s.memory->usedFraction();
            e.ringText = ZentrolFormat::optionalPercent(e.ringFraction);
        } else {
            e.lines = {"U —", "F —"};
            e.ringText = std::string(ZentrolFormat::placeholder);
        }
        break;
    case MenuBarMetric::network: e.lines = MenuBarStackText::network(in(s.network), out(s.network), s.networkUnit); break;
    case MenuBarMetric::disk:
        e.lines = MenuBarStackText::disk(in(s.disk), out(s.disk));
        if (s.startupVolume && s.startupVolume->totalBytes > 0) {
            const auto total = static_cast<double>(s.startupVolume->totalBytes);
            const auto available = static_cast<double>(std::min(s.startupVolume->totalBytes,
                                                                s.startupVolume->availableBytes));
            e.ringFraction = 1 - available / total;
            e.ringText = freeSpaceText(s.startupVolume->availableBytes);
        }
        break;
    case MenuBarMetric::gpu: break;
    case MenuBarMetric::battery: e.battery = MenuBarBatteryGlyph(s.power); break;
    }
    return e;
}

std::string MenuBarExtras::freeSpaceText(uint64_t bytes)
{
    const auto b = static_cast<double>(bytes);
    const double g = b / 1e9;
    if (g < 1) return std::to_string(rounded(b / 1e6)) + "M";
    if (g < 1000) return std::to_string(rounded(g)) + "G";
    return Numeric::fixed(g / 1000, 1) + "T";
}

std::string MenuBarDrawOptions::cacheKey() const
{
    return std::string(rawValue(size)) + "|" + (bold ? "true" : "false") + "|" + std::string(rawValue(font));
}

MenuBarDrawOptions MenuBarDrawOptions::fromSettings(const SettingStringLookup& stringValue,
                                                    const SettingBoolLookup& boolValue)
{
    MenuBarDrawOptions o;
    o.size = stringValue(SettingsKeys::menuBarSize) == std::optional<std::string>("large") ? MenuBarSize::large
                                                                                         : MenuBarSize::regular;
    o.bold = boolValue(SettingsKeys::menuBarBold).value_or(false);
    if (const auto font = stringValue("zentrol.appearance.numberFont"))
        for (NumberFontChoice c : EnumCases<NumberFontChoice>::all)
            if (rawValue(c) == *font) o.font = c;
    return o;
}

std::string menuBarRenderKey(MenuBarItemStyle requested, MenuBarPalette palette, MenuBarMetric metric,
                             const MenuBarDrawOptions& options, const MenuBarReading& reading)
{
    const MenuBarItemStyle style = validated(requested, metric);
    std::string key = std::string(rawValue(style)) + "|" + std::string(rawValue(palette)) + "|" +
                      std::to_string(rawValue(reading.level)) + "|" + options.cacheKey();
    const auto field = [&](const std::string& f) { key += "|" + f; };
    const auto graphFields = [&] {
        field(std::to_string(reading.history.size()));
        field(shortest(reading.history.empty() ? 0.0 : reading.history.front()));
        field(shortest(reading.history.empty() ? 0.0 : reading.history.back()));
        field(shortest(reading.secondary && !reading.secondary->empty() ? reading.secondary->back() : 0.0));
    };
    const auto& e = reading.extras;
    switch (style) {
    case MenuBarItemStyle::value: field(reading.text); break;
    case MenuBarItemStyle::graph: graphFields(); break;
    case MenuBarItemStyle::both:
    case MenuBarItemStyle::framed:
        field(reading.text);
        graphFields();
        break;
    case MenuBarItemStyle::stacked:
        field(e.lines ? e.lines->first : "");
        field(e.lines ? e.lines->second : "");
        break;
    case MenuBarItemStyle::ring:
        field(std::to_string(e.ringFraction ? rounded(*e.ringFraction * 100) : 0));
        field(e.ringText.value_or(""));
        break;
    case MenuBarItemStyle::battery:
        field(std::to_string(e.battery ? rounded(e.battery->fill * 100) : 0));
        field(e.battery ? e.battery->text : "");
        field(e.battery && e.battery->isCharging ? "true" : "false");
        break;
    case MenuBarItemStyle::perCore: {
        std::string bars;
        for (size_t i = 0; i < e.cores.size(); ++i) {
            if (i) bars += ",";
            bars += std::to_string(rounded(e.cores[i].usage * 20));
        }
        field(bars);
        break;
    }
    }
    return key;
}

std::optional<MenuBarRGB> menuBarLevelColor(StatusLevel level, MenuBarPalette palette)
{
    if (palette == MenuBarPalette::monochrome || level == StatusLevel::normal) return std::nullopt;
    const bool critical = level == StatusLevel::critical;
    if (palette == MenuBarPalette::colorBlind)
        return critical ? MenuBarRGB{0.84, 0.37, 0.0} : MenuBarRGB{0.90, 0.62, 0.0};
    return critical ? MenuBarRGB{1.0, 0.23, 0.19} : MenuBarRGB{1.0, 0.66, 0.10};
}

MenuBarLayoutMode MenuBarLayoutChoice::current(const SettingBoolLookup& boolValue, const SettingStringLookup& stringValue)
{
    return resolvedMenuBarLayout(stringValue(SettingsKeys::menuBarLayout), boolValue, stringValue);
}

MenuBarLayoutChoice::Writes MenuBarLayoutChoice::writes(MenuBarLayoutMode layout, const SettingBoolLookup& boolValue,
                                                        const SettingStringLookup& stringValue)
{
    Writes out;
    out.layout = rawValue(layout);
    if (layout == MenuBarLayoutMode::detailed) {
        const auto state = MenuBarVisibilityState::load(boolValue, stringValue);
        bool anyMetric = false;
        for (MenuBarMetric m : EnumCases<MenuBarMetric>::all) {
            const auto it = state.items.find(MenuBarItemID::metric(m));
            anyMetric = anyMetric || (it != state.items.end() && it->second);
        }
        if (!anyMetric) {
            out.turnOn.push_back(visibleKey(MenuBarMetric::cpu));
            out.turnOn.push_back(visibleKey(MenuBarMetric::memory));
        }
    }
    return out;
}

bool MenuBarLayoutChoice::sizeSectionEnabled(const SettingBoolLookup& boolValue, const SettingStringLookup& stringValue)
{
    return current(boolValue, stringValue) != MenuBarLayoutMode::iconOnly;
}

std::optional<std::string> MenuBarLayoutChoice::settledLayout(const SettingBoolLookup& boolValue,
                                                              const SettingStringLookup& stringValue)
{
    if (const auto stored = stringValue(SettingsKeys::menuBarLayout))
        for (MenuBarLayoutMode m : EnumCases<MenuBarLayoutMode>::all)
            if (rawValue(m) == *stored) return std::nullopt;
    const MenuBarLayoutMode inferred = inferredMenuBarLayout(boolValue, stringValue);
    if (inferred == MenuBarLayoutMode::compact) return std::nullopt;
    return std::string(rawValue(inferred));
}

}  // namespace zentrol
