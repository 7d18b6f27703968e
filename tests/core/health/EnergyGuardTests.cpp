#include <gtest/gtest.h>

#include <limits>

#include "core/health/EnergyGuardPolicy.h"

namespace zentrol {
namespace {

TEST(EnergyGuardPolicy, EngagedAndReason)
{
    struct Case {
        EnergyGuardPolicy policy;
        std::optional<EnergyGuardReason> reason;
    };
    const Case cases[] = {
        {{true, true, ThermalLevel::critical}, EnergyGuardReason::lowPowerMode()},
        {{true, false, ThermalLevel::serious}, EnergyGuardReason::thermal(ThermalLevel::serious)},
        {{true, false, ThermalLevel::critical}, EnergyGuardReason::thermal(ThermalLevel::critical)},
        {{true, false, ThermalLevel::fair}, std::nullopt},
        {{false, true, ThermalLevel::critical}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.policy.reason(), c.reason);
        EXPECT_EQ(c.policy.isEngaged(), c.reason.has_value());
    }
    EXPECT_NE(EnergyGuardReason::thermal(ThermalLevel::serious), EnergyGuardReason::thermal(ThermalLevel::critical));
    EXPECT_EQ(EnergyGuardPolicy::settingsKey, "zentrol.energyGuard.enabled");
}

TEST(EnergyGuardPolicy, Periods)
{
    const EnergyGuardPolicy off{true, false, ThermalLevel::nominal};
    const EnergyGuardPolicy on{true, true, ThermalLevel::nominal};
    struct Case {
        const EnergyGuardPolicy& policy;
        bool foreground;
        double base, background, period, perMinute;
    };
    const Case cases[] = {
        {off, true, 2, 5, 2, 30},  {off, false, 2, 5, 5, 12},  {on, true, 2, 5, 5, 12},  {on, false, 2, 5, 15, 4},
        {on, true, 10, 30, 10, 6}, {on, false, 10, 30, 30, 2}, {off, true, 0, 5, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.policy.interval(c.foreground, c.base, c.background), c.period);
        EXPECT_EQ(c.policy.samplesPerMinute(c.foreground, c.base, c.background), c.perMinute);
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(on.interval(true, nan, nan), 5) << "a NaN period still gets the floor";
    EXPECT_EQ(off.samplesPerMinute(true, nan, 5), 0);
}

TEST(EnergyGuardReason, Explanations)
{
    EXPECT_EQ(EnergyGuardReason::lowPowerMode().explanation(),
              "Low Power Mode is on, so Zentrol samples less often (at most every 5 s) and pauses row sparklines.");
    EXPECT_EQ(EnergyGuardReason::thermal(ThermalLevel::serious).explanation(),
              "Your Mac is serious hot, so Zentrol samples less often (at most every 5 s) and pauses row sparklines.");
    EXPECT_EQ(EnergyGuardReason::thermal(ThermalLevel::critical).explanation(),
              "Your Mac is critical hot, so Zentrol samples less often (at most every 5 s) and pauses row sparklines.");
}

}  // namespace
}  // namespace zentrol
