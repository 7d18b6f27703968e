#pragma once

#include "core/alerts/AlertKind.h"

namespace zentrol {

// One alert rule: its kind, whether it is on, and its threshold and duration.
struct AlertRuleConfig {
    AlertKind kind = AlertKind::cpu;
    bool isEnabled = false;
    double threshold = 0;
    double durationSeconds = 0;

    friend bool operator==(const AlertRuleConfig&, const AlertRuleConfig&) = default;
};

}  // namespace zentrol
