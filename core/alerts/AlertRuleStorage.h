#pragma once

#include <optional>
#include <string>

#include "core/alerts/AlertRuleSet.h"

namespace zentrol {

// The alert settings as stored: the rule set's JSON and, mirrored beside it
// for older readers, the first form's three CPU keys. The caller reads these
// keys into a value, starts from `load()`, and after each change writes back
// every field of `storing(rules)`.
struct AlertRuleStorage {
    std::optional<std::string> data;            // SettingsKeys::alertRules
    std::optional<std::string> unreadableData;  // SettingsKeys::alertRulesUnreadable
    std::optional<bool> enabled;                // SettingsKeys::alertEnabled
    std::optional<double> thresholdPercent;     // SettingsKeys::alertThresholdPercent
    std::optional<double> durationSeconds;      // SettingsKeys::alertDurationSeconds

    // The stored rule set, or when there is none that can be read, the one
    // migrated from the first form (off, 80 %, 30 s unless stored).
    AlertRuleSet load() const;
    // The settings after storing `rules`: its JSON, and its cpu rule in the
    // first form's keys. Stored data that cannot be read is moved to
    // `unreadableData` rather than overwritten. Nothing when `rules` has no
    // JSON form.
    std::optional<AlertRuleStorage> storing(const AlertRuleSet& rules) const;

    // Rules are stored under `data` but can't be read.
    bool isUnreadable() const;
    // What is used in their place, after "is".
    std::string usedInstead() const;
    // The sentence for a reader that leaves the stored rules where they are.
    std::optional<std::string> damageSentence(const std::string& key) const;

    friend bool operator==(const AlertRuleStorage&, const AlertRuleStorage&) = default;
};

}  // namespace zentrol
