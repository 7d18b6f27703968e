#include <gtest/gtest.h>

#include "core/network/ports/DevIdleTracker.h"

namespace zentrol {
namespace {

Date at(double seconds) { return Date::fromTimeIntervalSince1970(1'000'000 + seconds); }

ProcessRow row(int32_t pid, std::optional<uint64_t> cpuNs, std::optional<uint64_t> disk = std::nullopt,
               std::optional<Date> start = at(-10))
{
    ProcessRow r;
    r.sample.pid = pid;
    r.sample.cpuTimeNs = cpuNs;
    r.sample.startTime = start;
    if (disk) r.sample.io = ProcessIOCounters{*disk / 2, *disk - *disk / 2, 0, 0};
    return r;
}

TEST(DevIdleTracker, NewServerTurnsIdleAfterFifteenQuietMinutes)
{
    DevIdleTracker t;
    t.update({row(7, 1000)}, at(0));
    EXPECT_EQ(t.state(7, nullptr, at(899)), DevIdleState::active());
    t.update({row(7, 1000)}, at(600));
    EXPECT_EQ(t.state(7, nullptr, at(900)), DevIdleState::idle(at(0)));
    EXPECT_EQ(t.idleSeconds(7, nullptr, at(1000)), 1000);
    EXPECT_EQ(t.state(8, nullptr, at(5000)), DevIdleState::active());
    EXPECT_EQ(t.idleSeconds(8, nullptr, at(5000)), std::nullopt);
}

TEST(DevIdleTracker, ActivityThresholdsAreInclusive)
{
    struct Case {
        const char* name;
        uint64_t cpuDelta;
        uint64_t diskDelta;
        bool active;
    };
    // Over 10 s: 0.2 % of a core is 20 ms of CPU; 262144 B/s is 2621440 bytes.
    const std::vector<Case> cases = {
        {"cpu at threshold", 20'000'000, 0, true},
        {"cpu below", 19'999'999, 0, false},
        {"disk at threshold", 0, 2'621'440, true},
        {"disk below", 0, 2'621'439, false},
    };
    for (const auto& c : cases) {
        DevIdleTracker t;
        t.update({row(7, 1'000'000, 4096)}, at(0));
        t.update({row(7, 1'000'000 + c.cpuDelta, 4096 + c.diskDelta)}, at(10));
        const auto expected = c.active ? DevIdleState::active() : DevIdleState::idle(at(0));
        EXPECT_EQ(t.state(7, nullptr, at(900)), expected) << c.name;
    }
}

TEST(DevIdleTracker, StaleStepsAndFallingCountersAreNoActivity)
{
    DevIdleTracker t;
    t.update({row(7, 5'000'000'000)}, at(0));
    // Not later: nothing changes, not even the remembered counter.
    t.update({row(7, 1)}, at(0));
    t.update({row(7, 5'100'000'000)}, at(10));
    EXPECT_EQ(t.state(7, nullptr, at(900)), DevIdleState::active());  // active at 10

    DevIdleTracker falling;
    falling.update({row(7, 5'000'000'000)}, at(0));
    falling.update({row(7, 1'000)}, at(10));  // went down: remembered, no activity
    falling.update({row(7, 1'000)}, at(20));
    EXPECT_EQ(falling.state(7, nullptr, at(900)), DevIdleState::idle(at(0)));
    falling.update({row(7, 100'000'000)}, at(30));  // up from the lower value
    EXPECT_EQ(falling.state(7, nullptr, at(900)), DevIdleState::active());
}

TEST(DevIdleTracker, ReusedPidStartsAfreshAndMissingPidsAreDropped)
{
    DevIdleTracker t;
    t.update({row(7, 0, std::nullopt, at(-10))}, at(0));
    t.update({row(7, 0, std::nullopt, at(-10.0005))}, at(500));
    EXPECT_EQ(t.state(7, nullptr, at(900)), DevIdleState::idle(at(0)));
    t.update({row(7, 0, std::nullopt, at(400))}, at(600));
    EXPECT_EQ(t.state(7, nullptr, at(1400)), DevIdleState::active());
    EXPECT_EQ(t.state(7, nullptr, at(1500)), DevIdleState::idle(at(600)));

    t.update({row(0, 1), row(-3, 1)}, at(700));
    EXPECT_EQ(t.trackCount(), 0u);
    t.update({row(9, 1)}, at(800));
    t.reset();
    EXPECT_EQ(t.trackCount(), 0u);
}

TEST(DevIdleTracker, OldServersWithLittleLifetimeCPUAreBarelyUsed)
{
    DevIdleTracker t;
    const Date start = at(-100'000);
    auto old = row(7, 1'000'000'000, std::nullopt, start);  // 1 s of CPU in 100000 s
    t.update({old}, at(0));
    EXPECT_EQ(t.state(7, &old, at(900)), DevIdleState::barelyUsed(100'900));
    EXPECT_EQ(t.idleSeconds(7, &old, at(900)), 900);
    EXPECT_EQ(t.state(7, nullptr, at(900)), DevIdleState::idle(at(0)));
    auto noCPU = old;
    noCPU.sample.cpuTimeNs.reset();
    EXPECT_EQ(t.state(7, &noCPU, at(900)), DevIdleState::idle(at(0)));
    auto busy = row(7, 1'000'000'000'000, std::nullopt, start);
    EXPECT_EQ(t.state(7, &busy, at(900)), DevIdleState::idle(at(0)));
}

TEST(DevIdleState, Labels)
{
    EXPECT_EQ(DevIdleState::idle(at(0)).label(at(1200)), "idle 20 min");
    EXPECT_EQ(DevIdleState::barelyUsed(3 * 86400).label(at(0)), "up 3 days, barely used");
    EXPECT_EQ(DevIdleState::active().label(at(0)), std::nullopt);
    EXPECT_TRUE(DevIdleState::barelyUsed(1).isIdle());
    EXPECT_FALSE(DevIdleState::active().isIdle());
}

TEST(IdleDurationText, Steps)
{
    const std::vector<std::pair<double, std::string>> cases = {
        {0, "0 min"},        {59, "0 min"},          {60, "1 min"},      {3599, "59 min"},     {3600, "1 h"},
        {14399, "3 h"},      {48 * 3600 - 1, "47 h"}, {48 * 3600, "2 days"}, {-5, "0 min"},   {NAN, "0 min"},
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(idleDurationText(seconds), text) << seconds;
}

TEST(IdleDevSummary, TextAndFreedText)
{
    DevProcess one;
    one.pid = 1;
    EXPECT_EQ(IdleDevSummary({one}).text(), "1 dev server idle");
    EXPECT_EQ(IdleDevSummary(0, 0, {}).text(), "0 dev servers idle");

    DevProcess a, b;
    a.memoryBytes = 512;
    a.ports = {8000, 3000, 3001, 3002};
    b.ports = {3000, 5000, 5173, 9000};
    const IdleDevSummary summary({a, b});
    EXPECT_EQ(summary, IdleDevSummary(2, 512, {3000, 3001, 3002, 5000, 5173, 8000, 9000}));
    EXPECT_EQ(summary.text(), "2 dev servers idle \xC2\xB7 512 B \xC2\xB7 ports 3000, 3001, 3002, 5000, 5173, 8000\xE2\x80\xA6");
    EXPECT_EQ(IdleDevSummary(1, 0, {3000}).text(), "1 dev server idle \xC2\xB7 port 3000");

    EXPECT_EQ(IdleDevSummary::freedText(512, {}), "Freed 512 B");
    EXPECT_EQ(IdleDevSummary::freedText(512, {5173}), "Freed 512 B and port 5173");
    EXPECT_EQ(IdleDevSummary::freedText(0, {5173, 3000, 3000}), "Freed 0 B and ports 3000, 3000, 5173");
}

}  // namespace
}  // namespace zentrol
