#include "core/traffic/ThrottlePreset.h"

#include <nlohmann/json.hpp>

namespace zentrol {

std::optional<ThrottleProfile> profile(ThrottlePreset preset)
{
    switch (preset) {
    case ThrottlePreset::off:
    case ThrottlePreset::custom: return std::nullopt;
    case ThrottlePreset::edge: return ThrottleProfile{30000, 15000, 0.4};
    case ThrottlePreset::threeG: return ThrottleProfile{200000, 90000, 0.3};
    case ThrottlePreset::slow4G: return ThrottleProfile{500000, 200000, 0.15};
    case ThrottlePreset::fast4G: return ThrottleProfile{3000000, 1000000, 0.05};
    case ThrottlePreset::lossyWiFi: return ThrottleProfile{1000000, 500000, 0.08};
    }
    return std::nullopt;
}

nlohmann::ordered_json ThrottleProfile::toJSON() const
{
    return {{"downBytesPerSec", downBytesPerSec}, {"upBytesPerSec", upBytesPerSec}, {"latency", latency}};
}

Expected<ThrottleProfile, std::string> ThrottleProfile::fromJSON(const nlohmann::json& json)
{
    if (!json.is_object()) return Unexpected{std::string("Expected an object for a throttle profile.")};
    ThrottleProfile profile;
    for (auto [key, field] : {std::pair{"downBytesPerSec", &ThrottleProfile::downBytesPerSec},
                              std::pair{"upBytesPerSec", &ThrottleProfile::upBytesPerSec},
                              std::pair{"latency", &ThrottleProfile::latency}}) {
        const auto it = json.find(key);
        if (it == json.end() || !it->is_number())
            return Unexpected{"The throttle profile lacks a number for \"" + std::string(key) + "\"."};
        profile.*field = it->get<double>();
    }
    return profile;
}

}  // namespace zentrol
