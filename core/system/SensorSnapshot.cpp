#include "core/system/SensorSnapshot.h"

#include <algorithm>
#include <cmath>

#include <unicode/uchar.h>

#include "core/common/Utf8.h"

namespace zentrol {

namespace {

bool isDigit(char32_t c) { return c >= '0' && c <= '9'; }

// Compares two digit runs by value without parsing, so any length works.
int compareDigitRuns(const std::vector<char32_t>& a, size_t& i, const std::vector<char32_t>& b, size_t& j)
{
    auto skipZeros = [](const std::vector<char32_t>& s, size_t& k) {
        while (k < s.size() && s[k] == '0') ++k;
    };
    auto runEnd = [](const std::vector<char32_t>& s, size_t k) {
        while (k < s.size() && isDigit(s[k])) ++k;
        return k;
    };
    skipZeros(a, i);
    skipZeros(b, j);
    const size_t ea = runEnd(a, i), eb = runEnd(b, j);
    int result = 0;
    if (ea - i != eb - j) {
        result = ea - i < eb - j ? -1 : 1;
    } else {
        for (size_t k = 0; k < ea - i && result == 0; ++k)
            if (a[i + k] != b[j + k]) result = a[i + k] < b[j + k] ? -1 : 1;
    }
    i = ea;
    j = eb;
    return result;
}

}  // namespace

std::string FanReading::name() const { return "Fan " + std::to_string(index + 1); }

std::optional<double> FanReading::speedFraction() const
{
    if (!maxRPM || !(*maxRPM > 0)) return std::nullopt;
    return std::clamp(rpm / *maxRPM, 0.0, 1.0);
}

std::optional<double> TemperatureValidation::validated(std::optional<double> celsius)
{
    if (!celsius || !std::isfinite(*celsius) || *celsius < minimum || *celsius > maximum) return std::nullopt;
    return celsius;
}

std::optional<double> FanValidation::validated(std::optional<double> rpm)
{
    if (!rpm || !std::isfinite(*rpm) || *rpm < 0 || *rpm > maxRPM) return std::nullopt;
    return rpm;
}

bool SensorSnapshot::labelLess(const std::string& left, const std::string& right)
{
    const auto a = Utf8::decode(left), b = Utf8::decode(right);
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            if (const int c = compareDigitRuns(a, i, b, j); c != 0) return c < 0;
            continue;
        }
        const auto fa = u_foldCase(static_cast<UChar32>(a[i]), U_FOLD_CASE_DEFAULT);
        const auto fb = u_foldCase(static_cast<UChar32>(b[j]), U_FOLD_CASE_DEFAULT);
        if (fa != fb) return fa < fb;
        ++i;
        ++j;
    }
    return a.size() - i < b.size() - j;
}

SensorSnapshot::SensorSnapshot(std::vector<TemperatureReading> temps, std::vector<FanReading> fanList)
    : temperatures(std::move(temps)), fans(std::move(fanList))
{
    std::stable_sort(temperatures.begin(), temperatures.end(), [](const auto& a, const auto& b) {
        if (a.group != b.group) return a.group < b.group;
        return labelLess(a.label, b.label);
    });
    std::stable_sort(fans.begin(), fans.end(), [](const auto& a, const auto& b) { return a.index < b.index; });
}

std::optional<TemperatureReading> SensorSnapshot::hottest(SensorGroup group) const
{
    const TemperatureReading* best = nullptr;
    for (const auto& t : temperatures)
        if (t.group == group && (!best || t.celsius > best->celsius)) best = &t;
    if (!best) return std::nullopt;
    return *best;
}

std::optional<double> SensorSnapshot::hottestCPUCelsius() const
{
    if (auto t = hottest(SensorGroup::cpu)) return t->celsius;
    return std::nullopt;
}

std::optional<double> SensorSnapshot::fastestFanRPM() const
{
    std::optional<double> best;
    for (const auto& f : fans)
        if (!best || f.rpm > *best) best = f.rpm;
    return best;
}

std::vector<std::pair<SensorGroup, std::vector<TemperatureReading>>> SensorSnapshot::grouped() const
{
    std::vector<std::pair<SensorGroup, std::vector<TemperatureReading>>> out;
    for (SensorGroup g : allSensorGroups) {
        std::vector<TemperatureReading> members;
        for (const auto& t : temperatures)
            if (t.group == g) members.push_back(t);
        if (!members.empty()) out.emplace_back(g, std::move(members));
    }
    return out;
}

}  // namespace zentrol
