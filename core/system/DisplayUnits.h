#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/common/EnumRaw.h"
#include "core/common/SettingsKeys.h"

namespace zentrol {

struct NumberStyle;

enum class NumberFontChoice : uint8_t { rounded, system, mono, newYork };
enum class CPUScale : uint8_t { perCore, perMac };
enum class NetworkUnit : uint8_t { bytes, bits };
enum class TemperatureUnit : uint8_t { celsius, fahrenheit };

std::string_view rawValue(NumberFontChoice v);
std::string_view rawValue(CPUScale v);
std::string_view rawValue(NetworkUnit v);
std::string_view rawValue(TemperatureUnit v);
std::string_view title(NumberFontChoice v);
std::string_view title(CPUScale v);
std::string_view title(NetworkUnit v);
std::string_view title(TemperatureUnit v);
std::string_view symbol(TemperatureUnit v);

template <>
struct EnumCases<NumberFontChoice> {
    static constexpr std::array all{NumberFontChoice::rounded, NumberFontChoice::system, NumberFontChoice::mono,
                                    NumberFontChoice::newYork};
};
template <>
struct EnumCases<CPUScale> {
    static constexpr std::array all{CPUScale::perCore, CPUScale::perMac};
};
template <>
struct EnumCases<NetworkUnit> {
    static constexpr std::array all{NetworkUnit::bytes, NetworkUnit::bits};
};
template <>
struct EnumCases<TemperatureUnit> {
    static constexpr std::array all{TemperatureUnit::celsius, TemperatureUnit::fahrenheit};
};

// Conversions of a percentage of one core into the user's CPU scale.
struct CPUScaleMath {
    static double scaled(CPUScale scale, double percent, int64_t logicalCores);
    static double displayPercent(CPUScale scale, double percent, int64_t logicalCores);
    static double perCorePercent(CPUScale scale, double percent, int64_t logicalCores);
    // A threshold range (lower, upper) of per-core percentages in the user's scale.
    static std::pair<double, double> displayRange(CPUScale scale, double lower, double upper, int64_t logicalCores);
    static double thresholdStep(CPUScale scale) { return scale == CPUScale::perCore ? 10 : 5; }
};

double valueFromCelsius(TemperatureUnit unit, double celsius);

// The user's units with the logical core count, and the formatters every
// view uses. One process-wide current value lives behind a lock.
struct DisplayUnits {
    CPUScale cpu = CPUScale::perCore;
    NetworkUnit network = NetworkUnit::bytes;
    TemperatureUnit temperature = TemperatureUnit::celsius;
    int64_t logicalCores = 1;

    struct Keys {
        static constexpr std::string_view cpu = SettingsKeys::unitsCPU;
        static constexpr std::string_view network = SettingsKeys::unitsNetwork;
        static constexpr std::string_view temperature = SettingsKeys::unitsTemperature;
    };

    DisplayUnits() = default;
    DisplayUnits(CPUScale c, NetworkUnit n, TemperatureUnit t, int64_t cores)
        : cpu(c), network(n), temperature(t), logicalCores(cores < 1 ? 1 : cores)
    {
    }
    static DisplayUnits defaultUnits() { return {}; }

    // Units from the stored raw values; a value that is missing or names no
    // case counts as the first case of its enumeration.
    static DisplayUnits fromStoredValues(std::optional<std::string_view> cpu, std::optional<std::string_view> network,
                                         std::optional<std::string_view> temperature, int64_t logicalCores);

    static DisplayUnits current();
    static void setCurrent(const DisplayUnits& units);
    // Changes fields of the shared value in one step under its lock, so two
    // threads changing different fields never lose one of the changes.
    // `change` must not take other locks.
    static void updateCurrent(const std::function<void(DisplayUnits&)>& change);

    static std::string cpuText(std::optional<double> percent, CPUScale scale, int64_t logicalCores);
    static std::string rateText(std::optional<double> bytesPerSec, NetworkUnit unit);
    // The same in a style resolved once, for callers that format many figures.
    static std::string rateText(std::optional<double> bytesPerSec, NetworkUnit unit, const NumberStyle& style);
    static std::string compactRateText(std::optional<double> bytesPerSec, NetworkUnit unit);
    static std::string temperatureText(std::optional<double> celsius, TemperatureUnit unit);
    static std::string compactTemperatureText(std::optional<double> celsius, TemperatureUnit unit);
    static std::string currentRateText(std::optional<double> bytesPerSec);
    static std::string currentCompactRateText(std::optional<double> bytesPerSec);

    std::string cpuText(std::optional<double> percent) const { return cpuText(percent, cpu, logicalCores); }
    std::string rateText(std::optional<double> bytesPerSec) const { return rateText(bytesPerSec, network); }
    std::string compactRateText(std::optional<double> bytesPerSec) const { return compactRateText(bytesPerSec, network); }
    std::string temperatureText(std::optional<double> celsius) const { return temperatureText(celsius, temperature); }
    std::string compactTemperatureText(std::optional<double> celsius) const
    {
        return compactTemperatureText(celsius, temperature);
    }

    friend bool operator==(const DisplayUnits&, const DisplayUnits&) = default;
};

}  // namespace zentrol
