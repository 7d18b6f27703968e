#include <gtest/gtest.h>

#include "core/process/ProcessLifecycleTracker.h"
#include "core/process/RestartLoop.h"

namespace zentrol {
namespace {

Date at(double seconds) { return Date::fromTimeIntervalSince1970(seconds); }

EndedProcess run(double start, double lastSeen, double endedAt, std::string path = "/usr/bin/crashy",
                 uint32_t uid = 501)
{
    EndedProcess e;
    e.pid = static_cast<int32_t>(start) + 100;
    e.name = "crashy";
    e.path = std::move(path);
    e.uid = uid;
    e.startTime = at(start);
    e.lastSeen = at(lastSeen);
    e.endedAt = at(endedAt);
    return e;
}

ProcessRow running(double start, std::string path = "/usr/bin/crashy", int32_t pid = 999)
{
    ProcessRow r;
    r.sample.pid = pid;
    r.sample.name = "crashy";
    r.sample.path = std::move(path);
    r.sample.uid = 501;
    r.sample.startTime = at(start);
    return r;
}

// Runs of 5 s, each followed by the next start 2 s after it was last seen,
// newest first as the tracker keeps them.
std::vector<EndedProcess> fiveSecondRuns(int count)
{
    std::vector<EndedProcess> runs;
    for (int i = count - 1; i >= 0; --i) {
        const double start = i * 7.0;
        runs.push_back(run(start, start + 5, start + 6));
    }
    return runs;
}

TEST(RestartLoop, ThreeRunsAreNotALoop)
{
    EXPECT_TRUE(RestartLoop::detect(fiveSecondRuns(3), std::vector<ProcessRow>{}, at(100)).empty());
}

TEST(RestartLoop, FourRunsWithTheLastStillRunning)
{
    const auto loops = RestartLoop::detect(fiveSecondRuns(3), {running(21)}, at(100));
    ASSERT_EQ(loops.size(), 1u);
    EXPECT_EQ(loops[0].relaunches, 3);
    EXPECT_TRUE(loops[0].isRunning);
    EXPECT_EQ(loops[0].typicalLifetime, 5.0);
    EXPECT_EQ(loops[0].badge(), "Restarting ×4");
    EXPECT_EQ(loops[0].name, "crashy");
    EXPECT_EQ(loops[0].key, std::string("501") + '\0' + "/usr/bin/crashy");
}

TEST(RestartLoop, FourEndedRuns)
{
    const auto loops = RestartLoop::detect(fiveSecondRuns(4), std::vector<RestartLoop::Running>{});
    ASSERT_EQ(loops.size(), 1u);
    EXPECT_EQ(loops[0].relaunches, 3) << "the last run has no next start";
    EXPECT_FALSE(loops[0].isRunning);
    EXPECT_EQ(loops[0].badge(), "Restarting ×3");
}

TEST(RestartLoop, NextStartToleranceAndTheBackgroundBound)
{
    // Three counted runs; the fourth run's start decides whether run 3 counts.
    const auto withNext = [](double nextStart) {
        auto runs = std::vector<EndedProcess>{run(nextStart, nextStart + 5, nextStart + 6), run(14, 19, 20),
                                              run(7, 12, 13), run(0, 5, 6)};
        return RestartLoop::detect(runs, std::vector<RestartLoop::Running>{});
    };
    ASSERT_EQ(withNext(18.5).size(), 1u) << "0.5 s before the last sighting still counts";
    EXPECT_TRUE(withNext(17.5).empty()) << "1.5 s before does not";

    // Last seen at 10:00:00 (100), noticed ended at 10:01:00 (160): a start
    // at 10:00:50 (150) counts, since the end lies anywhere up to the notice.
    const auto backgroundRuns = [](double noticedAt) {
        return std::vector<EndedProcess>{run(162, 165, 166), run(157, 160, 161), run(150, 155, 156),
                                         run(0, 100, noticedAt)};
    };
    const auto loops = RestartLoop::detect(backgroundRuns(160), std::vector<RestartLoop::Running>{});
    ASSERT_EQ(loops.size(), 1u);
    EXPECT_EQ(loops[0].relaunches, 3);
    EXPECT_TRUE(RestartLoop::detect(backgroundRuns(110), std::vector<RestartLoop::Running>{}).empty())
        << "noticed at once, the bound is the last sighting plus 30 s";
}

TEST(RestartLoop, LongRunsNeverCount)
{
    // Runs of exactly 300 s, each followed by the next start at once.
    std::vector<EndedProcess> runs;
    for (int i = 3; i >= 0; --i) runs.push_back(run(i * 301.0, i * 301.0 + 300, i * 301.0 + 301));
    EXPECT_TRUE(RestartLoop::detect(runs, std::vector<RestartLoop::Running>{}).empty());
}

TEST(RestartLoop, CopiesSideBySideAreNotALoop)
{
    const std::vector<ProcessRow> three{running(30, "/usr/bin/crashy", 1), running(31, "/usr/bin/crashy", 2),
                                        running(32, "/usr/bin/crashy", 3)};
    EXPECT_TRUE(RestartLoop::detect(fiveSecondRuns(4), three, at(100)).empty());

    // Spans overlapping three deep.
    std::vector<EndedProcess> overlapping{run(3, 8, 9), run(2, 8, 9), run(1, 8, 9), run(0, 8, 9), run(10, 12, 13)};
    EXPECT_TRUE(RestartLoop::detect(overlapping, std::vector<RestartLoop::Running>{}).empty());
}

TEST(RestartLoop, RunningProcessesOnlyJoinKnownPrograms)
{
    const auto loops = RestartLoop::detect(fiveSecondRuns(4), {running(40, "/usr/bin/other")}, at(100));
    ASSERT_EQ(loops.size(), 1u);
    EXPECT_FALSE(loops[0].isRunning);
}

TEST(RestartLoop, KeysSeparatePathsAndUsers)
{
    auto a = fiveSecondRuns(4);
    auto b = fiveSecondRuns(5);
    for (auto& e : b) e.path = "/opt/crashy";
    auto c = fiveSecondRuns(4);
    for (auto& e : c) e.uid = 502;
    std::vector<EndedProcess> all;
    for (const auto* list : {&a, &b, &c}) all.insert(all.end(), list->begin(), list->end());
    const auto loops = RestartLoop::detect(all, std::vector<RestartLoop::Running>{});
    ASSERT_EQ(loops.size(), 3u);
    EXPECT_EQ(loops[0].relaunches, 4);
    EXPECT_LT(loops[1].key, loops[2].key) << "equal counts by key";
    EXPECT_EQ(RestartLoop::relaunchCounts(loops), (std::map<std::string, int64_t>{{"crashy", 4}}));
    EXPECT_EQ(RestartLoop::relaunchCountsByName(all), (std::map<std::string, int64_t>{{"crashy", 4}}));
    EXPECT_EQ(RestartLoop::identityKey("node", std::nullopt, 0), std::string("0") + '\0' + "node");
    EXPECT_EQ(RestartLoop::identityKey("node", std::string(), 0), std::string("0") + '\0');
}

TEST(RestartLoop, TypicalLifetimeIsTheUpperMiddle)
{
    std::vector<EndedProcess> runs;
    const double lifetimes[] = {8, 6, 4, 2};
    double start = 100;
    for (double lifetime : lifetimes) {
        runs.push_back(run(start, start + lifetime, start + lifetime + 1));
        start -= 20;
    }
    const auto loops = RestartLoop::detect(runs, {running(130)}, at(200));
    ASSERT_EQ(loops.size(), 1u);
    EXPECT_EQ(loops[0].relaunches, 4);
    EXPECT_EQ(loops[0].typicalLifetime, 6.0);
}

TEST(RestartLoop, PeakOverlap)
{
    using S = RestartLoop::Span;
    EXPECT_EQ(RestartLoop::peakOverlap({}), 0);
    EXPECT_EQ(RestartLoop::peakOverlap({S{at(0), at(5)}, S{at(5), at(9)}}), 1) << "touching spans don't overlap";
    EXPECT_EQ(RestartLoop::peakOverlap({S{at(0), std::nullopt}, S{at(1), at(3)}, S{at(2), at(4)}}), 3);
}

TEST(RestartLoop, Texts)
{
    EXPECT_EQ(RestartLoop::badgeText(2, true), std::nullopt);
    EXPECT_EQ(RestartLoop::badgeText(3, false), "Restarting ×3");
    RestartLoop loop{"k", "crashy", 5, 12.0, false};
    EXPECT_EQ(loop.description(),
              "crashy quit and was started again 5 times in the last 10 minutes. Each run lasted about 12s. "
              "That usually means it crashes on launch and launchd or its app keeps restarting it. "
              "Check Console for crash reports, or disable its login item / launch agent.");
    loop.typicalLifetime.reset();
    EXPECT_EQ(loop.description(),
              "crashy quit and was started again 5 times in the last 10 minutes. That usually means it crashes on "
              "launch and launchd or its app keeps restarting it. Check Console for crash reports, or disable its "
              "login item / launch agent.");
}

TEST(RestartLoop, TheTrackerFindsLoopsAcrossUpdates)
{
    ProcessLifecycleTracker tracker;
    double now = 0;
    for (int i = 0; i < 4; ++i) {
        ProcessRow r = running(now, "/usr/bin/crashy", 100 + i);
        tracker.update({r}, {}, at(now));
        tracker.update({r}, {}, at(now + 5));
        now += 7;
        tracker.update({}, {}, at(now - 1));
    }
    tracker.update({running(now, "/usr/bin/crashy", 200)}, {}, at(now));
    const auto loops = tracker.restartLoops();
    ASSERT_EQ(loops.size(), 1u);
    EXPECT_EQ(loops[0].relaunches, 4);
    EXPECT_TRUE(loops[0].isRunning);
    EXPECT_EQ(loops[0].badge(), "Restarting ×5");
    EXPECT_EQ(tracker.relaunchCountsByName(), (std::map<std::string, int64_t>{{"crashy", 4}}));
}

}  // namespace
}  // namespace zentrol
