#include <gtest/gtest.h>

#include <limits>

#include <nlohmann/json.hpp>

#include "core/alerts/AlertRuleSet.h"
#include "core/alerts/AlertRuleStorage.h"

namespace zentrol {
namespace {

using Metric = AppAlertRule::Metric;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
const Date t0 = Date::fromTimeIntervalSince1970(1'700'000'000);

std::vector<std::string> apps(const AlertRuleSet& set)
{
    std::vector<std::string> names;
    for (const auto& rule : set.appRules) names.push_back(rule.app + "|" + std::string(rawValue(rule.metric)));
    return names;
}

TEST(AlertRuleSetTest, AppRuleEditing)
{
    AlertRuleSet set;
    set.setAppRule({"Builder", Metric::cpu, 100, 60, true});
    set.setAppRule({"Builder", Metric::memory, 2e9, 60, true});
    set.setAppRule({"beta", Metric::cpu, 100, 60, true});
    set.setAppRule({"gamma", Metric::cpu, 100, 60, true});
    set.setAppRule({"Alpha", Metric::cpu, 100, 60, true});
    EXPECT_EQ(apps(set), (std::vector<std::string>{"Alpha|cpu", "beta|cpu", "Builder|cpu", "Builder|memory", "gamma|cpu"}));

    set.setAppRule({"BUILDER", Metric::cpu, 10000, 1, false});
    EXPECT_EQ(apps(set), (std::vector<std::string>{"Alpha|cpu", "beta|cpu", "BUILDER|cpu", "Builder|memory", "gamma|cpu"}))
        << "same id replaces in place and one app's limits keep their order";
    EXPECT_EQ(set.appRules[2], (AppAlertRule{"BUILDER", Metric::cpu, 6400, 5, false})) << "stored clamped";

    EXPECT_EQ(set.appRulesFor("builder").size(), 2u);
    set.removeAppRule("Builder|cpu");
    EXPECT_EQ(set.appRules.size(), 5u) << "ids are lower-cased";
    set.removeAppRule("builder|cpu");
    EXPECT_EQ(apps(set), (std::vector<std::string>{"Alpha|cpu", "beta|cpu", "Builder|memory", "gamma|cpu"}));
}

TEST(AlertRuleSetTest, IgnoresAndSnoozes)
{
    AlertRuleSet set;
    set.ignore("zoom");
    set.ignore("Arc");
    set.ignore("");
    set.ignore("ZOOM");
    EXPECT_EQ(set.ignoredApps, (std::vector<std::string>{"Arc", "zoom"}));
    EXPECT_TRUE(set.isIgnored("Zoom"));
    set.unignore("ZoOm");
    EXPECT_EQ(set.ignoredApps, (std::vector<std::string>{"Arc"}));

    set.snooze("Mail", AlertKind::cpu, t0, 60);
    set.snooze("MAIL", AlertKind::cpu, t0, 3600);
    EXPECT_EQ(set.snoozes, (std::vector<AlertSnooze>{{"MAIL", AlertKind::cpu, t0 + 3600}})) << "the later snooze replaces";
    set.snooze("Mail", std::nullopt, t0, 60);
    EXPECT_EQ(set.snoozes.size(), 2u);
    EXPECT_TRUE(set.isSnoozed("mail", AlertKind::diskWrite, t0 + 59));
    EXPECT_FALSE(set.isSnoozed("mail", AlertKind::diskWrite, t0 + 60)) << "ends at its until";
    EXPECT_TRUE(set.isSnoozed("mail", AlertKind::cpu, t0 + 60));

    EXPECT_FALSE(set.pruneSnoozes(t0 + 59));
    EXPECT_TRUE(set.pruneSnoozes(t0 + 60));
    EXPECT_EQ(set.snoozes.size(), 1u);
}

TEST(AlertRuleSetTest, RulesAndEnabledState)
{
    AlertRuleSet set{AlertRuleSet::defaultRules()};
    EXPECT_EQ(set.rules.size(), 10u);
    EXPECT_FALSE(set.hasEnabledRules());
    set.setRule({AlertKind::appLimit, true, 0, 300});
    EXPECT_FALSE(set.hasEnabledRules()) << "the appLimit switch alone does not count";
    set.appRules.push_back({"Mail", Metric::cpu, 100, 60, true});
    EXPECT_TRUE(set.hasEnabledRules());

    AlertRuleSet empty;
    EXPECT_EQ(empty.rule(AlertKind::temperature), (AlertRuleConfig{AlertKind::temperature, false, 95, 120}));

    const auto migrated = AlertRuleSet::migrated(true, nan, 1);
    EXPECT_EQ(migrated.rules.front(), (AlertRuleConfig{AlertKind::cpu, true, 80, 5}));
    EXPECT_EQ(migrated.rules.size(), 10u);
    EXPECT_EQ(migrated.cooldownSeconds, 300);
}

// The stored form as an older build or another device may have left it.
std::optional<AlertRuleSet> loadJSON(const nlohmann::json& json) { return AlertRuleSet::load(json.dump()); }

TEST(AlertRuleSetTest, LoadingCompletesAndClamps)
{
    const auto set = loadJSON({{"rules", {{{"kind", "cpu"}, {"isEnabled", true}, {"threshold", 90}, {"durationSeconds", 60}},
                                          {{"kind", "gpu"}, {"isEnabled", true}},
                                          {{"kind", "memoryGrowth"}}}},
                               {"version", 7}});
    ASSERT_TRUE(set);
    ASSERT_EQ(set->rules.size(), 10u);
    EXPECT_EQ(set->rules[0], (AlertRuleConfig{AlertKind::cpu, true, 90, 60}));
    EXPECT_EQ(set->rules[1], (AlertRuleConfig{AlertKind::memoryGrowth, false, 1073741824.0, 600}));
    EXPECT_EQ(set->rules[2].kind, AlertKind::diskWrite) << "missing kinds follow in kind order";
    EXPECT_EQ(set->version, 2);
    EXPECT_EQ(set->cooldownSeconds, 300);

    const auto clamped = loadJSON({{"rules", {{{"kind", "cpu"}, {"threshold", 5000}, {"durationSeconds", 2}}}},
                                   {"appRules", {{{"app", "A"}, {"metric", "memory"}, {"threshold", 1},
                                                  {"durationSeconds", 1e9}, {"isEnabled", true}}}}});
    ASSERT_TRUE(clamped);
    EXPECT_EQ(clamped->rules[0], (AlertRuleConfig{AlertKind::cpu, false, 1600, 5}));
    EXPECT_EQ(clamped->appRules[0], (AppAlertRule{"A", Metric::memory, 67108864.0, 3600, true}));

    const auto twice = loadJSON({{"rules", {{{"kind", "cpu"}, {"isEnabled", false}}, {{"kind", "cpu"}, {"isEnabled", true}}}}});
    ASSERT_TRUE(twice);
    EXPECT_EQ(twice->rules.size(), 11u);
    EXPECT_FALSE(twice->rule(AlertKind::cpu).isEnabled) << "the first of two stored cpu rules counts";
}

// One bad element costs that element, never the whole configuration: a set
// that read as nothing would be replaced by the migrated default on the next store.
TEST(AlertRuleSetTest, MalformedElementsAreSkippedOneByOne)
{
    const nlohmann::json goodApp = {{"app", "Mail"}, {"metric", "cpu"}, {"threshold", 150}, {"durationSeconds", 60},
                                    {"isEnabled", true}};
    const auto set = loadJSON({
        {"rules", {{{"kind", "cpu"}, {"isEnabled", true}}, {{"kind", "thermal"}, {"isEnabled", "yes"}}, 42}},
        {"appRules", {{{"app", "Xcode"}, {"metric", "cpu"}, {"threshold", 100}, {"durationSeconds", 60}}, goodApp}},
        {"ignoredApps", {"Zoom", 7, "Arc"}},
        {"snoozes", {{{"app", "Mail"}}, {{"app", "Slack"}, {"until", 100.0}, {"kind", "cpu"}}, {{"app", "X"}, {"until", 1}, {"kind", "gpu"}}}},
        {"cooldownSeconds", 60},
    });
    ASSERT_TRUE(set);
    EXPECT_TRUE(set->rule(AlertKind::cpu).isEnabled);
    EXPECT_FALSE(set->rule(AlertKind::thermal).isEnabled);
    ASSERT_EQ(set->appRules.size(), 1u);
    EXPECT_EQ(set->appRules[0].app, "Mail");
    EXPECT_EQ(set->ignoredApps, (std::vector<std::string>{"Zoom", "Arc"}));
    EXPECT_EQ(set->snoozes,
              (std::vector<AlertSnooze>{{"Slack", AlertKind::cpu, Date::fromTimeIntervalSinceReferenceDate(100)}}));
    EXPECT_EQ(set->cooldownSeconds, 60);

    const auto oneBadSnooze = loadJSON({{"snoozes", {{{"app", "Mail"}}}}, {"ignoredApps", {"Zoom"}}});
    ASSERT_TRUE(oneBadSnooze);
    EXPECT_TRUE(oneBadSnooze->snoozes.empty());
    EXPECT_EQ(oneBadSnooze->ignoredApps, (std::vector<std::string>{"Zoom"}));
    const auto snoozesNotAList = loadJSON({{"snoozes", "soon"}, {"ignoredApps", {"Zoom"}}});
    ASSERT_TRUE(snoozesNotAList);
    EXPECT_TRUE(snoozesNotAList->snoozes.empty());
}

TEST(AlertRuleSetTest, UnreadableData)
{
    const char* unreadable[] = {"", "not json", "[]", R"({"version":"2"})", R"({"version":2.5})", R"({"rules":{}})",
                                R"({"appRules":"x"})", R"({"ignoredApps":{}})", R"({"cooldownSeconds":"300"})"};
    for (const char* data : unreadable) EXPECT_EQ(AlertRuleSet::load(std::string_view(data)), std::nullopt) << data;
    EXPECT_EQ(AlertRuleSet::load(std::nullopt), std::nullopt);
    const auto nulls = AlertRuleSet::load(std::string_view(R"({"version":null,"rules":null,"cooldownSeconds":null})"));
    ASSERT_TRUE(nulls) << "null counts as absent";
    EXPECT_EQ(nulls->cooldownSeconds, 300);
}

TEST(AlertRuleSetTest, StoredFormRoundTrips)
{
    AlertRuleSet set{AlertRuleSet::defaultRules()};
    set.setRule({AlertKind::cpu, true, 123.5, 45});
    set.setAppRule({"Mail", Metric::memory, 2e9, 60, false});
    set.ignore("Zoom");
    set.snooze("Mail", AlertKind::cpu, Date::fromTimeIntervalSinceReferenceDate(1000.25), 3600);
    set.snooze("Slack", std::nullopt, Date::fromTimeIntervalSinceReferenceDate(0), 60);
    set.cooldownSeconds = 42;
    const auto data = set.jsonData();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->find('\n'), std::string::npos) << "compact";
    const auto json = nlohmann::json::parse(*data);
    EXPECT_EQ(json["snoozes"][0]["until"], 4600.25) << "seconds since 2001";
    EXPECT_FALSE(json["snoozes"][1].contains("kind")) << "every kind: no key";
    EXPECT_EQ(json["version"], 2);
    EXPECT_EQ(AlertRuleSet::load(*data), set);

    set.cooldownSeconds = nan;
    EXPECT_EQ(set.jsonData(), std::nullopt) << "NaN has no JSON form";
    set.cooldownSeconds = 300;
    set.setRule({AlertKind::thermal, true, std::numeric_limits<double>::infinity(), 5});
    EXPECT_EQ(set.jsonData(), std::nullopt);
}

TEST(AlertRuleStorageTest, FreshInstallationMigratesTheFirstForm)
{
    const AlertRuleSet fresh = AlertRuleStorage{}.load();
    EXPECT_EQ(fresh.rule(AlertKind::cpu), (AlertRuleConfig{AlertKind::cpu, false, 80, 30}));
    EXPECT_FALSE(fresh.hasEnabledRules());

    const AlertRuleStorage firstForm{std::nullopt, std::nullopt, true, 2, 0.5};
    EXPECT_EQ(firstForm.load().rule(AlertKind::cpu), (AlertRuleConfig{AlertKind::cpu, true, 5, 5}));
}

TEST(AlertRuleStorageTest, StoringMirrorsTheCPURule)
{
    AlertRuleSet set{AlertRuleSet::defaultRules()};
    set.setRule({AlertKind::cpu, true, 150, 60});
    const auto stored = AlertRuleStorage{}.storing(set);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->load(), set);
    EXPECT_EQ(stored->enabled, true);
    EXPECT_EQ(stored->thresholdPercent, 150);
    EXPECT_EQ(stored->durationSeconds, 60);
    EXPECT_EQ(stored->unreadableData, std::nullopt);

    set.cooldownSeconds = nan;
    EXPECT_EQ(stored->storing(set), std::nullopt) << "nothing to write, so nothing is written";
}

TEST(AlertRuleStorageTest, UnreadableDataIsKeptAside)
{
    const std::string garbage = R"({"rules":"newer form"})";
    const AlertRuleStorage settings{garbage, std::nullopt, true, 90, 60};
    const AlertRuleSet loaded = settings.load();
    EXPECT_EQ(loaded.rule(AlertKind::cpu), (AlertRuleConfig{AlertKind::cpu, true, 90, 60})) << "falls back to the first form";

    const auto stored = settings.storing(loaded);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->unreadableData, garbage);
    EXPECT_NE(stored->data, garbage);
    const auto again = stored->storing(loaded);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->unreadableData, garbage) << "a readable set never replaces the kept data";
}

}  // namespace
}  // namespace zentrol
