#include <gtest/gtest.h>

#include "core/process/ProcessLifecycleTracker.h"

namespace zentrol {
namespace {

Date at(double seconds) { return Date::fromTimeIntervalSince1970(seconds); }

ProcessRow processLifecycleTrackerRow(int32_t pid, std::optional<double> start, std::optional<uint64_t> footprint = std::nullopt,
               std::string name = "worker")
{
    ProcessRow r;
    r.sample.pid = pid;
    r.sample.name = std::move(name);
    r.sample.path = "/usr/bin/" + r.sample.name;
    r.sample.uid = 501;
    if (start) r.sample.startTime = at(*start);
    r.sample.footprintBytes = footprint;
    r.cpuPercent = 1.5;
    return r;
}

constexpr uint64_t MB = 1'000'000;

TEST(ProcessLifecycleTracker, FirstUpdateOnlyFillsTheLiveRecords)
{
    ProcessLifecycleTracker tracker;
    EXPECT_FALSE(tracker.update({processLifecycleTrackerRow(10, 1.0), processLifecycleTrackerRow(11, 2.0)}, {}, at(100)));
    EXPECT_TRUE(tracker.ended().empty());
    EXPECT_EQ(tracker.liveCount(), 2u);
    EXPECT_EQ(tracker.lastDate(), at(100));
}

TEST(ProcessLifecycleTracker, AVanishedProcessBecomesTheNewestEndedRecord)
{
    ProcessLifecycleTracker tracker;
    tracker.update({processLifecycleTrackerRow(10, 1.0, 5 * MB), processLifecycleTrackerRow(11, 2.0)}, {{10, "Worker App"}}, at(100));
    tracker.update({processLifecycleTrackerRow(10, 1.0, 7 * MB), processLifecycleTrackerRow(11, 2.0)}, {{10, "Worker App"}}, at(102));
    EXPECT_TRUE(tracker.update({processLifecycleTrackerRow(11, 2.0)}, {}, at(104)));
    ASSERT_EQ(tracker.ended().size(), 1u);
    const auto& gone = tracker.ended().front();
    EXPECT_EQ(gone.pid, 10);
    EXPECT_EQ(gone.lastSeen, at(102));
    EXPECT_EQ(gone.endedAt, at(104));
    EXPECT_EQ(gone.firstSeen, at(100));
    EXPECT_EQ(gone.peakMemory, 7 * MB);
    EXPECT_EQ(gone.appName, "Worker App");
    EXPECT_EQ(gone.lastCPU, 1.5);
    EXPECT_EQ(gone.lastRow, processLifecycleTrackerRow(10, 1.0, 7 * MB));
    EXPECT_FALSE(tracker.update({processLifecycleTrackerRow(11, 2.0)}, {}, at(106))) << "nothing new";
}

// A process that died and is not yet reaped reads as the kernel keeps a
// zombie: its 15-byte name, no path, no figures, and its app lost with them.
// It ends under its last full reading, seen last while it ran.
TEST(ProcessLifecycleTracker, AProcessLeftUnreapedEndsAsItsLastFullReading)
{
    ProcessLifecycleTracker tracker;
    const ProcessRow running = processLifecycleTrackerRow(10, 1.0, 9 * MB, "B68Editor Helper");
    ProcessRow zombie = processLifecycleTrackerRow(10, 1.0, 0, "B68Editor Helpe");
    zombie.sample.path.reset();
    zombie.sample.exited = true;
    zombie.cpuPercent.reset();
    tracker.update({running}, {{10, "B68Editor"}}, at(100));
    EXPECT_FALSE(tracker.update({zombie}, {}, at(102))) << "listed until it is reaped";
    EXPECT_FALSE(tracker.update({zombie}, {}, at(104)));
    EXPECT_TRUE(tracker.update({}, {}, at(106)));
    ASSERT_EQ(tracker.ended().size(), 1u);
    const EndedProcess& gone = tracker.ended().front();
    EXPECT_EQ(gone.name, "B68Editor Helper");
    EXPECT_EQ(gone.path, "/usr/bin/B68Editor Helper");
    EXPECT_EQ(gone.appName, "B68Editor");
    EXPECT_EQ(gone.lastCPU, 1.5);
    EXPECT_EQ(gone.peakMemory, 9 * MB);
    EXPECT_EQ(gone.lastRow, running);
    EXPECT_EQ(gone.lastSeen, at(100));
    EXPECT_EQ(gone.endedAt, at(106));
}

TEST(ProcessLifecycleTracker, AReusedPidEndsTheOldProcess)
{
    ProcessLifecycleTracker tracker;
    tracker.update({processLifecycleTrackerRow(10, 1.0, 300 * MB)}, {}, at(100));
    EXPECT_TRUE(tracker.update({processLifecycleTrackerRow(10, 6.0, 100 * MB)}, {}, at(105)));
    ASSERT_EQ(tracker.ended().size(), 1u);
    EXPECT_EQ(tracker.ended().front().endedAt, at(105));
    EXPECT_EQ(tracker.ended().front().startTime, at(1.0));
    const auto runs = tracker.liveRuns();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs.front().fallbackStart, at(105)) << "the new process is first seen now";
    tracker.update({}, {}, at(110));
    EXPECT_EQ(tracker.lastEnded(10)->peakMemory, 100 * MB) << "its own reading only";
    EXPECT_EQ(tracker.lastEnded(10)->endedAt, at(110)) << "the newest record of the pid";
}

TEST(ProcessLifecycleTracker, CloseOrUnknownStartTimesContinueTheProcess)
{
    for (const auto& next : {processLifecycleTrackerRow(10, 1.0005, 200 * MB), processLifecycleTrackerRow(10, std::nullopt, 200 * MB)}) {
        ProcessLifecycleTracker tracker;
        tracker.update({processLifecycleTrackerRow(10, 1.0, 300 * MB)}, {}, at(100));
        EXPECT_FALSE(tracker.update({next}, {}, at(105)));
        tracker.update({}, {}, at(110));
        ASSERT_EQ(tracker.ended().size(), 1u);
        EXPECT_EQ(tracker.ended().front().firstSeen, at(100));
        EXPECT_EQ(tracker.ended().front().peakMemory, 300 * MB);
    }
}

TEST(ProcessLifecycleTracker, PeakNeverFallsAndAbsentReadingsKeepIt)
{
    ProcessLifecycleTracker tracker;
    tracker.update({processLifecycleTrackerRow(10, 1.0, 100 * MB)}, {}, at(1));
    tracker.update({processLifecycleTrackerRow(10, 1.0, 300 * MB)}, {}, at(2));
    tracker.update({processLifecycleTrackerRow(10, 1.0, 200 * MB)}, {}, at(3));
    tracker.update({processLifecycleTrackerRow(10, 1.0)}, {}, at(4));
    tracker.update({}, {}, at(5));
    EXPECT_EQ(tracker.ended().front().peakMemory, 300 * MB);
}

TEST(ProcessLifecycleTracker, IgnoresPidZeroAndBelowAndDropsAppNamesEqualToTheName)
{
    ProcessLifecycleTracker tracker;
    tracker.update({processLifecycleTrackerRow(0, 1.0), processLifecycleTrackerRow(-3, 1.0), processLifecycleTrackerRow(7, 1.0)}, {{7, "worker"}}, at(1));
    EXPECT_EQ(tracker.liveCount(), 1u);
    tracker.update({}, {}, at(2));
    ASSERT_EQ(tracker.ended().size(), 1u);
    EXPECT_EQ(tracker.ended().front().appName, std::nullopt);
}

TEST(ProcessLifecycleTracker, KeepsAtMost200EndedRecords)
{
    ProcessLifecycleTracker tracker;
    std::vector<ProcessRow> rows;
    for (int32_t pid = 1; pid <= 201; ++pid) rows.push_back(processLifecycleTrackerRow(pid, 1.0));
    tracker.update(rows, {}, at(1));
    EXPECT_TRUE(tracker.update({}, {}, at(2)));
    EXPECT_EQ(tracker.ended().size(), ProcessLifecycleTracker::maxEnded);
}

// Many processes ending at each of two passes: the later ones come first,
// and the oldest are the ones let go.
TEST(ProcessLifecycleTracker, ProcessesEndedTogetherComeBeforeTheEarlierOnes)
{
    ProcessLifecycleTracker tracker;
    std::vector<ProcessRow> rows;
    for (int32_t pid = 1; pid <= 250; ++pid) rows.push_back(processLifecycleTrackerRow(pid, 1.0));
    tracker.update(rows, {}, at(1));
    rows.erase(rows.begin(), rows.begin() + 150);
    EXPECT_TRUE(tracker.update(rows, {}, at(2)));
    EXPECT_TRUE(tracker.update({}, {}, at(3)));
    const auto& ended = tracker.ended();
    ASSERT_EQ(ended.size(), ProcessLifecycleTracker::maxEnded);
    for (size_t i = 0; i < ended.size(); ++i) {
        SCOPED_TRACE(i);
        const bool last = i < 100;
        EXPECT_EQ(ended[i].endedAt, at(last ? 3 : 2));
        EXPECT_EQ(ended[i].pid > 150, last);
    }
}

TEST(ProcessLifecycleTracker, EndedRecordsExpireAfter600Seconds)
{
    ProcessLifecycleTracker tracker;
    tracker.update({processLifecycleTrackerRow(10, 1.0)}, {}, at(0));
    tracker.update({}, {}, at(1000));
    EXPECT_FALSE(tracker.update({}, {}, at(1600))) << "exactly 600 s old stays";
    EXPECT_EQ(tracker.ended().size(), 1u);
    EXPECT_TRUE(tracker.update({}, {}, at(1600.001)));
    EXPECT_TRUE(tracker.ended().empty());

    // A clock set back keeps them until it passes the end again.
    tracker.update({processLifecycleTrackerRow(10, 1.0)}, {}, at(2000));
    tracker.update({}, {}, at(2010));
    EXPECT_FALSE(tracker.expire(at(50)));
    EXPECT_TRUE(tracker.expire(at(2611)));
}

TEST(ProcessLifecycleTracker, ResetForgetsEverything)
{
    ProcessLifecycleTracker tracker;
    tracker.update({processLifecycleTrackerRow(10, 1.0)}, {}, at(0));
    tracker.update({}, {}, at(1));
    tracker.reset();
    EXPECT_TRUE(tracker.ended().empty());
    EXPECT_FALSE(tracker.lastDate());
    EXPECT_FALSE(tracker.update({processLifecycleTrackerRow(11, 1.0)}, {}, at(2)));
}

TEST(ProcessLifecycleTracker, LoopInputsMoveOnOnlyWhenWhatLoopsAreFoundFromChanges)
{
    ProcessLifecycleTracker tracker;
    std::vector<ProcessRow> rows{processLifecycleTrackerRow(10, 1.0, 5 * MB), processLifecycleTrackerRow(11, 2.0)};
    uint64_t inputs = tracker.loopInputs();
    const auto step = [&](const char* what, bool moves) {
        SCOPED_TRACE(what);
        tracker.update(rows, {}, at(100 + static_cast<double>(tracker.loopInputs())));
        EXPECT_EQ(tracker.loopInputs() != inputs, moves);
        inputs = tracker.loopInputs();
    };
    step("the first processes", true);
    rows[0].cpuPercent = 80;
    rows[0].sample.footprintBytes = 9 * MB;
    step("new figures", false);
    rows[1].sample.name = "renamed";
    step("a process renamed by what it runs", true);
    rows[1].sample.path = "/opt/renamed";
    step("a new path", true);
    rows[1].sample.uid = 0;
    step("a new user", true);
    rows.push_back(processLifecycleTrackerRow(12, 3.0));
    step("a process starts", true);
    rows.erase(rows.begin());
    step("a process ends", true);
    rows[0].sample.startTime = at(50);
    step("a pid taken by another process", true);
    step("nothing", false);
    ASSERT_EQ(tracker.ended().size(), 2u);
    EXPECT_EQ(tracker.ended()[1].peakMemory, 9 * MB) << "the record kept its peak";
    const uint64_t before = tracker.loopInputs();
    tracker.reset();
    EXPECT_NE(tracker.loopInputs(), before);
}

TEST(EndedProcess, IdWritesTheShortestExactSeconds)
{
    EndedProcess e;
    e.pid = 42;
    e.endedAt = at(1000);
    EXPECT_EQ(e.id(), "42-0.0-1000.0");
    e.startTime = at(990.25);
    EXPECT_EQ(e.id(), "42-990.25-1000.0");
    e.endedAt = at(1712000000.1);
    EXPECT_EQ(e.id(), "42-990.25-1712000000.1");
}

TEST(EndedProcess, StartAndLifetime)
{
    EndedProcess e;
    e.lastSeen = at(50);
    EXPECT_EQ(e.startedAt(), at(50));
    EXPECT_EQ(e.lifetime(), std::nullopt);
    e.firstSeen = at(20);
    EXPECT_EQ(e.startedAt(), at(20));
    e.startTime = at(10);
    EXPECT_EQ(e.startedAt(), at(10));
    EXPECT_EQ(e.lifetime(), 40.0);
    e.startTime = at(60);
    EXPECT_EQ(e.lifetime(), 0.0);
}

}  // namespace
}  // namespace zentrol
