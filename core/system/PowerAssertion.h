#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/Date.h"
#include "core/common/PlistValue.h"

namespace zentrol {

// What an assertion keeps from sleeping; display sleep is the stronger.
enum class PowerAssertionEffect : int { preventsSystemSleep = 1, preventsDisplaySleep = 2 };

inline constexpr std::array allPowerAssertionEffects{PowerAssertionEffect::preventsSystemSleep,
                                                     PowerAssertionEffect::preventsDisplaySleep};

constexpr std::string_view label(PowerAssertionEffect effect)
{
    return effect == PowerAssertionEffect::preventsDisplaySleep ? "Prevents display sleep" : "Prevents system sleep";
}

// The effect of an assertion type name; other names keep nothing awake.
std::optional<PowerAssertionEffect> powerAssertionEffect(std::string_view assertionType);

// One assertion held by one process.
struct PowerAssertion {
    int32_t pid = 0;
    std::string type;
    PowerAssertionEffect effect = PowerAssertionEffect::preventsSystemSleep;
    std::string reason;  // trimmed; empty when not given
    std::optional<Date> since;

    // Nothing for a released assertion (level 0) or a type that keeps nothing awake.
    static std::optional<PowerAssertion> from(int32_t pid, const PlistValue::Dictionary& dictionary);
    // The whole table, ordered by pid and, within one pid, as reported.
    static std::vector<PowerAssertion> parse(const std::map<int32_t, std::vector<PlistValue::Dictionary>>& table);

    friend bool operator==(const PowerAssertion&, const PowerAssertion&) = default;
};

}  // namespace zentrol
