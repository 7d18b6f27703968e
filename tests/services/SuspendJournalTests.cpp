// The pause journal against child processes of this test.
#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>

#include "core/process/SuspendLedger.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"
#include "platform/sim/InMemorySettingsStore.h"
#include "platform/linux/ProcessStartTime.h"
#include "platform/linux/SignalDelivery.h"
#include "services/SuspendJournal.h"

namespace zentrol {
namespace {

using test::ChildProcess;
using test::exitedPID;
using test::processState;
using test::waitFor;

const std::string key(SuspendLedger::defaultsKey);

std::vector<SuspendLedgerEntry> journal(const SettingsStore& store) { return SuspendLedger::decode(store.dataValue(key)); }

double startOf(pid_t pid) { return ProcessStartTime::shared().of(pid)->timeIntervalSince1970(); }
Date startDate(pid_t pid) { return Date::fromTimeIntervalSince1970(startOf(pid)); }

TEST(SuspendJournal, SavesRunningProcessesInPidOrder)
{
    ChildProcess a({"sleep", "300"}), b({"sleep", "300"});
    ASSERT_TRUE(a.started() && b.started());
    InMemorySettingsStore store;
    SuspendJournal journalOf(store);
    journalOf.save({{b.pid(), startDate(b.pid())}, {a.pid(), startDate(a.pid())}});
    const auto low = std::min(a.pid(), b.pid()), high = std::max(a.pid(), b.pid());
    EXPECT_EQ(journal(store), (std::vector<SuspendLedgerEntry>{{low, startOf(low)}, {high, startOf(high)}}))
        << "ascending";
    journalOf.save({});
    EXPECT_FALSE(store.object(key)) << "nothing paused: no key";
}

TEST(SuspendJournal, ThePauseIsJournalledBeforeTheSignal)
{
    ChildProcess sleeper({"sleep", "300"});
    ASSERT_TRUE(sleeper.started());
    ASSERT_TRUE(waitFor(sleeper, [&] { return processState(sleeper.pid()) == 'S'; }));
    InMemorySettingsStore store;
    std::optional<char> stateWhenJournalled;
    store.addObserver([&](const std::string& changed) {
        if (changed == key && !journal(store).empty()) stateWhenJournalled = processState(sleeper.pid());
    });
    SuspendJournal journalOf(store);
    PausedProcesses paused;
    EXPECT_EQ(test::failureOf(journalOf.pause(sleeper.pid(), paused)), std::nullopt);
    ASSERT_TRUE(stateWhenJournalled);
    EXPECT_NE(*stateWhenJournalled, 'T') << "written while the process still ran";
    EXPECT_EQ(paused, (PausedProcesses{{sleeper.pid(), startDate(sleeper.pid())}}));
    EXPECT_EQ(journal(store), (std::vector<SuspendLedgerEntry>{{sleeper.pid(), startOf(sleeper.pid())}}));
    EXPECT_TRUE(waitFor(sleeper, [&] { return processState(sleeper.pid()) == 'T'; }));

    EXPECT_EQ(test::failureOf(journalOf.resume(sleeper.pid(), paused)), std::nullopt);
    EXPECT_TRUE(paused.empty());
    EXPECT_FALSE(store.object(key));
    EXPECT_TRUE(waitFor(sleeper, [&] { return processState(sleeper.pid()) == 'S'; }));
}

TEST(SuspendJournal, RefusedPausesLeaveTheJournalAlone)
{
    ChildProcess sleeper({"sleep", "300"});
    ASSERT_TRUE(sleeper.started());
    InMemorySettingsStore store;
    SuspendJournal journalOf(store);
    PausedProcesses paused;
    EXPECT_EQ(test::failureOf(journalOf.pause(exitedPID(), paused)), "The process has exited.") << "no start time to journal";
    EXPECT_EQ(test::failureOf(journalOf.pause(0, paused)), "Refusing to signal pid 0.");
    const Date seen = Date::fromTimeIntervalSince1970(startOf(sleeper.pid()) - 3);
    EXPECT_EQ(test::failureOf(journalOf.pause(sleeper.pid(), paused, seen)),
              "The process has exited, and its PID now belongs to another process.");
    EXPECT_TRUE(paused.empty());
    EXPECT_FALSE(store.object(key));
    EXPECT_NE(processState(sleeper.pid()), 'T');
}

TEST(SuspendJournal, AFailedSignalTakesTheEntryBackOut)
{
    ChildProcess sleeper({"sleep", "300"});
    ASSERT_TRUE(sleeper.started());
    const pid_t target = test::anotherUsersProcess(sleeper.pid());
    const auto takenBack = test::asOrdinaryUser([&] {
        InMemorySettingsStore store;
        bool journalled = false;
        store.addObserver([&](const std::string&) { journalled = journalled || !journal(store).empty(); });
        PausedProcesses paused;
        const auto failed = test::failureOf(SuspendJournal(store).pause(target, paused));
        return failed && failed->starts_with("Permission denied.") && journalled && !store.object(key) &&
               paused.empty();
    });
    if (!takenBack) GTEST_SKIP() << "can't become an ordinary user here";
    EXPECT_TRUE(*takenBack);
}

TEST(SuspendJournal, TheNextLaunchResumesOnlyTheSameProcesses)
{
    ChildProcess same({"sleep", "300"}), reused({"sleep", "300"});
    ASSERT_TRUE(same.started() && reused.started());
    for (const pid_t pid : {same.pid(), reused.pid()}) ASSERT_EQ(test::failureOf(sendSignal(SIGSTOP, pid)), std::nullopt);
    ASSERT_TRUE(waitFor(same, [&] { return processState(same.pid()) == 'T' && processState(reused.pid()) == 'T'; }));

    InMemorySettingsStore store;
    const auto entries = std::vector<SuspendLedgerEntry>{
        {0, 1}, {1, startOf(1)}, {same.pid(), startOf(same.pid())}, {reused.pid(), startOf(reused.pid()) - 100}};
    store.setData(key, *SuspendLedger::encode(entries));
    EXPECT_EQ(SuspendJournal(store).resumeJournaled(), 1);
    EXPECT_TRUE(waitFor(same, [&] { return processState(same.pid()) == 'S'; }));
    EXPECT_EQ(processState(reused.pid()), 'T') << "its pid names another process now";
    EXPECT_FALSE(store.object(key)) << "acted on once";
    EXPECT_EQ(test::failureOf(sendSignal(SIGCONT, reused.pid())), std::nullopt);

    store.setData(key, "not json");
    EXPECT_EQ(SuspendJournal(store).resumeJournaled(), 0);
    EXPECT_TRUE(store.object(key)) << "an unreadable journal is left as it is";
}

TEST(SuspendJournal, ResumeAllEmptiesTheSetAndTheKey)
{
    ChildProcess sleeper({"sleep", "300"});
    ASSERT_TRUE(sleeper.started());
    InMemorySettingsStore store;
    SuspendJournal journalOf(store);
    PausedProcesses paused;
    ASSERT_EQ(test::failureOf(journalOf.pause(sleeper.pid(), paused)), std::nullopt);
    const int32_t gone = exitedPID();
    paused.emplace(gone, Date::fromTimeIntervalSince1970(1));
    const auto failures = journalOf.resumeAll(paused);
    ASSERT_EQ(failures.size(), 1u) << "the process that has gone is reported";
    EXPECT_EQ(failures[0].pid, gone);
    EXPECT_FALSE(failures[0].message.empty());
    EXPECT_TRUE(paused.empty());
    EXPECT_FALSE(store.object(key));
    EXPECT_TRUE(waitFor(sleeper, [&] { return processState(sleeper.pid()) != 'T'; }));
}

// A pid the app paused may end and be taken by another process before the
// app looks again: the new process is neither resumed in its place nor kept
// as paused.
TEST(SuspendJournal, APausedPidThatNamesAnotherProcessIsNeitherResumedNorKept)
{
    ChildProcess sleeper({"sleep", "300"});
    ASSERT_TRUE(sleeper.started());
    ASSERT_EQ(test::failureOf(sendSignal(SIGSTOP, sleeper.pid())), std::nullopt);
    ASSERT_TRUE(waitFor(sleeper, [&] { return processState(sleeper.pid()) == 'T'; }));
    InMemorySettingsStore store;
    SuspendJournal journalOf(store);
    // What the app recorded when it paused "this pid": another process, started earlier.
    const Date earlier = Date::fromTimeIntervalSince1970(startOf(sleeper.pid()) - 50);
    PausedProcesses paused{{sleeper.pid(), earlier}};
    journalOf.save(paused);

    EXPECT_EQ(test::failureOf(journalOf.resume(sleeper.pid(), paused)),
              "The process has exited, and its PID now belongs to another process.");
    EXPECT_EQ(processState(sleeper.pid()), 'T') << "not the process that was paused";
    EXPECT_TRUE(paused.empty()) << "the paused process is gone";
    EXPECT_FALSE(store.object(key));

    paused = {{sleeper.pid(), earlier}};
    const auto failures = journalOf.resumeAll(paused);
    EXPECT_EQ(processState(sleeper.pid()), 'T') << "quit-time resume checks the identity too";
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].pid, sleeper.pid()) << "and says it did not resume it";
    EXPECT_EQ(test::failureOf(sendSignal(SIGCONT, sleeper.pid())), std::nullopt);
}

TEST(SuspendJournal, ResumingAProcessNeverPausedNeedsTheStartTimeTheUserSaw)
{
    ChildProcess sleeper({"sleep", "300"});
    ASSERT_TRUE(sleeper.started());
    InMemorySettingsStore store;
    SuspendJournal journalOf(store);
    PausedProcesses paused;
    EXPECT_EQ(test::failureOf(journalOf.resume(sleeper.pid(), paused)), "The process has exited.")
        << "no start time: refused";
    EXPECT_EQ(test::failureOf(journalOf.resume(sleeper.pid(), paused, startDate(sleeper.pid()))), std::nullopt);
}

TEST(SuspendJournal, PruningKeepsOnlyTheSameProcesses)
{
    const Date a = Date::fromTimeIntervalSince1970(1000), b = Date::fromTimeIntervalSince1970(2000);
    PausedProcesses paused{{10, a}, {11, b}, {12, a}};
    EXPECT_FALSE(SuspendJournal::keepRunning(paused, {{10, a}, {11, b}, {12, a}, {13, b}}));
    EXPECT_EQ(paused.size(), 3u);
    const Date within = Date::fromTimeIntervalSince1970(2000.0004);
    EXPECT_TRUE(SuspendJournal::keepRunning(paused, {{10, a}, {11, within}, {12, b}}))
        << "12 now names a process started at another time";
    EXPECT_EQ(paused, (PausedProcesses{{10, a}, {11, b}}));
    EXPECT_TRUE(SuspendJournal::keepRunning(paused, {{10, std::nullopt}}));
    EXPECT_TRUE(paused.empty()) << "no start time to compare: not the same process";
}

}  // namespace
}  // namespace zentrol
