#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/alerts/AlertFiring.h"
#include "core/alerts/AlertRuleSet.h"
#include "core/process/ProcessRow.h"

namespace zentrol {

// One development server with its measured idle time.
struct DevIdleAlertInput {
    int32_t pid = 0;
    std::string name;
    std::optional<Date> startTime;
    std::optional<double> idleSeconds;  // nothing while it is not idle
    std::vector<uint16_t> ports;

    friend bool operator==(const DevIdleAlertInput&, const DevIdleAlertInput&) = default;
};

// Reports each development server once for as long as it stays idle past
// the devIdle rule's threshold (hours).
struct DevIdleAlertEngine {
    // The servers reported and still idle, with the start time they had then.
    PidMap<std::optional<Date>> alerted;

    void reset() { alerted.clear(); }
    // Firings in input order; `now` is used only for snoozes.
    std::vector<AlertFiring> step(const std::vector<DevIdleAlertInput>& inputs, const AlertRuleSet& rules, Date now);
};

}  // namespace zentrol
