// Process identities and signals, against child processes of this test.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TracerHold.h"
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
    const pid_t child = test::forkChild();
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

// A process its tracer holds (as a debugger does, PTRACE_SEIZE then
// PTRACE_INTERRUPT) gets the signal that ends it and nothing else: no
// SIGCONT follows, which would not run it and would end a stop it had
// under the tracer. Once the tracer lets go, it acts on the signal: one
// that ran until then ends; one that was stopped before is stopped again,
// the signal waiting for it to be continued.
TEST(SignalDelivery, AProcessItsTracerHoldsGetsTheSignalAloneAndActsOnItOnceLetGo)
{
    for (const bool stoppedFirst : {false, true}) {
        SCOPED_TRACE(stoppedFirst ? "stopped, then traced" : "traced while it slept");
        ChildProcess sleeper({"sleep", "300"});
        ASSERT_TRUE(sleeper.started());
        ASSERT_TRUE(waitFor(sleeper, [&] { return processState(sleeper.pid()) == 'S'; }));
        const auto identity = LiveProcessIdentity::read(sleeper.pid());
        ASSERT_TRUE(identity);
        if (stoppedFirst) {
            ASSERT_EQ(::kill(sleeper.pid(), SIGSTOP), 0);
            ASSERT_TRUE(waitFor(sleeper, [&] { return processState(sleeper.pid()) == 'T'; }));
        }
        test::TracerHold tracer(sleeper.pid());
        if (!tracer.holds()) GTEST_SKIP() << "This machine lets no process trace another here (ptrace was refused).";
        ASSERT_TRUE(waitFor(sleeper, [&] { return processState(sleeper.pid()) == 't'; }));
        const auto reception = signalReception(sleeper.pid(), SIGTERM);
        ASSERT_TRUE(reception);
        EXPECT_TRUE(reception->stopped);
        EXPECT_EQ(reception->tracerPID, tracer.pid());
        EXPECT_EQ(isStopped(sleeper.pid()), true);

        EXPECT_EQ(test::failureOf(sendSignal(SIGTERM, SignalTarget::of(sleeper.pid(), *identity))), std::nullopt);
        EXPECT_TRUE(test::isPending(sleeper.pid(), SIGTERM)) << "the signal waits for the tracer";
        EXPECT_FALSE(test::isPending(sleeper.pid(), SIGCONT)) << "SIGCONT was sent to a traced process";
        EXPECT_EQ(processState(sleeper.pid()), 't');

        ASSERT_TRUE(tracer.letGo());
        if (stoppedFirst) {
            ASSERT_TRUE(waitFor(sleeper, [&] { return processState(sleeper.pid()) == 'T'; }))
                << "its own stop holds once the tracer lets go; it is " << processState(sleeper.pid());
            EXPECT_TRUE(test::isPending(sleeper.pid(), SIGTERM));
            ASSERT_EQ(::kill(sleeper.pid(), SIGCONT), 0);
        }
        EXPECT_EQ(sleeper.endingSignal(), SIGTERM) << "it is " << processState(sleeper.pid());
    }
}

// A stopped process continues only after a signal that ends it by its
// disposition: one it catches runs its handler only once it runs, and one
// it ignores changes nothing, so both leave it stopped.
TEST(SignalDelivery, AStoppedProcessThatHandlesTheSignalStaysStopped)
{
    int handled[2];
    ASSERT_EQ(::pipe2(handled, O_CLOEXEC), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        static int out = handled[1];
        struct sigaction caught {};
        caught.sa_handler = [](int) { (void)!::write(out, "u", 1); };
        ::sigemptyset(&caught.sa_mask);
        ::sigaction(SIGUSR1, &caught, nullptr);
        ::signal(SIGHUP, SIG_IGN);
        sigset_t none;
        ::sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        (void)!::write(out, "r", 1);
        for (;;) ::pause();
    }
    ::close(handled[1]);
    const auto said = [&](int waitMs) {
        pollfd wait{handled[0], POLLIN, 0};
        char c = 0;
        return ::poll(&wait, 1, waitMs) == 1 && ::read(handled[0], &c, 1) == 1 ? c : '\0';
    };
    ASSERT_EQ(said(20'000), 'r');
    const auto identity = LiveProcessIdentity::read(child);
    ASSERT_TRUE(identity);
    const SignalTarget target = SignalTarget::of(child, *identity);
    const struct {
        const char* name;
        int signal;
        SignalReception::Disposition disposition;
    } cases[] = {
        {"a caught USR1", SIGUSR1, SignalReception::Disposition::caught},
        {"an ignored HUP", SIGHUP, SignalReception::Disposition::ignored},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(::kill(child, SIGSTOP), 0);
        for (int i = 0; i < 800 && processState(child) != 'T'; ++i) ::usleep(25'000);
        ASSERT_EQ(processState(child), 'T');
        const auto reception = signalReception(child, c.signal);
        ASSERT_TRUE(reception);
        EXPECT_EQ(reception->disposition, c.disposition);
        EXPECT_EQ(reception->tracerPID, std::nullopt);
        EXPECT_EQ(test::failureOf(sendSignal(c.signal, target)), std::nullopt);
        ::usleep(100'000);
        EXPECT_EQ(processState(child), 'T') << "left stopped";
        EXPECT_EQ(said(0), '\0') << "its handler waits until it runs";
        ASSERT_EQ(::kill(child, SIGCONT), 0);
        if (c.disposition == SignalReception::Disposition::caught) {
            EXPECT_EQ(said(20'000), 'u');
        }
    }
    EXPECT_EQ(signalReception(child, SIGTERM)->disposition, SignalReception::Disposition::byDefault);
    ::close(handled[0]);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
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
