#include "core/system/DisplayUnits.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include <fmt/format.h>

#include "core/common/Numeric.h"
#include "core/common/NumberStyle.h"
#include "core/system/ZentrolFormat.h"

namespace zentrol {

std::string_view rawValue(NumberFontChoice v)
{
    switch (v) {
    case NumberFontChoice::rounded: return "rounded";
    case NumberFontChoice::system: return "system";
    case NumberFontChoice::mono: return "mono";
    case NumberFontChoice::newYork: return "newYork";
    }
    return "rounded";
}
std::string_view rawValue(CPUScale v) { return v == CPUScale::perCore ? "perCore" : "perMac"; }
std::string_view rawValue(NetworkUnit v) { return v == NetworkUnit::bytes ? "bytes" : "bits"; }
std::string_view rawValue(TemperatureUnit v) { return v == TemperatureUnit::celsius ? "celsius" : "fahrenheit"; }

std::string_view title(NumberFontChoice v)
{
    switch (v) {
    case NumberFontChoice::rounded: return "Rounded";
    case NumberFontChoice::system: return "San Francisco";
    case NumberFontChoice::mono: return "SF Mono";
    case NumberFontChoice::newYork: return "New York";
    }
    return "Rounded";
}
std::string_view title(CPUScale v) { return v == CPUScale::perCore ? "% of one core" : "% of the whole Mac"; }
std::string_view title(NetworkUnit v) { return v == NetworkUnit::bytes ? "Bytes (MB/s)" : "Bits (Mb/s)"; }
std::string_view title(TemperatureUnit v) { return v == TemperatureUnit::celsius ? "Celsius" : "Fahrenheit"; }
std::string_view symbol(TemperatureUnit v) { return v == TemperatureUnit::celsius ? "°C" : "°F"; }

double CPUScaleMath::scaled(CPUScale scale, double percent, int64_t logicalCores)
{
    if (scale == CPUScale::perCore) return percent;
    return percent / static_cast<double>(std::max<int64_t>(logicalCores, 1));
}

double CPUScaleMath::displayPercent(CPUScale scale, double percent, int64_t logicalCores)
{
    if (scale == CPUScale::perCore) return percent;
    return std::min(percent / static_cast<double>(std::max<int64_t>(logicalCores, 1)), 100.0);
}

double CPUScaleMath::perCorePercent(CPUScale scale, double percent, int64_t logicalCores)
{
    if (scale == CPUScale::perCore) return percent;
    return percent * static_cast<double>(std::max<int64_t>(logicalCores, 1));
}

std::pair<double, double> CPUScaleMath::displayRange(CPUScale scale, double lower, double upper, int64_t logicalCores)
{
    if (scale == CPUScale::perCore) return {lower, upper};
    const double cores = static_cast<double>(std::max<int64_t>(logicalCores, 1));
    const double newLower = std::max(std::ceil(lower / cores), 1.0);
    const double newUpper = std::max(std::min(upper / cores, 100.0), newLower);
    return {newLower, newUpper};
}

double valueFromCelsius(TemperatureUnit unit, double celsius)
{
    return unit == TemperatureUnit::fahrenheit ? celsius * 9 / 5 + 32 : celsius;
}

namespace {

struct Box {
    std::mutex lock;
    DisplayUnits value;
};

Box& box()
{
    static Box* instance = new Box;  // never freed: formatters may run during exit
    return *instance;
}

std::string withSeparator(std::string text) { return NumberStyle::current().applyingSeparator(text); }

std::string roundedInteger(double v) { return std::to_string(Numeric::saturatingInt64(Numeric::nearest(v))); }

}  // namespace

DisplayUnits DisplayUnits::current()
{
    Box& b = box();
    std::lock_guard guard(b.lock);
    return b.value;
}

void DisplayUnits::setCurrent(const DisplayUnits& units)
{
    Box& b = box();
    std::lock_guard guard(b.lock);
    b.value = units;
}

void DisplayUnits::updateCurrent(const std::function<void(DisplayUnits&)>& change)
{
    Box& b = box();
    std::lock_guard guard(b.lock);
    DisplayUnits changed = b.value;
    change(changed);
    b.value = DisplayUnits(changed.cpu, changed.network, changed.temperature, changed.logicalCores);
}

DisplayUnits DisplayUnits::fromStoredValues(std::optional<std::string_view> cpu, std::optional<std::string_view> network,
                                            std::optional<std::string_view> temperature, int64_t logicalCores)
{
    const auto read = [](auto first, std::optional<std::string_view> raw) {
        if (!raw) return first;
        return fromRawValue<decltype(first)>(*raw).value_or(first);
    };
    return DisplayUnits(read(CPUScale::perCore, cpu), read(NetworkUnit::bytes, network),
                        read(TemperatureUnit::celsius, temperature), logicalCores);
}

std::string DisplayUnits::cpuText(std::optional<double> percent, CPUScale scale, int64_t logicalCores)
{
    if (!percent || !std::isfinite(*percent)) return std::string(ZentrolFormat::placeholder);
    DisplayUnits units;  // the count as given, unclamped
    units.cpu = scale;
    units.logicalCores = logicalCores;
    return ZentrolFormat::cpuPercent(percent, units, NumberStyle::current());
}

std::string DisplayUnits::rateText(std::optional<double> bytesPerSec, NetworkUnit unit)
{
    if (!bytesPerSec || !std::isfinite(*bytesPerSec)) return std::string(ZentrolFormat::placeholder);
    return rateText(bytesPerSec, unit, NumberStyle::current());
}

std::string DisplayUnits::rateText(std::optional<double> bytesPerSec, NetworkUnit unit, const NumberStyle& style)
{
    if (!bytesPerSec || !std::isfinite(*bytesPerSec)) return std::string(ZentrolFormat::placeholder);
    if (unit == NetworkUnit::bytes) return ZentrolFormat::byteRate(bytesPerSec, style);
    const double v = std::max(*bytesPerSec, 0.0) * 8;
    if (v < 1000) return roundedInteger(v) + " b/s";
    if (v < 1'000'000) return roundedInteger(v / 1000) + " Kb/s";
    if (v < 1'000'000'000) return style.applyingSeparator(Numeric::fixed(v / 1'000'000, 1)) + " Mb/s";
    return style.applyingSeparator(Numeric::fixed(v / 1'000'000'000, 2)) + " Gb/s";
}

std::string DisplayUnits::compactRateText(std::optional<double> bytesPerSec, NetworkUnit unit)
{
    if (!bytesPerSec || !std::isfinite(*bytesPerSec)) return std::string(ZentrolFormat::placeholder);
    if (unit == NetworkUnit::bytes) return ZentrolFormat::compactByteRate(bytesPerSec);
    const double v = std::max(*bytesPerSec, 0.0) * 8;
    if (v < 1'000'000) return roundedInteger(v / 1000) + "k";
    if (v < 10'000'000) return withSeparator(Numeric::fixed(v / 1'000'000, 1)) + "m";
    if (v < 1'000'000'000) return roundedInteger(v / 1'000'000) + "m";
    return withSeparator(Numeric::fixed(v / 1'000'000'000, 1)) + "g";
}

std::string DisplayUnits::temperatureText(std::optional<double> celsius, TemperatureUnit unit)
{
    if (!celsius || !std::isfinite(*celsius)) return std::string(ZentrolFormat::placeholder);
    return roundedInteger(valueFromCelsius(unit, *celsius)) + " " + std::string(symbol(unit));
}

std::string DisplayUnits::compactTemperatureText(std::optional<double> celsius, TemperatureUnit unit)
{
    if (!celsius || !std::isfinite(*celsius)) return std::string(ZentrolFormat::placeholder);
    return roundedInteger(valueFromCelsius(unit, *celsius)) + "°";
}

std::string DisplayUnits::currentRateText(std::optional<double> bytesPerSec)
{
    const NetworkUnit unit = current().network;
    return rateText(bytesPerSec, unit);
}

std::string DisplayUnits::currentCompactRateText(std::optional<double> bytesPerSec)
{
    const NetworkUnit unit = current().network;
    return compactRateText(bytesPerSec, unit);
}

}  // namespace zentrol
