#include "core/system/SMCFanKeys.h"

#include <algorithm>
#include <cmath>

#include "core/common/Numeric.h"

namespace zentrol {

namespace {

std::optional<double> value(const SMCKeyValues& values, const std::string& key)
{
    const auto found = values.find(key);
    if (found == values.end()) return std::nullopt;
    return found->second;
}

}  // namespace

std::string SMCFanKeys::key(int64_t fan, std::string_view suffix) { return "F" + std::to_string(fan) + std::string(suffix); }

std::vector<FanReading> SMCFanKeys::readings(std::optional<double> count, const SMCKeyValues& values)
{
    std::vector<FanReading> fans;
    if (!count || !std::isfinite(*count) || *count < 1) return fans;
    const int64_t n = std::min<int64_t>(Numeric::saturatingInt64(*count), maxFans);
    for (int64_t i = 0; i < n; ++i) {
        const auto rpm = FanValidation::validated(value(values, actualKey(i)));
        if (!rpm) continue;
        FanReading fan{i, *rpm, std::nullopt, std::nullopt};
        fan.minRPM = FanValidation::validated(value(values, minimumKey(i)));
        if (const auto max = FanValidation::validated(value(values, maximumKey(i))); max && *max > 0) fan.maxRPM = max;
        fans.push_back(fan);
    }
    return fans;
}

}  // namespace zentrol
