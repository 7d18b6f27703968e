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

TEST(SuspendJournal, SavesRunningProcessesInPidOrder)
{
    ChildProcess a({"sleep", "300"}), b({"sleep", "300"});
    ASSERT_TRUE(a.started() && b.started());
    InMemorySettingsStore store;
    SuspendJournal journalOf(store);
    journalOf.save({b.pid(), a.pid(), exitedPID()});
    const auto low = std::min(a.pid(), b.pid()), high = std::max(a.pid(), b.pid());
    EXPECT_EQ(journal(store), (std::vector<SuspendLedgerEntry>{{low, startOf(low)}, {high, startOf(high)}}))
        << "ascending, and an ended process is left out";
    journalOf.save({});
    EXPECT_FALSE(store.object(key)) << "nothing paused: no key";
    journalOf.save({exitedPID()});
    EXPECT_EQ(store.dataValue(key), "[]");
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
    std::set<int32_t> paused;
    EXPECT_EQ(test::failureOf(journalOf.pause(sleeper.pid(), paused)), std::nullopt);
    ASSERT_TRUE(stateWhenJournalled);
    EXPECT_NE(*stateWhenJournalled, 'T') << "written while the process still ran";
    EXPECT_EQ(paused, std::set<int32_t>{sleeper.pid()});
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
    std::set<int32_t> paused;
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
        std::set<int32_t> paused;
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
    std::set<int32_t> paused;
    ASSERT_EQ(test::failureOf(journalOf.pause(sleeper.pid(), paused)), std::nullopt);
    paused.insert(exitedPID());
    journalOf.resumeAll(paused);
    EXPECT_TRUE(paused.empty());
    EXPECT_FALSE(store.object(key));
    EXPECT_TRUE(waitFor(sleeper, [&] { return processState(sleeper.pid()) != 'T'; }));
}

}  // namespace
}  // namespace zentrol
