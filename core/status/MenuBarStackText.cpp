#include "core/status/MenuBarStackText.h"

#include <algorithm>

#include "core/common/Numeric.h"
#include "core/system/ZentrolFormat.h"

namespace zentrol {

std::vector<std::string_view> MenuBarStackText::templates(MenuBarMetric metric)
{
    switch (metric) {
    case MenuBarMetric::memory: return {"U 88.8G", "F 888G"};
    case MenuBarMetric::network: return {"↓8888M", "↓8.8G", "↓8888m", "↓8.8g"};  // bytes and bits
    case MenuBarMetric::disk: return {"R 8888M", "W 8.8G"};
    default: return {};
    }
}

std::pair<std::string, std::string> MenuBarStackText::network(std::optional<double> in, std::optional<double> out,
                                                              NetworkUnit unit)
{
    return {"↓" + DisplayUnits::compactRateText(in, unit), "↑" + DisplayUnits::compactRateText(out, unit)};
}

std::pair<std::string, std::string> MenuBarStackText::disk(std::optional<double> read, std::optional<double> write)
{
    return {"R " + ZentrolFormat::compactByteRate(read), "W " + ZentrolFormat::compactByteRate(write)};
}

std::pair<std::string, std::string> MenuBarStackText::memory(std::optional<uint64_t> used,
                                                             std::optional<uint64_t> total)
{
    std::optional<uint64_t> free;
    if (used && total) free = *used > *total ? 0 : *total - *used;
    return {"U " + memoryText(used), "F " + memoryText(free)};
}

std::string MenuBarStackText::memoryText(std::optional<uint64_t> bytes)
{
    if (!bytes) return std::string(ZentrolFormat::placeholder);
    const auto b = static_cast<double>(*bytes);
    const double mib = 1048576.0, gib = 1073741824.0, tib = 1099511627776.0;
    const auto whole = [](double x) { return std::to_string(Numeric::saturatingUInt64(Numeric::nearest(x))); };
    if (*bytes < (1ULL << 30)) return whole(b / mib) + "M";
    if (*bytes < 100ULL * (1ULL << 30)) return Numeric::fixed(b / gib, 1) + "G";
    if (*bytes < (1ULL << 40)) return whole(b / gib) + "G";
    return Numeric::fixed(b / tib, 1) + "T";
}

MenuBarBatteryGlyph::MenuBarBatteryGlyph(const std::optional<PowerStatus>& power)
{
    if (!power) return;
    isCharging = power->isCharging;
    isOnACPower = power->isOnACPower;
    if (!power->percent) return;
    const int64_t p = std::clamp<int64_t>(*power->percent, 0, 100);
    fill = static_cast<double>(p) / 100;
    text = std::to_string(p);
}

}  // namespace zentrol
