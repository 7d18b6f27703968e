#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/common/PlistValue.h"

namespace zentrol {

// /sys/class/power_supply rendered as the internal battery's power-source
// description and its registry properties, so one set of rules reads both.
struct LinuxPowerSupply {
    // One supply folder: its name and attribute files ("type", "status",
    // "capacity", "energy_now", "current_now", "online", …) with their text.
    struct Supply {
        std::string name;
        std::map<std::string, std::string> attributes;

        // An attribute without its trailing line break.
        std::optional<std::string> text(const char* key) const;
        // An attribute that is exactly a decimal integer.
        std::optional<int64_t> number(const char* key) const;
    };

    struct Dictionaries {
        PlistValue::Dictionary powerSource;
        PlistValue::Dictionary battery;
    };

    // Nothing when no system battery is present (device batteries, such as
    // those of mice, have scope "Device" and do not count).
    static std::optional<Dictionaries> dictionaries(const std::vector<Supply>& supplies);
};

}  // namespace zentrol
