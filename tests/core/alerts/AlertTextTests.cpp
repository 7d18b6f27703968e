#include <gtest/gtest.h>

#include <limits>

#include <nlohmann/json.hpp>

#include "core/alerts/AlertFiring.h"
#include "core/alerts/AlertRuleConfig.h"
#include "core/alerts/AlertValueFormat.h"
#include "core/alerts/AppAlertRule.h"
#include "core/system/DisplayUnits.h"

namespace zentrol {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

class AlertTextTest : public testing::Test {
protected:
    void TearDown() override { DisplayUnits::setCurrent(DisplayUnits::defaultUnits()); }
    static void perMac(int cores)
    {
        DisplayUnits::setCurrent(DisplayUnits(CPUScale::perMac, NetworkUnit::bytes, TemperatureUnit::celsius, cores));
    }
};

TEST_F(AlertTextTest, ValueWords)
{
    const std::pair<double, const char*> thermal[] = {{0, "Nominal"}, {1, "Fair"}, {2.4, "Serious"}, {2.5, "Critical"},
                                                      {3, "Critical"}, {7, "Serious"}, {-1, "Serious"}};
    for (const auto& [value, text] : thermal) EXPECT_EQ(AlertValueFormat::thermal(value), text) << value;
    const std::pair<double, const char*> pressure[] = {{1, "Normal"}, {2, "Warning"}, {3, "Warning"},
                                                       {0, "Warning"}, {3.5, "Critical"}, {4, "Critical"}};
    for (const auto& [value, text] : pressure) EXPECT_EQ(AlertValueFormat::pressure(value), text) << value;
    const std::pair<double, const char*> gigabytes[] = {{99.96e9, "100.0 GB"}, {100e9, "100 GB"}, {1.5e12, "1500 GB"},
                                                        {12.34e9, "12.3 GB"},  {-5, "0.0 GB"},    {nan, "0.0 GB"}};
    for (const auto& [value, text] : gigabytes) EXPECT_EQ(AlertValueFormat::gigabytes(value), text) << value;
}

TEST_F(AlertTextTest, KindTable)
{
    EXPECT_EQ(title(AlertKind::diskWrite), "Disk write burst");
    EXPECT_EQ(title(AlertKind::devIdle), "Idle dev server");
    EXPECT_EQ(limits(AlertKind::memoryGrowth).defaultThreshold, 1073741824.0);
    EXPECT_EQ(limits(AlertKind::lowDisk).maximumThreshold, 2e12);
    EXPECT_EQ(fromRawValue<AlertKind>("networkBurst"), AlertKind::networkBurst);
    EXPECT_EQ(fromRawValue<AlertKind>("gpu"), std::nullopt);
    EXPECT_TRUE(isSystemKind(AlertKind::lowDisk));
    EXPECT_FALSE(isSystemKind(AlertKind::appLimit));
}

TEST_F(AlertTextTest, ClampingRules)
{
    struct Case {
        AlertKind kind;
        double threshold, duration, wantThreshold, wantDuration;
    };
    const Case cases[] = {
        {AlertKind::cpu, 3, 1, 5, 5},
        {AlertKind::cpu, 2000, 7200, 1600, 3600},
        {AlertKind::cpu, nan, nan, 80, 120},
        {AlertKind::cpu, inf, -inf, 80, 120},
        {AlertKind::memoryPressure, 1, 60, 2, 60},
        {AlertKind::memoryPressure, 3, 60, 3, 60},
        {AlertKind::appLimit, 500, 60, 0, 60},
        {AlertKind::devIdle, 0.5, 60, 1, 60},
        {AlertKind::devIdle, 200, 60, 168, 60},
        {AlertKind::lowDisk, 5e8, 60, 1e9, 60},
    };
    for (const auto& c : cases) {
        const auto rule = AlertRuleConfig::clamped(c.kind, true, c.threshold, c.duration);
        EXPECT_EQ(rule.threshold, c.wantThreshold) << rawValue(c.kind) << " " << c.threshold;
        EXPECT_EQ(rule.durationSeconds, c.wantDuration) << rawValue(c.kind) << " " << c.duration;
    }
    EXPECT_EQ(AlertRuleConfig::withDefaults(AlertKind::cpu, true, std::nullopt, std::nullopt),
              (AlertRuleConfig{AlertKind::cpu, true, 80, 120}));
    EXPECT_EQ(AlertRuleConfig::withDefaults(AlertKind::cpu, true, 9999, std::nullopt).threshold, 9999);
}

TEST_F(AlertTextTest, RuleStoredFormIsStrict)
{
    const AlertRuleConfig rule{AlertKind::thermal, true, 2, 180};
    EXPECT_EQ(AlertRuleConfig::fromJSON(rule.toJSON()), rule);
    EXPECT_EQ(AlertRuleConfig::fromJSON(nlohmann::json{{"kind", "cpu"}, {"isEnabled", true}, {"threshold", 9000}}), std::nullopt);
    EXPECT_EQ(AlertRuleConfig::fromJSON(nlohmann::json{{"kind", "cpu"}, {"isEnabled", 1}, {"threshold", 90}, {"durationSeconds", 5}}),
              std::nullopt);
    EXPECT_EQ(AlertRuleConfig::fromJSON(nlohmann::json{{"kind", "cpu"}, {"isEnabled", true}, {"threshold", 9000}, {"durationSeconds", 1}}),
              (AlertRuleConfig{AlertKind::cpu, true, 9000, 1}))
        << "reading one rule on its own does not clamp";
}

TEST_F(AlertTextTest, FiringTitlesAndMessages)
{
    const auto firing = [](AlertKind kind, std::string name, std::string app, double value, double sustained,
                           std::optional<std::string> detail = std::nullopt) {
        return AlertFiring{kind, 4242, std::move(name), std::move(app), value, sustained, std::move(detail)};
    };
    EXPECT_EQ(firing(AlertKind::cpu, "Xcode", "Xcode", 1, 1).title(), "High CPU: Xcode");
    EXPECT_EQ(firing(AlertKind::thermal, "macOS", "Whatever", 2, 1).title(), "Running hot");

    const std::pair<AlertFiring, const char*> messages[] = {
        {firing(AlertKind::cpu, "renderer", "Mail", 153.2, 120), "Using 153.2% CPU (renderer) for 2m 00s."},
        {firing(AlertKind::cpu, "Mail", "Mail", 153.2, 120), "Using 153.2% CPU for 2m 00s."},
        {firing(AlertKind::memoryGrowth, "Mail", "Mail", -7, 600), "Memory grew by 0 B in 10m 00s."},
        {firing(AlertKind::memoryGrowth, "w", "Mail", 1073741824.9, 600), "Memory grew by 1.00 GB (w) in 10m 00s."},
        {firing(AlertKind::diskWrite, "Mail", "Mail", 2048, 30, "ignored"), "Writing 2 KB/s to disk for 30s."},
        {firing(AlertKind::thermal, "macOS", "macOS", 3, 200, "Xcode is the busiest app."),
         "Thermal state critical for 3m 20s; macOS is slowing the Mac down. Xcode is the busiest app."},
        {firing(AlertKind::memoryPressure, "macOS", "macOS", 2, 300), "Memory pressure warning for 5m 00s."},
        {firing(AlertKind::networkBurst, "macOS", "macOS", 1048576, 60), "Network traffic at 1.0 MB/s for 1m 00s."},
        {firing(AlertKind::lowDisk, "Macintosh HD", "macOS", 8.5e9, 5), "Only 8.5 GB free on Macintosh HD."},
        {firing(AlertKind::temperature, "macOS", "macOS", 96.5, 120, "Xcode is the busiest app."),
         "CPU at 97° for 2m 00s. Xcode is the busiest app."},
        {firing(AlertKind::appLimit, "Mail", "Mail", 1, 300), "Over its limit for 5m 00s."},
        {firing(AlertKind::appLimit, "Mail", "Mail", 1, 300, "Using 1 GB"), "Using 1 GB for 5m 00s."},
        {firing(AlertKind::devIdle, "node", "node", 18000, 18000), "node (PID 4242) has been idle for 5h 00m."},
    };
    for (const auto& [f, text] : messages) EXPECT_EQ(f.message(), text);
}

TEST_F(AlertTextTest, RuleSummaries)
{
    const std::pair<AlertRuleConfig, const char*> cases[] = {
        {{AlertKind::cpu, true, 800, 120}, "CPU > 800% for 2m 00s"},
        {{AlertKind::memoryGrowth, true, 1073741824.0, 600}, "Memory grows by 1.00 GB within 10m 00s"},
        {{AlertKind::diskWrite, true, 104857600.0, 30}, "Disk writes > 100.0 MB/s for 30s"},
        {{AlertKind::thermal, true, 2, 180}, "Thermal state serious or worse for 3m 00s"},
        {{AlertKind::memoryPressure, true, 4, 300}, "Memory pressure critical for 5m 00s"},
        {{AlertKind::networkBurst, true, 52428800.0, 60}, "Network > 50.0 MB/s for 1m 00s"},
        {{AlertKind::lowDisk, true, 1e10, 5}, "Startup disk below 10.0 GB free"},
        {{AlertKind::temperature, true, 94.5, 120}, "CPU above 95° for 2m 00s"},
        {{AlertKind::appLimit, true, 0, 300}, "Per-app limits"},
        {{AlertKind::devIdle, true, 4, 5}, "Dev server idle for 4 h"},
    };
    for (const auto& [rule, text] : cases) EXPECT_EQ(rule.summary(), text);
    perMac(8);
    EXPECT_EQ((AlertRuleConfig{AlertKind::cpu, true, 800, 120}).summary(), "CPU > 100% for 2m 00s");
    EXPECT_EQ((AlertRuleConfig{AlertKind::cpu, true, 1600, 120}).summary(), "CPU > 200% for 2m 00s") << "no cap at 100";
}

TEST_F(AlertTextTest, AppRules)
{
    const AppAlertRule builder{"Builder", AppAlertRule::Metric::memory, 1, 1, true};
    EXPECT_EQ(builder.id(), "builder|memory");
    EXPECT_EQ((AppAlertRule{"ÉCLAIR", AppAlertRule::Metric::cpu, 1, 1, true}).id(), "éclair|cpu");
    EXPECT_EQ(builder.threshold, 1) << "built values stay until clamped";
    const auto clamped = builder.clamped();
    EXPECT_EQ(clamped.threshold, 67108864.0);
    EXPECT_EQ(clamped.durationSeconds, 5);
    EXPECT_EQ((AppAlertRule{"A", AppAlertRule::Metric::cpu, 10000, inf, true}).clamped().threshold, 6400);
    EXPECT_EQ((AppAlertRule{"A", AppAlertRule::Metric::cpu, 10000, inf, true}).clamped().durationSeconds, 300);
    EXPECT_EQ((AppAlertRule{"A", AppAlertRule::Metric::memory, nan, 60, true}).clamped().threshold, 67108864.0);

    EXPECT_EQ(AppAlertRule::valueText(AppAlertRule::Metric::cpu, 149.5), "150%");
    EXPECT_EQ(AppAlertRule::valueText(AppAlertRule::Metric::cpu, 149.4), "149%");
    EXPECT_EQ(AppAlertRule::valueText(AppAlertRule::Metric::memory, -3), "0 B");
    EXPECT_EQ((AppAlertRule{"A", AppAlertRule::Metric::cpu, 150, 300, true}).summary(), "CPU above 150% for 5m 00s");

    EXPECT_EQ(AppAlertRule::fromJSON(builder.toJSON()), builder);
    auto missing = builder.toJSON();
    missing.erase("isEnabled");
    EXPECT_EQ(AppAlertRule::fromJSON(missing), std::nullopt);
    auto gpu = builder.toJSON();
    gpu["metric"] = "gpu";
    EXPECT_EQ(AppAlertRule::fromJSON(gpu), std::nullopt);
}

}  // namespace
}  // namespace zentrol
