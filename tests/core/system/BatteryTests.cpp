#include <gtest/gtest.h>

#include <limits>

#include "core/system/BatteryDetails.h"
#include "core/system/BatterySessionTracker.h"
#include "platform/linux/LinuxPowerSupply.h"

namespace zentrol {
namespace {

using Dict = PlistValue::Dictionary;
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

PlistValue i(int64_t v) { return PlistValue::integer(v); }
PlistValue r(double v) { return PlistValue::real(v); }
PlistValue s(const char* v) { return PlistValue::string(v); }
PlistValue b(bool v) { return PlistValue::boolean(v); }

BatteryDetails details(const Dict& registry, const Dict* source = nullptr)
{
    return BatteryDetails::from(registry, source, std::nullopt, false);
}

TEST(BatteryDetails, Capacities)
{
    EXPECT_EQ(details({{"MaxCapacity", i(100)}}).fullChargeCapacity, std::nullopt) << "100 is a percentage";
    const auto d = details({{"MaxCapacity", i(101)}, {"DesignCapacity", i(100)}});
    EXPECT_EQ(d.fullChargeCapacity, 101);
    EXPECT_DOUBLE_EQ(*d.health, 1.01);
    EXPECT_EQ(details({{"AppleRawMaxCapacity", i(0)}, {"NominalChargeCapacity", i(4500)}}).fullChargeCapacity, 4500);
    EXPECT_EQ(details({{"AppleRawMaxCapacity", i(4700)}, {"NominalChargeCapacity", i(4500)}}).fullChargeCapacity, 4700);
    const auto noDesign = details({{"DesignCapacity", i(0)}, {"AppleRawMaxCapacity", i(4700)}});
    EXPECT_EQ(noDesign.designCapacity, std::nullopt);
    EXPECT_EQ(noDesign.health, std::nullopt);
    EXPECT_EQ(details({{"DesignCapacity", i(100)}, {"MaxCapacity", i(150)}}).health, std::nullopt) << "1.5 excluded";
    EXPECT_EQ(details({{"DesignCapacity", i(4000)}, {"AppleRawMaxCapacity", i(200)}}).health, std::nullopt) << "0.05 excluded";
    EXPECT_EQ(details({{"DesignCapacity", r(5000.9)}, {"AppleRawMaxCapacity", r(2500)}}).health, 0.5) << "reals truncate";
}

TEST(BatteryDetails, PlausibleRanges)
{
    EXPECT_EQ(details({{"Temperature", i(2950)}}).temperatureCelsius, 29.5);
    for (int64_t t : {450, 12600}) EXPECT_EQ(details({{"Temperature", i(t)}}).temperatureCelsius, std::nullopt) << t;
    EXPECT_EQ(details({{"Temperature", i(500)}}).temperatureCelsius, 5.0);
    EXPECT_EQ(details({{"Temperature", i(12500)}}).temperatureCelsius, 125.0);
    EXPECT_EQ(details({{"Temperature", r(nan)}}).temperatureCelsius, std::nullopt);
    EXPECT_EQ(details({{"CycleCount", i(99999)}}).cycleCount, 99999);
    for (int64_t c : {100000, -1}) EXPECT_EQ(details({{"CycleCount", i(c)}}).cycleCount, std::nullopt) << c;
    EXPECT_EQ(details({{"CycleCount", s("12")}}).cycleCount, std::nullopt) << "text is not a number";

    const Dict adapter{{"Watts", i(96)}};
    EXPECT_EQ(details({{"ExternalConnected", b(true)}, {"AdapterDetails", PlistValue::dictionary(adapter)}}).adapterWatts, 96);
    EXPECT_EQ(details({{"ExternalConnected", b(false)}, {"AdapterDetails", PlistValue::dictionary(adapter)}}).adapterWatts,
              std::nullopt);
    EXPECT_EQ(details({{"AdapterDetails", PlistValue::dictionary(adapter)}}).adapterWatts, std::nullopt);
    for (int64_t w : {0, 1000})
        EXPECT_EQ(details({{"ExternalConnected", i(1)}, {"AdapterDetails", PlistValue::dictionary({{"Watts", i(w)}})}})
                      .adapterWatts,
                  std::nullopt)
            << w;
    EXPECT_EQ(details({{"ExternalConnected", b(true)}, {"AdapterDetails", i(96)}}).adapterWatts, std::nullopt);
}

TEST(BatteryDetails, Condition)
{
    const auto conditionOf = [](const Dict& source) { return details({}, &source).condition; };
    EXPECT_EQ(conditionOf({{"BatteryHealthCondition", s("Service Recommended")}, {"BatteryHealth", s("Good")}}),
              "Service Recommended");
    EXPECT_EQ(conditionOf({{"BatteryHealthCondition", s("")}, {"BatteryHealth", s("Good")}}), "Normal");
    EXPECT_EQ(conditionOf({{"BatteryHealth", s("good")}}), "good");
    EXPECT_EQ(conditionOf({{"BatteryHealth", i(1)}}), std::nullopt);
    EXPECT_EQ(details({}).condition, std::nullopt);
}

TEST(BatteryTimeRemaining, Cases)
{
    using T = BatteryTimeRemaining;
    EXPECT_EQ(T::from(-2, false, std::nullopt), T::onAdapter());
    EXPECT_EQ(T::from(-1, false, std::nullopt), T::calculating());
    EXPECT_EQ(T::from(0, false, std::nullopt), T::calculating());
    EXPECT_EQ(T::from(std::nullopt, false, std::nullopt), T::calculating());
    EXPECT_EQ(T::from(inf, false, std::nullopt), T::calculating());
    EXPECT_EQ(T::from(7200, false, std::nullopt), T::untilEmpty(7200));
    EXPECT_EQ(T::from(7200, true, 0), T::calculating());
    EXPECT_EQ(T::from(7200, true, nan), T::calculating());
    EXPECT_EQ(T::from(-2, true, 90), T::untilFull(5400));

    const Dict source{{"Time to Full Charge", i(90)}};
    const auto charging = BatteryDetails::from({}, &source, std::nullopt, true);
    EXPECT_EQ(charging.timeRemaining, T::untilFull(5400));
    EXPECT_EQ(charging.timeRemaining.text(), "1h 30m to full");
    EXPECT_EQ(charging.timeRemaining.clockText(), "1:30");
    EXPECT_EQ(T::untilEmpty(3900).text(), "1h 5m left");
    EXPECT_EQ(T::calculating().text(), "Calculating…");
    EXPECT_EQ(T::onAdapter().text(), "On power adapter");
    EXPECT_EQ(T::onAdapter().clockText(), std::nullopt);
    EXPECT_EQ(T::untilEmpty(nan).clockText(), std::nullopt);
}

TEST(BatteryTimeRemaining, DurationAndPercentText)
{
    const std::pair<double, const char*> cases[] = {
        {29, "0m"}, {30, "1m"}, {2700, "45m"}, {3570, "1h 0m"}, {3600, "1h 0m"}, {3900, "1h 5m"}, {-5, "—"}, {inf, "—"},
        {nan, "—"},
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(BatteryTimeRemaining::durationText(seconds), text) << seconds;
    EXPECT_EQ(BatteryFormat::percentText(0.875), "88%");
    EXPECT_EQ(BatteryFormat::percentText(std::nullopt), "—");
    EXPECT_EQ(BatteryFormat::percentText(nan), "—");
}

TEST(BatteryDetails, FromLinuxPowerSupply)
{
    const std::vector<LinuxPowerSupply::Supply> supplies{
        {"AC", {{"type", "Mains\n"}, {"online", "1\n"}}},
        {"BAT0",
         {{"type", "Battery\n"}, {"status", "Charging\n"}, {"capacity", "62\n"}, {"health", "Good\n"},
          {"charge_now", "3000000\n"}, {"charge_full", "4500000\n"}, {"charge_full_design", "5000000\n"},
          {"current_now", "1500000\n"}, {"voltage_now", "12000000\n"}, {"cycle_count", "321\n"}, {"temp", "305\n"}}},
    };
    const auto d = LinuxPowerSupply::dictionaries(supplies);
    ASSERT_TRUE(d);
    const auto details = BatteryDetails::from(d->battery, &d->powerSource, std::nullopt, true);
    EXPECT_EQ(details.cycleCount, 321);
    EXPECT_EQ(details.designCapacity, 5000);
    EXPECT_EQ(details.fullChargeCapacity, 4500);
    EXPECT_DOUBLE_EQ(*details.health, 0.9);
    EXPECT_EQ(details.temperatureCelsius, 30.5);
    EXPECT_EQ(details.condition, "Normal");
    EXPECT_EQ(details.timeRemaining, BatteryTimeRemaining::untilFull(3600)) << "1.5 Ah missing at 1.5 A";

    auto own = supplies;
    own[1].attributes["time_to_full_now"] = "1800\n";
    own[1].attributes["health"] = "Unknown\n";
    const auto driver = LinuxPowerSupply::dictionaries(own);
    EXPECT_EQ(BatteryDetails::from(driver->battery, &driver->powerSource, std::nullopt, true).timeRemaining,
              BatteryTimeRemaining::untilFull(1800));
    EXPECT_FALSE(driver->powerSource.count("BatteryHealth")) << "Unknown says nothing";

    auto discharging = supplies;
    discharging[0].attributes["online"] = "0\n";
    discharging[1].attributes["status"] = "Discharging\n";
    EXPECT_FALSE(LinuxPowerSupply::dictionaries(discharging)->powerSource.count("Time to Full Charge"));
}

// Sessions -------------------------------------------------------------------

const Date t0 = Date::fromTimeIntervalSince1970(1'700'000'000);

BatterySample onBattery(double at, int64_t percent) { return {t0.addingTimeInterval(at), percent, false}; }
BatterySample plugged(double at) { return {t0.addingTimeInterval(at), 100, true}; }

BatterySession session(int64_t drop, double awakeHours)
{
    return {t0, t0.addingTimeInterval(awakeHours * 3600), 100, 100 - drop, awakeHours * 3600};
}

TEST(BatterySessionTracker, RecordsASession)
{
    BatterySessionTracker tracker;
    for (int k = 0; k <= 120; ++k) EXPECT_FALSE(tracker.record(onBattery(k * 10, 80 - k / 4)));
    EXPECT_EQ(tracker.currentAwakeSeconds(), 1200);
    EXPECT_TRUE(tracker.record(plugged(1210)));
    EXPECT_EQ(tracker.current(), std::nullopt);
    ASSERT_TRUE(tracker.lastSession());
    const BatterySession last = *tracker.lastSession();
    EXPECT_EQ(last.awakeSeconds, 1200);
    EXPECT_EQ(last.startPercent, 80);
    EXPECT_EQ(last.endPercent, 50);
    EXPECT_EQ(last.end, t0.addingTimeInterval(1200)) << "the adapter sample's own date is not used";
    EXPECT_EQ(last.percentUsed(), 30);
    EXPECT_DOUBLE_EQ(*last.percentPerHour(), 90);
}

TEST(BatterySessionTracker, KeepsOnlyMeaningfulSessions)
{
    struct Case {
        double awake;
        int64_t drop;
        bool kept;
    };
    for (const Case& c : {Case{840, 30, false}, Case{900, 3, true}, Case{900, 2, false}}) {
        BatterySessionTracker tracker({}, BatterySessionTracker::Current{t0, 80, t0, 80 - c.drop, c.awake});
        EXPECT_EQ(tracker.record(plugged(1000)), c.kept);
        EXPECT_EQ(tracker.sessions().size(), c.kept ? 1u : 0u);
        EXPECT_EQ(tracker.current(), std::nullopt);
    }
    BatterySessionTracker idle;
    EXPECT_FALSE(idle.record(plugged(0)));
    EXPECT_EQ(idle, BatterySessionTracker());
}

TEST(BatterySessionTracker, SleepClampsAndOrder)
{
    BatterySessionTracker tracker;
    tracker.record(onBattery(0, 105));
    EXPECT_EQ(tracker.current()->startPercent, 100);
    tracker.record(onBattery(120, 90));
    EXPECT_EQ(tracker.currentAwakeSeconds(), 0) << "a gap over 90 s is sleep";
    EXPECT_EQ(tracker.current()->lastPercent, 90);
    EXPECT_EQ(tracker.current()->lastDate, t0.addingTimeInterval(120));
    tracker.record(onBattery(210, 85));
    EXPECT_EQ(tracker.currentAwakeSeconds(), 90);
    const auto before = tracker;
    tracker.record(onBattery(100, 10));
    EXPECT_EQ(tracker, before) << "an earlier sample changes nothing";
    tracker.record(onBattery(220, -3));
    EXPECT_EQ(tracker.current()->lastPercent, 0);
}

TEST(BatterySessionTracker, KeepsTheLastTwenty)
{
    std::vector<BatterySession> sessions;
    for (int k = 0; k < 20; ++k) sessions.push_back(session(10 + k, 1));
    BatterySessionTracker tracker(sessions, BatterySessionTracker::Current{t0, 90, t0.addingTimeInterval(1000), 50, 1000});
    EXPECT_TRUE(tracker.record(plugged(2000)));
    ASSERT_EQ(tracker.sessions().size(), 20u);
    EXPECT_EQ(tracker.sessions().front().endPercent, 100 - 11) << "the oldest is gone";
    EXPECT_EQ(tracker.sessions().back().endPercent, 50);
}

TEST(BatterySessionTracker, TypicalHours)
{
    EXPECT_EQ(BatterySessionTracker({session(40, 2), session(20, 1)}, std::nullopt).typicalHours100To20(), 4.0);
    EXPECT_EQ(BatterySessionTracker({session(0, 2), session(-5, 1)}, std::nullopt).typicalHours100To20(), std::nullopt);
    EXPECT_EQ(BatterySessionTracker().typicalHours100To20(), std::nullopt);

    // Ten slow sessions, then ten fast ones: only the last ten count.
    std::vector<BatterySession> sessions;
    for (int k = 0; k < 10; ++k) sessions.push_back(session(10, 10));
    for (int k = 0; k < 10; ++k) sessions.push_back(session(40, 1));
    EXPECT_EQ(BatterySessionTracker(sessions, std::nullopt).typicalHours100To20(), 2.0);
}

TEST(BatterySessionTracker, StoredForm)
{
    const BatterySessionTracker tracker({session(40, 2)},
                                        BatterySessionTracker::Current{t0, 90, t0.addingTimeInterval(60.5), 88, 60.5});
    const auto json = tracker.encoded();
    ASSERT_TRUE(json);
    // Seconds since 2001; 1,700,000,000 since 1970 is 721,692,800 since 2001.
    EXPECT_EQ(*json, R"({"sessions":[{"start":721692800.0,"end":721700000.0,"startPercent":100,"endPercent":60,)"
                     R"("awakeSeconds":7200.0}],"current":{"start":721692800.0,"startPercent":90,)"
                     R"("lastDate":721692860.5,"lastPercent":88,"awakeSeconds":60.5}})");
    EXPECT_EQ(BatterySessionTracker::decoded(json), tracker);

    const auto decoded = [](const char* text) { return BatterySessionTracker::decoded(std::string(text)); };
    const auto noCurrent = decoded(R"({"sessions":[],"extra":1})");
    ASSERT_TRUE(noCurrent);
    EXPECT_EQ(noCurrent->current(), std::nullopt);
    EXPECT_TRUE(decoded(R"({"sessions":[],"current":null})"));
    EXPECT_FALSE(decoded(R"({"current":{"start":1,"startPercent":90,"lastDate":2,"lastPercent":80,"awakeSeconds":1}})"));
    EXPECT_FALSE(decoded(R"({"sessions":[{"start":1,"end":2,"startPercent":"90","endPercent":80,"awakeSeconds":1}]})"));
    EXPECT_FALSE(decoded(R"({"sessions":[{"start":1,"end":2,"startPercent":90.5,"endPercent":80,"awakeSeconds":1}]})"));
    EXPECT_FALSE(decoded(R"({"sessions":[{"start":1,"startPercent":90,"endPercent":80,"awakeSeconds":1}]})"));
    EXPECT_FALSE(decoded(R"({"sessions":[],"current":{"start":1}})"));
    EXPECT_FALSE(decoded("not json"));
    EXPECT_FALSE(BatterySessionTracker::decoded(std::nullopt));

    const auto wide = decoded(R"({"sessions":[{"start":1,"end":2,"startPercent":90.0,"endPercent":-9223372036854775808,"awakeSeconds":1e3}]})");
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->sessions()[0].startPercent, 90);
    EXPECT_EQ(wide->sessions()[0].endPercent, 0) << "kept within 0…100, so no difference overflows";
    EXPECT_EQ(wide->sessions()[0].start, Date::fromTimeIntervalSinceReferenceDate(1));

    const BatterySessionTracker broken({}, BatterySessionTracker::Current{t0, 90, t0, 90, nan});
    EXPECT_EQ(broken.encoded(), std::nullopt) << "no null in place of a number";
    EXPECT_EQ(BatterySessionTracker::settingsKey, "zentrol.battery.sessions.v1");
}

}  // namespace
}  // namespace zentrol
