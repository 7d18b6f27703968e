#include "core/alerts/AlertRuleSet.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "core/common/JsonText.h"
#include "core/common/Collation.h"
#include "core/common/UnicodeText.h"

namespace zentrol {
namespace {

using nlohmann::json;

// One element of "rules". An element without a known kind, or with a value
// of the wrong type, is skipped; missing values take the kind's defaults.
std::optional<AlertRuleConfig> lenientRule(const json& element)
{
    const auto* kind = JsonText::member(element, "kind");
    if (!kind || !kind->is_string()) return std::nullopt;
    const auto k = fromRawValue<AlertKind>(kind->get_ref<const std::string&>());
    if (!k) return std::nullopt;
    const auto* enabled = JsonText::member(element, "isEnabled");
    const auto* threshold = JsonText::member(element, "threshold");
    const auto* duration = JsonText::member(element, "durationSeconds");
    if ((enabled && !enabled->is_boolean()) || (threshold && !threshold->is_number()) ||
        (duration && !duration->is_number()))
        return std::nullopt;
    return AlertRuleConfig::withDefaults(*k, enabled && enabled->get<bool>(),
                                         threshold ? std::optional(threshold->get<double>()) : std::nullopt,
                                         duration ? std::optional(duration->get<double>()) : std::nullopt);
}

std::optional<AlertSnooze> snoozeFrom(const json& element)
{
    const auto* app = JsonText::member(element, "app");
    const auto* until = JsonText::member(element, "until");
    const auto* kind = JsonText::member(element, "kind");
    if (!app || !app->is_string() || !until || !until->is_number()) return std::nullopt;
    AlertSnooze snooze{app->get<std::string>(), std::nullopt,
                       Date::fromTimeIntervalSinceReferenceDate(until->get<double>())};
    if (kind) {
        if (!kind->is_string()) return std::nullopt;
        snooze.kind = fromRawValue<AlertKind>(kind->get_ref<const std::string&>());
        if (!snooze.kind) return std::nullopt;
    }
    return snooze;
}

// Reads every element of an array member with `read`, keeping those it
// accepts. False when the member is present but not an array.
template <class T, class Read>
bool readElements(const json& object, std::string_view key, std::vector<T>& out, Read read)
{
    const auto* array = JsonText::member(object, key);
    if (!array) return true;
    if (!array->is_array()) return false;
    for (const auto& element : *array)
        if (auto value = read(element)) out.push_back(std::move(*value));
    return true;
}

std::optional<AlertRuleSet> decode(const json& object)
{
    if (!object.is_object()) return std::nullopt;
    AlertRuleSet set;
    set.version = 1;
    if (const auto* version = JsonText::member(object, "version")) {
        const auto v = JsonText::integer(*version);
        if (!v) return std::nullopt;
        set.version = *v;
    }
    if (!readElements(object, "rules", set.rules, lenientRule)) return std::nullopt;
    if (!readElements(object, "appRules", set.appRules, AppAlertRule::fromJSON)) return std::nullopt;
    const auto string = [](const json& e) { return e.is_string() ? std::optional(e.get<std::string>()) : std::nullopt; };
    if (!readElements(object, "ignoredApps", set.ignoredApps, string)) return std::nullopt;
    // A malformed snooze list only costs the snoozes.
    if (!readElements(object, "snoozes", set.snoozes, snoozeFrom)) set.snoozes.clear();
    if (const auto* cooldown = JsonText::member(object, "cooldownSeconds")) {
        if (!cooldown->is_number()) return std::nullopt;
        set.cooldownSeconds = cooldown->get<double>();
    }
    return set;
}

}  // namespace

std::vector<AlertRuleConfig> AlertRuleSet::defaultRules()
{
    std::vector<AlertRuleConfig> rules;
    for (AlertKind kind : EnumCases<AlertKind>::all) rules.push_back(AlertRuleConfig::defaultRule(kind));
    return rules;
}

AlertRuleSet AlertRuleSet::migrated(bool enabled, double thresholdPercent, double durationSeconds)
{
    AlertRuleSet set{defaultRules()};
    set.setRule(AlertRuleConfig::clamped(AlertKind::cpu, enabled, thresholdPercent, durationSeconds));
    return set;
}

std::optional<AlertRuleSet> AlertRuleSet::load(std::optional<std::string_view> data)
{
    if (!data) return std::nullopt;
    const auto parsed = JsonText::parse(*data);
    if (!parsed) return std::nullopt;
    auto set = decode(*parsed);
    if (!set) return std::nullopt;
    for (AlertKind kind : EnumCases<AlertKind>::all) {
        const bool present = std::any_of(set->rules.begin(), set->rules.end(), [&](const auto& r) { return r.kind == kind; });
        if (!present) set->rules.push_back(AlertRuleConfig::defaultRule(kind));
    }
    for (auto& rule : set->rules) rule = rule.clamped();
    for (auto& rule : set->appRules) rule = rule.clamped();
    set->version = currentVersion;
    return set;
}

std::optional<std::string> AlertRuleSet::jsonData() const
{
    json object = json::object();
    object["version"] = version;
    object["rules"] = json::array();
    for (const auto& rule : rules) object["rules"].push_back(rule.toJSON());
    object["appRules"] = json::array();
    for (const auto& rule : appRules) object["appRules"].push_back(rule.toJSON());
    object["ignoredApps"] = ignoredApps;
    object["snoozes"] = json::array();
    for (const auto& snooze : snoozes) {
        json s{{"app", snooze.app}, {"until", snooze.until.timeIntervalSinceReferenceDate()}};
        if (snooze.kind) s["kind"] = rawValue(*snooze.kind);
        object["snoozes"].push_back(std::move(s));
    }
    object["cooldownSeconds"] = cooldownSeconds;
    return JsonText::dump(object);
}

AlertRuleConfig AlertRuleSet::rule(AlertKind kind) const
{
    for (const auto& rule : rules)
        if (rule.kind == kind) return rule;
    return AlertRuleConfig::defaultRule(kind);
}

bool AlertRuleSet::hasEnabledRules() const
{
    return std::any_of(rules.begin(), rules.end(), [](const auto& r) { return r.isEnabled && r.kind != AlertKind::appLimit; }) ||
           std::any_of(appRules.begin(), appRules.end(), [](const auto& r) { return r.isEnabled; });
}

bool AlertRuleSet::isIgnored(std::string_view app) const
{
    return std::any_of(ignoredApps.begin(), ignoredApps.end(),
                       [&](const std::string& name) { return UnicodeText::caseInsensitiveEquals(name, app); });
}

bool AlertRuleSet::isSnoozed(std::string_view app, AlertKind kind, Date now) const
{
    return std::any_of(snoozes.begin(), snoozes.end(), [&](const AlertSnooze& s) {
        return s.until > now && (!s.kind || *s.kind == kind) && UnicodeText::caseInsensitiveEquals(s.app, app);
    });
}

void AlertRuleSet::setRule(const AlertRuleConfig& rule)
{
    const auto it = std::find_if(rules.begin(), rules.end(), [&](const auto& r) { return r.kind == rule.kind; });
    if (it != rules.end())
        *it = rule;
    else
        rules.push_back(rule);
}

void AlertRuleSet::ignore(std::string_view app)
{
    if (app.empty() || isIgnored(app)) return;
    ignoredApps.emplace_back(app);
    std::stable_sort(ignoredApps.begin(), ignoredApps.end(), [](const std::string& a, const std::string& b) {
        return Collation::localizedCaseInsensitiveCompare(a, b) < 0;
    });
}

void AlertRuleSet::unignore(std::string_view app)
{
    std::erase_if(ignoredApps, [&](const std::string& name) { return UnicodeText::caseInsensitiveEquals(name, app); });
}

void AlertRuleSet::snooze(std::string_view app, std::optional<AlertKind> kind, Date from, double seconds)
{
    std::erase_if(snoozes, [&](const AlertSnooze& s) { return s.kind == kind && UnicodeText::caseInsensitiveEquals(s.app, app); });
    snoozes.push_back({std::string(app), kind, from + seconds});
}

bool AlertRuleSet::pruneSnoozes(Date now)
{
    return std::erase_if(snoozes, [&](const AlertSnooze& s) { return !(s.until > now); }) > 0;
}

void AlertRuleSet::setAppRule(const AppAlertRule& rule)
{
    const AppAlertRule clamped = rule.clamped();
    const std::string id = clamped.id();
    const auto it = std::find_if(appRules.begin(), appRules.end(), [&](const auto& r) { return r.id() == id; });
    if (it != appRules.end())
        *it = clamped;
    else
        appRules.push_back(clamped);
    std::stable_sort(appRules.begin(), appRules.end(), [](const AppAlertRule& a, const AppAlertRule& b) {
        return Collation::localizedCaseInsensitiveCompare(a.app, b.app) < 0;
    });
}

void AlertRuleSet::removeAppRule(std::string_view id)
{
    std::erase_if(appRules, [&](const AppAlertRule& r) { return r.id() == id; });
}

std::vector<AppAlertRule> AlertRuleSet::appRulesFor(std::string_view app) const
{
    std::vector<AppAlertRule> found;
    for (const auto& rule : appRules)
        if (UnicodeText::caseInsensitiveEquals(rule.app, app)) found.push_back(rule);
    return found;
}

}  // namespace zentrol
