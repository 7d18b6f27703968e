#include <gtest/gtest.h>

#include <map>

#include "core/system/AssertionSummary.h"
#include "platform/linux/LogindInhibitor.h"

namespace zentrol {
namespace {

using Dict = PlistValue::Dictionary;
using E = PowerAssertionEffect;
const Date now = Date::fromTimeIntervalSince1970(1'700'000'000);

Dict assertion(const char* type, std::optional<int64_t> level = 255, const char* name = "  Playing video\n")
{
    Dict d{{"AssertType", PlistValue::string(type)}, {"AssertName", PlistValue::string(name)}};
    if (level) d["AssertLevel"] = PlistValue::integer(*level);
    return d;
}

TEST(PowerAssertion, FromDictionaries)
{
    const auto a = PowerAssertion::from(7, assertion("PreventUserIdleDisplaySleep"));
    ASSERT_TRUE(a);
    EXPECT_EQ(*a, (PowerAssertion{7, "PreventUserIdleDisplaySleep", E::preventsDisplaySleep, "Playing video", std::nullopt}));
    EXPECT_FALSE(PowerAssertion::from(7, assertion("PreventUserIdleDisplaySleep", 0))) << "a released assertion";
    EXPECT_TRUE(PowerAssertion::from(7, assertion("PreventUserIdleDisplaySleep", std::nullopt)));
    EXPECT_FALSE(PowerAssertion::from(7, assertion("preventuseridledisplaysleep")));
    EXPECT_FALSE(PowerAssertion::from(7, assertion("UserIsActive")));
    EXPECT_FALSE(PowerAssertion::from(7, Dict{{"AssertName", PlistValue::string("x")}}));

    Dict dated = assertion("NoIdleSleepAssertion");
    dated["AssertStartWhen"] = PlistValue::date(now);
    dated["AssertName"] = PlistValue::integer(3);
    const auto b = PowerAssertion::from(1, dated);
    EXPECT_EQ(b->since, now);
    EXPECT_EQ(b->reason, "") << "a name that is no text is empty";
    EXPECT_EQ(b->effect, E::preventsSystemSleep);

    for (const char* type : {"NoDisplaySleepAssertion", "InternalPreventDisplaySleep"})
        EXPECT_EQ(powerAssertionEffect(type), E::preventsDisplaySleep) << type;
    for (const char* type : {"PreventUserIdleSystemSleep", "PreventSystemSleep", "InternalPreventSleep", "SystemIsActive"})
        EXPECT_EQ(powerAssertionEffect(type), E::preventsSystemSleep) << type;
}

TEST(PowerAssertion, TableOrderedByPid)
{
    const std::map<int32_t, std::vector<Dict>> table{
        {700, {assertion("PreventSystemSleep")}},
        {42, {assertion("PreventUserIdleDisplaySleep"), assertion("Bogus"), assertion("NoIdleSleepAssertion")}},
    };
    const auto parsed = PowerAssertion::parse(table);
    ASSERT_EQ(parsed.size(), 3u);
    EXPECT_EQ(parsed[0].pid, 42);
    EXPECT_EQ(parsed[1].type, "NoIdleSleepAssertion");
    EXPECT_EQ(parsed[2].pid, 700);
}

PowerAssertion held(int32_t pid, E effect, const char* reason, std::optional<double> secondsAgo)
{
    return {pid, "t", effect, reason, secondsAgo ? std::optional<Date>(now + -*secondsAgo) : std::nullopt};
}

const AssertionSummary::OwnerResolver owners = [](int32_t pid) -> std::optional<AssertionSummary::Owner> {
    switch (pid) {
    case 10: return AssertionSummary::Owner{"Editor", 10, false};
    case 11: return AssertionSummary::Owner{"Editor", 10, false};  // a helper of the same app
    case 20: return AssertionSummary::Owner{"Player", 20, false};
    case 30: return AssertionSummary::Owner{"Backup", 30, false};
    case 50: return AssertionSummary::Owner{"powerd", 50, true};
    default: return std::nullopt;
    }
};

TEST(AssertionSummary, GroupsByOwner)
{
    const auto holders = AssertionSummary::holders(
        {held(10, E::preventsSystemSleep, "Saving", 100), held(11, E::preventsDisplaySleep, "Preview", 300),
         held(11, E::preventsDisplaySleep, "Saving", std::nullopt), held(0, E::preventsSystemSleep, "kernel", 10),
         held(99, E::preventsSystemSleep, "", std::nullopt), held(50, E::preventsSystemSleep, "kernel", 20)},
        owners);
    ASSERT_EQ(holders.size(), 2u);
    const AwakeHolder& editor = holders[0];
    EXPECT_EQ(editor.name, "Editor");
    EXPECT_EQ(editor.pid, 10);
    EXPECT_EQ(editor.effect, E::preventsDisplaySleep);
    EXPECT_EQ(editor.reasons, (std::vector<std::string>{"Saving", "Preview"}));
    EXPECT_EQ(editor.since, now + -300);
    EXPECT_EQ(editor.pids, (std::vector<int32_t>{10, 11}));
    const AwakeHolder& system = holders[1];
    EXPECT_TRUE(system.isSystem);
    EXPECT_EQ(system.name, "macOS");
    EXPECT_EQ(system.id(), "macOS");
    EXPECT_FALSE(system.pid);
    EXPECT_EQ(system.pids, (std::vector<int32_t>{99, 50})) << "pid 0 is not listed; unresolved pids are";
    EXPECT_EQ(system.reasons, std::vector<std::string>{"kernel"});
    EXPECT_EQ(editor.summaryText(), "Editor · Prevents display sleep");
}

TEST(AssertionSummary, HolderOrder)
{
    const auto names = [](const std::vector<PowerAssertion>& assertions) {
        std::vector<std::string> out;
        for (const auto& h : AssertionSummary::holders(assertions, owners)) out.push_back(h.name);
        return out;
    };
    EXPECT_EQ(names({held(0, E::preventsDisplaySleep, "", 9999), held(30, E::preventsSystemSleep, "", 9999),
                     held(20, E::preventsDisplaySleep, "", 1)}),
              (std::vector<std::string>{"Player", "Backup", "macOS"}));
    EXPECT_EQ(names({held(20, E::preventsSystemSleep, "", std::nullopt), held(30, E::preventsSystemSleep, "", 5)}),
              (std::vector<std::string>{"Backup", "Player"}));
    EXPECT_EQ(names({held(20, E::preventsSystemSleep, "", 5), held(30, E::preventsSystemSleep, "", 5)}),
              (std::vector<std::string>{"Backup", "Player"}));
}

TEST(AssertionSummary, Headlines)
{
    const auto headline = [](std::vector<PowerAssertion> assertions) {
        return AssertionSummary::headline(AssertionSummary::holders(assertions, owners), now);
    };
    EXPECT_EQ(headline({held(10, E::preventsDisplaySleep, "", 59)}), "Editor is keeping your Mac awake.");
    EXPECT_EQ(headline({held(10, E::preventsDisplaySleep, "", 60)}), "Editor is keeping your Mac awake (1 min).");
    EXPECT_EQ(headline({held(10, E::preventsDisplaySleep, "", 60), held(20, E::preventsSystemSleep, "", 1)}),
              "Editor is keeping your Mac awake (1 min), with 1 other app.");
    EXPECT_EQ(headline({held(10, E::preventsDisplaySleep, "", 3900), held(20, E::preventsSystemSleep, "", 1),
                        held(30, E::preventsSystemSleep, "", 1), held(0, E::preventsSystemSleep, "", 1)}),
              "Editor is keeping your Mac awake (1 h 05 min), with 2 other apps.");
    EXPECT_EQ(headline({held(0, E::preventsDisplaySleep, "", 60)}), std::nullopt);
    EXPECT_EQ(headline({}), std::nullopt);
}

TEST(AssertionSummary, Durations)
{
    const std::pair<double, const char*> cases[] = {
        {0, "1 min"}, {90, "1 min"}, {-5, "1 min"}, {120, "2 min"}, {3599, "59 min"}, {3600, "1 h 00 min"},
        {5400, "1 h 30 min"}, {1e300, "153722867280912930 h 07 min"},
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(AssertionSummary::durationText(seconds), text) << seconds;
    AwakeHolder future;
    future.since = now + 100;
    EXPECT_EQ(future.duration(now), 0);
    EXPECT_FALSE(AwakeHolder{}.duration(now));
}

TEST(LogindInhibitor, RenderedAsAssertions)
{
    const std::vector<LogindInhibitor> inhibitors{
        {"sleep:idle", "Firefox", "Playing video", "block", 1000, 4242},
        {"sleep", "NetworkManager", "NetworkManager needs to turn off networks", "delay", 0, 812},
        {"handle-lid-switch", "GNOME", "lid", "block", 1000, 2000},
        {"shutdown:sleep", "apt", "", "block", 0, 99},
        {"idle", "odd", "huge pid", "block", 0, 4'000'000'000u},
    };
    const auto assertions = PowerAssertion::parse(LogindInhibitor::assertionTable(inhibitors));
    ASSERT_EQ(assertions.size(), 3u) << "the delay and the lid switch keep nothing awake";
    EXPECT_EQ(assertions[0], (PowerAssertion{0, "PreventUserIdleDisplaySleep", E::preventsDisplaySleep, "huge pid", {}}));
    EXPECT_EQ(assertions[1], (PowerAssertion{99, "PreventUserIdleSystemSleep", E::preventsSystemSleep, "apt", {}}));
    EXPECT_EQ(assertions[2], (PowerAssertion{4242, "PreventUserIdleDisplaySleep", E::preventsDisplaySleep, "Playing video", {}}));
}

}  // namespace
}  // namespace zentrol
