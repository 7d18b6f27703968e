#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/alerts/AlertRuleConfig.h"
#include "core/alerts/AppAlertRule.h"
#include "core/common/Date.h"

namespace zentrol {

// An app (or process) muted until a date, for one kind or every kind.
struct AlertSnooze {
    std::string app;
    std::optional<AlertKind> kind;  // nothing: every kind
    Date until;

    friend bool operator==(const AlertSnooze&, const AlertSnooze&) = default;
};

// The user's whole alert configuration. App names are compared without
// regard to letter case in ignores, snoozes and app limits.
struct AlertRuleSet {
    static constexpr int64_t currentVersion = 2;
    static constexpr double defaultCooldown = 300;

    std::vector<AlertRuleConfig> rules;  // normally one per kind
    std::vector<AppAlertRule> appRules;
    std::vector<std::string> ignoredApps;  // kept sorted by `ignore`
    std::vector<AlertSnooze> snoozes;
    // Least time between two firings of one kind for one subject.
    double cooldownSeconds = defaultCooldown;
    int64_t version = currentVersion;

    // One disabled rule per kind with the kind's defaults, in kind order.
    static std::vector<AlertRuleConfig> defaultRules();
    // The set built from the first stored form, which held only a CPU alert.
    static AlertRuleSet migrated(bool enabled, double thresholdPercent, double durationSeconds);
    // The stored JSON read leniently (a malformed element is skipped, the rest
    // kept) and normalised: every kind present, rules and app rules clamped.
    // Nothing when there is no data or it is not a stored rule set at all.
    static std::optional<AlertRuleSet> load(std::optional<std::string_view> data);
    // The stored form; nothing when a number has no JSON form.
    std::optional<std::string> jsonData() const;

    // The first rule of the kind as stored, or the kind's disabled default.
    AlertRuleConfig rule(AlertKind kind) const;
    // Some rule other than the appLimit switch is on, or some app rule is.
    bool hasEnabledRules() const;
    bool isIgnored(std::string_view app) const;
    // A snooze for the app, of this kind or of every kind, that ends after `now`.
    bool isSnoozed(std::string_view app, AlertKind kind, Date now) const;

    // Replaces the first rule of the rule's kind, or appends it.
    void setRule(const AlertRuleConfig& rule);
    void ignore(std::string_view app);
    void unignore(std::string_view app);
    // Replaces any snooze of the app for the same kind (or the same "every kind").
    void snooze(std::string_view app, std::optional<AlertKind> kind, Date from, double seconds);
    // Drops the snoozes that have ended at `now`; true when any was dropped.
    bool pruneSnoozes(Date now);

    // Adds the clamped rule, replacing the one with its id, and keeps the
    // list sorted by app name (a stable sort, so one app's limits keep their order).
    void setAppRule(const AppAlertRule& rule);
    // Removes the rules whose id is exactly `id` ("builder|cpu").
    void removeAppRule(std::string_view id);
    // The rules stored for an app, matched without regard to letter case.
    std::vector<AppAlertRule> appRulesFor(std::string_view app) const;

    friend bool operator==(const AlertRuleSet&, const AlertRuleSet&) = default;
};

}  // namespace zentrol
