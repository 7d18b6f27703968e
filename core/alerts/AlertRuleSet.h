#pragma once

#include <vector>

#include "core/alerts/AlertRuleConfig.h"
#include "core/alerts/AppAlertRule.h"

namespace zentrol {

// The user's whole alert configuration.
struct AlertRuleSet {
    std::vector<AlertRuleConfig> rules;
    std::vector<AppAlertRule> appRules;
};

}  // namespace zentrol
