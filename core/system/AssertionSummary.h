#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/common/Date.h"
#include "core/system/PowerAssertion.h"

namespace zentrol {

// One app, or the system, keeping the machine awake.
struct AwakeHolder {
    std::string name;  // "macOS" for the system
    std::optional<int32_t> pid;
    bool isSystem = false;
    PowerAssertionEffect effect = PowerAssertionEffect::preventsSystemSleep;
    std::vector<std::string> reasons;
    std::optional<Date> since;
    std::vector<int32_t> pids;

    std::string id() const { return isSystem ? std::string("macOS") : name; }
    std::optional<double> duration(Date now) const;
    // "Editor · Prevents display sleep"
    std::string summaryText() const;

    friend bool operator==(const AwakeHolder&, const AwakeHolder&) = default;
};

// Who keeps the machine awake: holders per app, their order and the headline.
struct AssertionSummary {
    struct Owner {
        std::string name;
        int32_t pid = 0;
        bool isSystem = false;
    };
    using OwnerResolver = std::function<std::optional<Owner>(int32_t pid)>;

    // Apps first, display sleep before system sleep, the oldest first, then by name.
    static std::vector<AwakeHolder> holders(const std::vector<PowerAssertion>& assertions, const OwnerResolver& owner);
    // "Editor is keeping your Mac awake (1 h 05 min), with 2 other apps."
    static std::optional<std::string> headline(const std::vector<AwakeHolder>& holders, Date now);
    // "1 h 05 min", "59 min"; anything under two minutes reads "1 min".
    static std::string durationText(double seconds);
};

}  // namespace zentrol
