#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "core/common/EnumRaw.h"
#include "core/common/Expected.h"

namespace zentrol {

// The rates and delay behind a network-conditions choice.
struct ThrottleProfile {
    double downBytesPerSec = 0;  // towards clients
    double upBytesPerSec = 0;    // towards servers
    double latency = 0;          // seconds before each new upstream connection

    // {"downBytesPerSec", "upBytesPerSec", "latency"} in that order; all
    // three are required when reading.
    nlohmann::ordered_json toJSON() const;
    static Expected<ThrottleProfile, std::string> fromJSON(const nlohmann::json& json);

    friend bool operator==(const ThrottleProfile&, const ThrottleProfile&) = default;
};

enum class ThrottlePreset { off, edge, threeG, slow4G, fast4G, lossyWiFi, custom };

constexpr std::string_view rawValue(ThrottlePreset preset)
{
    switch (preset) {
    case ThrottlePreset::off: return "off";
    case ThrottlePreset::edge: return "edge";
    case ThrottlePreset::threeG: return "threeG";
    case ThrottlePreset::slow4G: return "slow4G";
    case ThrottlePreset::fast4G: return "fast4G";
    case ThrottlePreset::lossyWiFi: return "lossyWiFi";
    case ThrottlePreset::custom: return "custom";
    }
    return "off";
}

template <>
struct EnumCases<ThrottlePreset> {
    static constexpr std::array all{ThrottlePreset::off,    ThrottlePreset::edge,      ThrottlePreset::threeG,
                                    ThrottlePreset::slow4G, ThrottlePreset::fast4G,    ThrottlePreset::lossyWiFi,
                                    ThrottlePreset::custom};
};

constexpr std::string_view title(ThrottlePreset preset)
{
    switch (preset) {
    case ThrottlePreset::off: return "No throttling";
    case ThrottlePreset::edge: return "EDGE";
    case ThrottlePreset::threeG: return "3G";
    case ThrottlePreset::slow4G: return "Slow 4G";
    case ThrottlePreset::fast4G: return "Fast 4G";
    case ThrottlePreset::lossyWiFi: return "Busy Wi-Fi";
    case ThrottlePreset::custom: return "Custom";
    }
    return "No throttling";
}

// Nothing for `off` and `custom`: both throttle nothing.
std::optional<ThrottleProfile> profile(ThrottlePreset preset);

}  // namespace zentrol
