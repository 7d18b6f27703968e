// Process identities and signals, against child processes of this test.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"
#include "zentrol/platform/LiveProcessIdentity.h"
#include "platform/linux/ProcessStartTime.h"
#include "platform/linux/SignalDelivery.h"

namespace zentrol {
namespace {

using test::ChildProcess;
using test::exitedPID;
using test::processState;
using test::waitFor;

const std::string gone = "The process no longer exists.";
const std::string exited = "The process has exited.";
const std::string reused = "The process has exited, and its PID now belongs to another process.";

TEST(LiveProcessIdentity, ReadsAChildExactlyTwice)
{
    ChildProcess sleeper({"sleep", "300"});
    ASSERT_TRUE(sleeper.started());
    std::optional<LiveProcessIdentity> identity;
    ASSERT_TRUE(waitFor(sleeper, [&] {
        identity = LiveProcessIdentity::read(sleeper.pid());
        return identity && identity->name == "sleep";
    }));
    EXPECT_EQ(identity->uid, ::geteuid());
    EXPECT_TRUE(identity->path && identity->path->ends_with("/sleep")) << identity->path.value_or("");
    EXPECT_EQ(identity->startTime, ProcessStartTime::shared().of(sleeper.pid()));
    EXPECT_EQ(LiveProcessIdentity::read(sleeper.pid()), identity);

    EXPECT_EQ(LiveProcessIdentity::read(0), std::nullopt);
    EXPECT_EQ(LiveProcessIdentity::read(-3), std::nullopt);
    EXPECT_EQ(LiveProcessIdentity::read(exitedPID()), std::nullopt);
}

// Ended from the moment it exits: a child killed and not yet reaped (a
// zombie) is no identity, though /proc still lists it.
TEST(LiveProcessIdentity, AChildThatExitedIsNoneBeforeItIsReaped)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::pause();
        ::_exit(0);
    }
    ASSERT_TRUE(LiveProcessIdentity::read(child));
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    bool zombie = false;
    for (int i = 0; i < 800 && !zombie; ++i) {
        zombie = processState(child) == 'Z';
        if (!zombie) ::usleep(25'000);
    }
    EXPECT_TRUE(zombie) << "state " << processState(child);
    EXPECT_EQ(LiveProcessIdentity::read(child), std::nullopt);
    EXPECT_TRUE(LiveProcessIdentity::hasEnded(child));
    ::waitpid(child, nullptr, 0);
}

TEST(LiveProcessIdentity, ARestartedProgramIsAnotherIdentity)
{
    test::TempDir proc;
    const auto write = [&](uint64_t start) {
        test::writeFile(proc.file("stat"), "btime 1700000000\n");
        test::writeFile(proc.file("50/stat"),
                        "50 (tool) S 1 0 0 0 0 0 0 0 0 0 1 1 0 0 0 0 1 0 " + std::to_string(start) + " 0\n");
        test::writeFile(proc.file("50/status"), "Name:\ttool\nUid:\t1000\t1000\t1000\t1000\n");
    };
    write(100);
    const auto first = LiveProcessIdentity::read(50, proc.path());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->path, std::nullopt) << "no executable link: no path, still an identity";
    write(101);
    const auto relaunched = LiveProcessIdentity::read(50, proc.path());
    EXPECT_NE(relaunched, first) << "same pid, name, path and user; another start";
}

TEST(SignalDelivery, RefusalsAndFailures)
{
    EXPECT_EQ(test::failureOf(sendSignal(0, 0)), "Refusing to signal pid 0.");
    EXPECT_EQ(test::failureOf(sendSignal(SIGTERM, -12)), "Refusing to signal pid -12.");
    EXPECT_EQ(test::failureOf(sendSignal(0, exitedPID())), gone);
    EXPECT_EQ(test::failureOf(sendSignal(0, SignalTarget{0, Date::fromTimeIntervalSince1970(1), {}, {}})), "Refusing to signal pid 0.");
    EXPECT_EQ(test::failureOf(sendSignal(0, SignalTarget{exitedPID(), Date::fromTimeIntervalSince1970(1), {}, {}})), exited);
    EXPECT_EQ(test::failureOf(sendSignal(ProcessSignal::info, SignalTarget{::getpid(), {}, {}, {}})),
              "This system has no SIGINFO, so Information Request can’t be sent.");
}

TEST(SignalDelivery, StopThenContinue)
{
    ChildProcess sleeper({"sleep", "300"});
    ASSERT_TRUE(sleeper.started());
    ASSERT_TRUE(waitFor(sleeper, [&] { return processState(sleeper.pid()) == 'S'; }));
    EXPECT_EQ(test::failureOf(sendSignal(SIGSTOP, sleeper.pid())), std::nullopt);
    EXPECT_TRUE(waitFor(sleeper, [&] { return processState(sleeper.pid()) == 'T'; }));
    EXPECT_EQ(test::failureOf(sendSignal(SIGCONT, sleeper.pid())), std::nullopt);
    EXPECT_TRUE(waitFor(sleeper, [&] { return processState(sleeper.pid()) == 'S'; }));
}

// A signal that ends a process reaches a stopped one: it is continued after
// the signal, which it would otherwise wait for. One that ends nothing
// leaves it stopped.
TEST(SignalDelivery, ASignalThatEndsAProcessContinuesAStoppedOne)
{
    const struct {
        const char* name;
        int signal;
        std::optional<int> endsBy;
    } cases[] = {
        {"SIGTERM", SIGTERM, SIGTERM},
        {"SIGHUP", SIGHUP, SIGHUP},
        {"SIGUSR1", SIGUSR1, SIGUSR1},
        {"SIGKILL", SIGKILL, SIGKILL},
        {"SIGWINCH", SIGWINCH, std::nullopt},
        {"SIGCHLD", SIGCHLD, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChildProcess sleeper({"sleep", "300"});
        ASSERT_TRUE(sleeper.started());
        ASSERT_TRUE(waitFor(sleeper, [&] { return processState(sleeper.pid()) == 'S'; }));
        const auto identity = LiveProcessIdentity::read(sleeper.pid());
        ASSERT_TRUE(identity);
        ASSERT_EQ(::kill(sleeper.pid(), SIGSTOP), 0);
        ASSERT_TRUE(waitFor(sleeper, [&] { return processState(sleeper.pid()) == 'T'; }));
        EXPECT_EQ(test::failureOf(sendSignal(c.signal, SignalTarget::of(sleeper.pid(), *identity))), std::nullopt);
        if (c.endsBy) {
            EXPECT_EQ(sleeper.endingSignal(), c.endsBy);
        } else {
            ::usleep(100'000);
            EXPECT_EQ(processState(sleeper.pid()), 'T') << "left stopped";
        }
    }
}

TEST(SignalDelivery, OnlyTheProcessTheUserSaw)
{
    ChildProcess sleeper({"sleep", "300"});
    ASSERT_TRUE(sleeper.started());
    std::optional<LiveProcessIdentity> seen;
    ASSERT_TRUE(waitFor(sleeper, [&] {
        seen = LiveProcessIdentity::read(sleeper.pid());
        return seen && seen->name == "sleep";
    }));
    const SignalTarget target = SignalTarget::of(sleeper.pid(), *seen);

    SignalTarget earlier = target;
    earlier.startTime = *seen->startTime + -0.01;
    EXPECT_EQ(test::failureOf(sendSignal(SIGSTOP, earlier)), reused) << "started at another moment: another process";
    SignalTarget unknown = target;
    unknown.startTime.reset();
    EXPECT_EQ(test::failureOf(sendSignal(SIGSTOP, unknown)), exited) << "no start time proves nothing";
    SignalTarget renamed = target;
    renamed.name = "bash";
    EXPECT_EQ(test::failureOf(sendSignal(SIGSTOP, renamed)), reused);
    SignalTarget otherUser = target;
    otherUser.uid = seen->uid + 1;
    EXPECT_EQ(test::failureOf(sendSignal(SIGSTOP, otherUser)), reused);
    EXPECT_NE(processState(sleeper.pid()), 'T') << "nothing was sent";

    EXPECT_EQ(test::failureOf(sendSignal(SIGSTOP, target)), std::nullopt);
    EXPECT_TRUE(waitFor(sleeper, [&] { return processState(sleeper.pid()) == 'T'; }));
    EXPECT_EQ(test::failureOf(sendSignal(SIGCONT, target)), std::nullopt);
    EXPECT_TRUE(waitFor(sleeper, [&] { return processState(sleeper.pid()) == 'S'; }));
}

TEST(SignalDelivery, AnotherUsersProcessIsPermissionDenied)
{
    ChildProcess sleeper({"sleep", "300"});
    ASSERT_TRUE(sleeper.started());
    const pid_t target = test::anotherUsersProcess(sleeper.pid());
    const auto denied = test::asOrdinaryUser([&] {
        return test::failureOf(sendSignal(SIGSTOP, target)) ==
               "Permission denied. The process belongs to another user or is protected by the system.";
    });
    if (!denied) GTEST_SKIP() << "can't become an ordinary user here";
    EXPECT_TRUE(*denied);
    EXPECT_NE(processState(sleeper.pid()), 'T');
}

}  // namespace
}  // namespace zentrol
