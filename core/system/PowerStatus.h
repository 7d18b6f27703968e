#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/common/PlistValue.h"

namespace zentrol {

// Battery charge, charging, mains power and the power through the battery.
struct PowerStatus {
    std::optional<int64_t> percent;  // 0…100
    bool isCharging = false;
    bool isOnACPower = false;
    std::optional<double> watts;  // always positive

    static constexpr double minimumWatts = 0.05;

    // From the internal battery's power-source description and the battery's
    // registry properties; nothing when neither says anything.
    static std::optional<PowerStatus> from(const PlistValue::Dictionary* powerSource,
                                           const PlistValue::Dictionary* battery);

    // "Charging 80% · 12.3 W", "Power adapter · 100%", "Battery 64% · 7.9 W".
    std::string summary() const;
    std::string_view symbolName() const;

    friend bool operator==(const PowerStatus&, const PowerStatus&) = default;
};

}  // namespace zentrol
