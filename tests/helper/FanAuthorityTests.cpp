// The fan authority on a simulated SMC.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "helper/FanAuthority.h"
#include "tests/helper/HelperRigs.h"

namespace zentrol {
namespace {

using test::SMCRig;
using test::Writes;
using Status = HelperFanStatus;
using Result = FanAuthority::SetFanResult;

constexpr FanAuthority::Owner app = 1;
constexpr FanAuthority::Owner other = 2;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

struct Authority : SMCRig {
    FanAuthority fans{opener(), pause()};

    explicit Authority(SimulatedSMC::Config config = test::twoFanMac()) : SMCRig(std::move(config)) {}

    Result set(int64_t fan, double rpm, double lease = 30, FanAuthority::Owner owner = app)
    {
        return fans.setFan(fan, owner, clock.now(), rpm, lease);
    }
    Date expiry(int64_t fan) const { return fans.forced().at(fan).lease.expiry; }
};

TEST(FanAuthority, ForcingClampsToTheMaximumAndTakesAMinuteAtMost)
{
    Authority a;
    const Date start = a.clock.now();
    EXPECT_EQ(a.set(0, 8000, 500), (Result{Status::ok, 6000.0}));
    EXPECT_EQ(a.smc.writes(), (Writes{{"Ftst", 1}, {"F0Md", 1}, {"F0Tg", 6000}}));
    EXPECT_EQ(a.expiry(0), start + 60);
    EXPECT_EQ(a.fans.forced().at(0).owner, app);
    EXPECT_TRUE(a.smc.isForced(0));
    EXPECT_FALSE(a.smc.isForced(1));
    EXPECT_EQ(a.pauses, 0) << "the mode read back at once";
}

TEST(FanAuthority, TheModeWriteIsReadBackUntilItHolds)
{
    Authority a;
    a.smc.failNext("F0Md", SMCCommand::readBytes, 3);
    EXPECT_EQ(a.set(0, 3000), (Result{Status::ok, 3000.0}));
    EXPECT_EQ(a.pauses, 3);
    EXPECT_EQ(a.smc.writes(), (Writes{{"Ftst", 1}, {"F0Md", 1}, {"F0Md", 1}, {"F0Md", 1}, {"F0Md", 1}, {"F0Tg", 3000}}));
}

TEST(FanAuthority, ASpeedThatIsNotANumberNeverOpensTheSMC)
{
    for (double rpm : {nan, inf, -inf}) {
        SCOPED_TRACE(rpm);
        Authority a;
        EXPECT_EQ(a.set(0, rpm), (Result{Status::badValue, 0.0}));
        EXPECT_EQ(a.opened, 0);
        EXPECT_EQ(a.fans.smcState(), FanAuthority::SMCState::untried);
        EXPECT_EQ(a.smc.driverCalls(), 0u);
    }
}

TEST(FanAuthority, FanIndexesBeyondTheCountOrFour)
{
    struct Case {
        const char* name;
        size_t fans;
        int64_t index;
        Status status;
    };
    const Case cases[] = {
        {"index 7 on two fans", 2, 7, Status::badFan},  {"index 2 on two fans", 2, 2, Status::badFan},
        {"index -1", 2, -1, Status::badFan},            {"index 4 on six fans", 6, 4, Status::badFan},
        {"index 3 on six fans", 6, 3, Status::ok},       {"index 1 on two fans", 2, 1, Status::ok},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Authority a(test::twoFanMac(c.fans));
        EXPECT_EQ(a.set(c.index, 2000).status, c.status);
        if (c.status != Status::ok) {
            EXPECT_EQ(a.set(c.index, 2000).appliedRPM, 0.0);
            EXPECT_TRUE(a.smc.writes().empty());
        }
    }

    Authority unreadable;
    unreadable.smc.failNext("FNum", SMCCommand::readBytes);
    EXPECT_EQ(unreadable.set(0, 2000), (Result{Status::badFan, 0.0})) << "a fan count that can't be read";
}

TEST(FanAuthority, TargetsAreClampedIntoTheLimitsBeforeAnyWrite)
{
    Authority a;
    EXPECT_EQ(a.set(0, 100), (Result{Status::ok, 1200.0}));
    EXPECT_EQ(a.smc.writes().back(), (std::pair<std::string, double>{"F0Tg", 1200}));
    const size_t mark = a.mark();
    EXPECT_EQ(a.set(0, 9000), (Result{Status::ok, 6000.0})) << "a re-target too";
    EXPECT_EQ(a.writesSince(mark), (Writes{{"F0Tg", 6000}}));
    EXPECT_EQ(a.set(0, -500), (Result{Status::ok, 1200.0})) << "below zero is the minimum";
}

TEST(FanAuthority, LimitsThatAreMissingOrImplausible)
{
    struct Case {
        const char* name;
        double min, max;
        bool failMinimumRead;
    };
    const Case cases[] = {
        {"maximum above 12000", 1200, 13000, false},
        {"minimum unreadable", 1200, 6000, true},
        {"minimum equals maximum", 3000, 3000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto mac = test::twoFanMac();
        mac.fans[0] = {c.min, c.max, c.min};
        Authority a(mac);
        if (c.failMinimumRead) a.smc.failNext("F0Mn", SMCCommand::readBytes);
        EXPECT_EQ(a.set(0, 2000), (Result{Status::noLimits, 0.0}));
        EXPECT_TRUE(a.smc.writes().empty());
    }
}

TEST(FanAuthority, LeaseLengths)
{
    struct Case {
        double requested, length;
    };
    for (const Case c : {Case{nan, 30}, Case{inf, 30}, Case{-inf, 30}, Case{0.2, 1}, Case{500, 60}, Case{12.5, 12.5}}) {
        SCOPED_TRACE(c.requested);
        Authority a;
        ASSERT_EQ(a.set(0, 2000, c.requested).status, Status::ok);
        EXPECT_EQ(a.expiry(0), a.clock.now() + c.length);
    }
}

TEST(FanAuthority, TheUnlockIsWrittenOnceAndClearedWithTheLastFan)
{
    Authority a;
    ASSERT_EQ(a.set(0, 2000).status, Status::ok);
    size_t mark = a.mark();
    ASSERT_EQ(a.set(1, 2500).status, Status::ok);
    EXPECT_EQ(a.writesSince(mark), (Writes{{"F1Md", 1}, {"F1Tg", 2500}})) << "Ftst is already set";

    mark = a.mark();
    EXPECT_EQ(a.fans.restoreAutomatic(0), Status::ok);
    EXPECT_EQ(a.writesSince(mark), (Writes{{"F0Md", 0}})) << "fan 1 still needs the unlock";
    mark = a.mark();
    EXPECT_EQ(a.fans.restoreAutomatic(1), Status::ok);
    EXPECT_EQ(a.writesSince(mark), (Writes{{"F1Md", 0}, {"Ftst", 0}}));
    EXPECT_TRUE(a.fans.forced().empty());
    EXPECT_FALSE(a.fans.hasWorkLeft());
}

TEST(FanAuthority, AMacWithOnlyTheForceMask)
{
    Authority a(SimulatedSMC::intelMac(2));
    SMCClient someoneElse(a.smc);
    ASSERT_TRUE(someoneElse.write("FS! ", 1));
    size_t mark = a.mark();
    EXPECT_EQ(a.set(1, 2000), (Result{Status::ok, 2000.0}));
    EXPECT_EQ(a.writesSince(mark), (Writes{{"FS! ", 3}, {"F1Tg", 2000}}));
    mark = a.mark();
    EXPECT_EQ(a.fans.restoreAutomatic(0), Status::ok);
    EXPECT_EQ(a.writesSince(mark), (Writes{{"FS! ", 2}})) << "fan 1's bit stays";
}

TEST(FanAuthority, AModeThatNeverReadsBackIsGivenBack)
{
    Authority a;
    a.smc.failNext("F0Md", SMCCommand::readBytes, 1000);
    const Date start = a.clock.now();
    EXPECT_EQ(a.set(0, 3000), (Result{Status::writeFailed, 0.0}));
    EXPECT_EQ(a.pauses, 20);
    EXPECT_NEAR(a.clock.now().timeIntervalSince(start), 1.0, 1e-9);
    EXPECT_TRUE(a.fans.forced().empty());
    EXPECT_TRUE(a.fans.owed().empty()) << "the give-back itself went through";
    EXPECT_EQ(a.smc.writes().back(), (std::pair<std::string, double>{"Ftst", 0}));
    a.clock.advance(1);
    EXPECT_FALSE(a.smc.isForced(0));
}

TEST(FanAuthority, ARetargetWritesOnlyTheTargetAndRenewsTheLease)
{
    Authority a;
    ASSERT_EQ(a.set(0, 2000, 30, app).status, Status::ok);
    a.clock.advance(10);
    const size_t mark = a.mark();
    EXPECT_EQ(a.set(0, 2600, 30, other), (Result{Status::ok, 2600.0}));
    EXPECT_EQ(a.writesSince(mark), (Writes{{"F0Tg", 2600}}));
    EXPECT_EQ(a.expiry(0), a.clock.now() + 30);
    EXPECT_EQ(a.fans.forced().at(0).owner, other);

    a.smc.failNext("F0Tg", SMCCommand::writeBytes);
    EXPECT_EQ(a.set(0, 2700), (Result{Status::writeFailed, 0.0}));
    EXPECT_TRUE(a.fans.forced().empty()) << "a failed re-target gives the fan back";
    EXPECT_FALSE(a.smc.isForced(0));
}

TEST(FanAuthority, GivingBackEveryFan)
{
    Authority a(test::twoFanMac(3));
    ASSERT_EQ(a.set(1, 2000).status, Status::ok);
    size_t mark = a.mark();
    EXPECT_EQ(a.fans.restoreAutomatic(FanAuthority::allFans), Status::ok);
    EXPECT_EQ(a.writesSince(mark), (Writes{{"F0Md", 0}, {"F1Md", 0}, {"F2Md", 0}, {"Ftst", 0}}))
        << "every fan the SMC reports, forced or not";

    ASSERT_EQ(a.set(2, 2000).status, Status::ok);
    a.smc.failNext("FNum", SMCCommand::readBytes);
    mark = a.mark();
    EXPECT_EQ(a.fans.restoreAutomatic(FanAuthority::allFans), Status::ok);
    EXPECT_EQ(a.writesSince(mark), (Writes{{"F2Md", 0}, {"Ftst", 0}})) << "without a fan count: the forced fans";

    // An unlock left set by an earlier run is cleared.
    Authority fresh;
    ASSERT_EQ(fresh.set(0, 2000).status, Status::ok);
    FanAuthority restarted(fresh.opener(), fresh.pause());
    mark = fresh.mark();
    EXPECT_EQ(restarted.restoreAutomatic(FanAuthority::allFans), Status::ok);
    EXPECT_EQ(fresh.writesSince(mark), (Writes{{"F0Md", 0}, {"F1Md", 0}, {"Ftst", 0}}));
}

TEST(FanAuthority, GivingBackOneFanOrAnIndexThatIsNoFan)
{
    Authority a;
    const size_t mark = a.mark();
    EXPECT_EQ(a.fans.restoreAutomatic(2), Status::ok) << "fan 2 of a two-fan Mac: nothing it describes";
    EXPECT_EQ(a.writesSince(mark), Writes{});
    for (int64_t index : {4, -2, 99}) EXPECT_EQ(a.fans.restoreAutomatic(index), Status::badFan) << index;

    SMCRig without;
    without.available = false;
    FanAuthority none(without.opener(), without.pause());
    EXPECT_EQ(none.setFan(0, app, without.clock.now(), 2000, 30), (Result{Status::unsupported, 0.0}));
    EXPECT_EQ(none.restoreAutomatic(FanAuthority::allFans), Status::unsupported);
    EXPECT_EQ(none.restoreAutomatic(0), Status::ok) << "nothing is forced without an SMC";
    EXPECT_EQ(without.opened, 1) << "a failed open is not retried";
}

TEST(FanAuthority, LeasesLapseAtTheirExpiryAndOwnersReleaseTheirOwnFans)
{
    Authority a;
    ASSERT_EQ(a.set(0, 2000, 30, app).status, Status::ok);
    ASSERT_EQ(a.set(1, 2000, 45, other).status, Status::ok);
    a.fans.expire(a.expiry(0).addingTimeInterval(-0.001));
    EXPECT_EQ(a.fans.forced().size(), 2u);
    a.fans.expire(a.expiry(0));
    EXPECT_EQ(a.fans.forced().count(0), 0u) << "an expiry equal to the tick's time";
    EXPECT_EQ(a.fans.forced().count(1), 1u);

    a.fans.release(app);
    EXPECT_EQ(a.fans.forced().count(1), 1u) << "not this owner's fan";
    a.fans.release(other);
    EXPECT_TRUE(a.fans.forced().empty());
    EXPECT_FALSE(a.fans.hasWorkLeft());
    a.clock.advance(1);
    EXPECT_FALSE(a.smc.isForced(0) || a.smc.isForced(1));
}

TEST(FanAuthority, AFailedGiveBackIsOwedAndAnsweredAsAFailure)
{
    Authority a;
    ASSERT_EQ(a.set(0, 2000).status, Status::ok);
    a.smc.failNext("F0Md", SMCCommand::writeBytes, 2);
    const size_t mark = a.mark();
    EXPECT_EQ(a.fans.restoreAutomatic(0), Status::writeFailed);
    EXPECT_TRUE(a.fans.forced().empty()) << "its lease is gone";
    EXPECT_EQ(a.fans.owed(), std::set<int64_t>{0});
    EXPECT_TRUE(a.fans.hasWorkLeft());
    EXPECT_EQ(a.writesSince(mark), Writes{}) << "Ftst stays set, or the owed mode write would be ignored";

    a.fans.retryOwed();
    EXPECT_EQ(a.fans.owed(), std::set<int64_t>{0}) << "still refused";
    a.fans.retryOwed();
    EXPECT_TRUE(a.fans.owed().empty());
    EXPECT_FALSE(a.fans.hasWorkLeft());
    EXPECT_EQ(a.writesSince(mark), (Writes{{"F0Md", 0}, {"Ftst", 0}}));
    a.clock.advance(1);
    EXPECT_FALSE(a.smc.isForced(0));
}

TEST(FanAuthority, EveryGiveBackPathKeepsWhatFailed)
{
    struct Case {
        const char* name;
        std::function<void(FanAuthority&, Date)> giveBack;
    };
    const Case cases[] = {
        {"connection ended", [](FanAuthority& f, Date) { f.release(app); }},
        {"lease lapsed", [](FanAuthority& f, Date now) { f.expire(now + 31); }},
        {"sleep or termination", [](FanAuthority& f, Date) { f.restoreEverything(); }},
        {"give back all", [](FanAuthority& f, Date) { EXPECT_EQ(f.restoreAutomatic(-1), HelperFanStatus::writeFailed); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Authority a;
        ASSERT_EQ(a.set(0, 2000).status, Status::ok);
        a.smc.failNext("F0Md", SMCCommand::writeBytes);
        c.giveBack(a.fans, a.clock.now());
        EXPECT_EQ(a.fans.owed(), std::set<int64_t>{0});
        a.fans.restoreEverything();
        EXPECT_TRUE(a.fans.owed().empty());
        EXPECT_FALSE(a.fans.hasWorkLeft());
    }
}

TEST(FanAuthority, AnOwedFanCanBeForcedAgain)
{
    Authority a;
    ASSERT_EQ(a.set(0, 2000).status, Status::ok);
    a.smc.failNext("F0Md", SMCCommand::writeBytes);
    a.fans.release(app);
    ASSERT_EQ(a.fans.owed(), std::set<int64_t>{0});
    EXPECT_EQ(a.set(0, 3000), (Result{Status::ok, 3000.0}));
    EXPECT_TRUE(a.fans.owed().empty());
    EXPECT_EQ(a.fans.forced().count(0), 1u);
}

TEST(FanAuthority, AFailedUnlockClearIsAnsweredAndRetried)
{
    Authority a;
    ASSERT_EQ(a.set(0, 2000).status, Status::ok);
    a.smc.failNext("Ftst", SMCCommand::writeBytes);
    EXPECT_EQ(a.fans.restoreAutomatic(0), Status::writeFailed);
    EXPECT_TRUE(a.fans.owed().empty()) << "the fan itself is back";
    EXPECT_TRUE(a.fans.hasWorkLeft()) << "but the unlock is still set";
    EXPECT_EQ(a.smc.peek("Ftst"), 1);
    a.fans.expire(a.clock.now());
    EXPECT_EQ(a.smc.peek("Ftst"), 0) << "the next tick clears it";
    EXPECT_FALSE(a.fans.hasWorkLeft());
}

}  // namespace
}  // namespace zentrol
