// The confirmation of actions on processes, against real `sleep` children.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <csignal>

#include "Zentrol/Views/SignalConfirmation.h"
#include "zentrol/platform/LiveProcessIdentity.h"
#include "tests/ui/overview/OverviewRig.h"

namespace zentrol::test {
namespace {

// A request for a process the test started, with the start time it has now.
PendingSignal liveRequest(PendingSignal::Kind kind, int32_t pid, const std::string& name,
                          ProcessSignal signal = ProcessSignal::hangup)
{
    const auto live = LiveProcessIdentity::read(pid);
    PendingSignal request = PendingSignal::of(kind, pid, name, live ? live->startTime : std::nullopt);
    request.signal = signal;
    return request;
}

std::optional<std::string> perform(const PendingSignal& request, ProcessMonitor& monitor)
{
    return SignalActions::perform(request, SignalEnvironment::of(monitor));
}

constexpr int cancelButton = 0;
constexpr int confirmButton = 1;

TEST(SignalConfirmation, ConfirmingQuitSendsSigterm)
{
    LiveUserRig rig;
    ChildProcess child({"sleep", "300"});
    ASSERT_TRUE(child.started());
    rig.apply({rowOf(child.pid(), "sleep")});
    QWidget host;
    SignalConfirmation confirmation(*rig.monitor, &host);
    auto request = quitRequest(*rig.monitor, child.pid(), "sleep", {}, false);
    ASSERT_TRUE(request);
    ASSERT_TRUE(request->startTime);
    confirmation.request(*request);
    ASSERT_TRUE(confirmation.pending());
    EXPECT_EQ(confirmation.dialog()->title().toStdString(), "Quit \u201Csleep\u201D?");
    EXPECT_EQ(confirmation.dialog()->message().toStdString(),
              "Zentrol sends SIGTERM to PID " + std::to_string(child.pid()) + ", asking it to exit cleanly.");
    confirmation.dialog()->press(confirmButton);
    EXPECT_FALSE(confirmation.pending());
    EXPECT_FALSE(confirmation.errorMessage());
    EXPECT_EQ(child.endingSignal(), SIGTERM);
}

TEST(SignalConfirmation, CancelSendsNothingAndSetsNoError)
{
    LiveUserRig rig;
    ChildProcess child({"sleep", "300"});
    QWidget host;
    SignalConfirmation confirmation(*rig.monitor, &host);
    confirmation.request(*quitRequest(*rig.monitor, child.pid(), "sleep", {}, true));
    confirmation.dialog()->press(cancelButton);
    EXPECT_FALSE(confirmation.pending());
    EXPECT_FALSE(confirmation.errorMessage());
    EXPECT_FALSE(child.exited());
}

TEST(SignalConfirmation, ReapedTargetIsRefusedAndShownInTheAlert)
{
    LiveUserRig rig;
    auto child = std::make_unique<ChildProcess>(std::vector<std::string>{"sleep", "300"});
    QWidget host;
    SignalConfirmation confirmation(*rig.monitor, &host);
    const auto request = quitRequest(*rig.monitor, child->pid(), "sleep", {}, false);
    child.reset();  // killed and reaped
    confirmation.request(*request);
    confirmation.dialog()->press(confirmButton);
    ASSERT_TRUE(confirmation.errorMessage());
    EXPECT_EQ(*confirmation.errorMessage(), "The process has exited.");
    ASSERT_TRUE(confirmation.errorAlert());
    EXPECT_EQ(confirmation.errorAlert()->title().toStdString(), "Couldn't signal the process");
    EXPECT_EQ(confirmation.errorAlert()->message().toStdString(), "The process has exited.");
}

TEST(SignalConfirmation, RefusesWithoutEitherStartTimeOrWithAnotherOne)
{
    LiveUserRig rig;
    ChildProcess child({"sleep", "300"});
    auto request = liveRequest(PendingSignal::Kind::signal, child.pid(), "sleep",
                                               ProcessSignal::user1);
    ASSERT_TRUE(request.startTime);

    auto unknown = request;
    unknown.startTime.reset();
    EXPECT_EQ(perform(unknown, *rig.monitor), "The process has exited.");

    auto reused = request;
    reused.startTime = request.startTime->addingTimeInterval(-5);
    EXPECT_EQ(perform(reused, *rig.monitor),
              "The process has exited, and its PID now belongs to another process.");
    EXPECT_FALSE(child.exited());
}

TEST(SignalConfirmation, SendsANamedSignal)
{
    LiveUserRig rig;
    ChildProcess child({"sleep", "300"});
    QWidget host;
    SignalConfirmation confirmation(*rig.monitor, &host);
    confirmation.request(liveRequest(PendingSignal::Kind::signal, child.pid(), "x",
                                                     ProcessSignal::user1));
    EXPECT_EQ(confirmation.dialog()->title().toStdString(), "Send User Defined 1 to \u201Cx\u201D?");
    EXPECT_EQ(confirmation.dialog()->buttonTitle(confirmButton).toStdString(), "Send USR1");
    EXPECT_TRUE(confirmation.dialog()->isDestructive(confirmButton));
    confirmation.dialog()->press(confirmButton);
    EXPECT_FALSE(confirmation.errorMessage());
    EXPECT_EQ(child.endingSignal(), SIGUSR1);
}

TEST(SignalConfirmation, SuspendAndResumeGoThroughTheMonitor)
{
    LiveUserRig rig;
    ChildProcess child({"sleep", "300"});
    rig.apply({rowOf(child.pid(), "sleep")});
    const auto suspend = liveRequest(PendingSignal::Kind::suspend, child.pid(), "sleep");
    EXPECT_EQ(perform(suspend, *rig.monitor), std::nullopt);
    EXPECT_TRUE(reachesState(child.pid(), 'T'));
    EXPECT_TRUE(rig.monitor->isSuspended(child.pid()));
    const auto resume = liveRequest(PendingSignal::Kind::resume, child.pid(), "sleep");
    EXPECT_EQ(perform(resume, *rig.monitor), std::nullopt);
    EXPECT_TRUE(reachesState(child.pid(), 'S'));
}

TEST(SignalConfirmation, QuitRequestOfAGroup)
{
    LiveUserRig rig;
    ChildProcess first({"sleep", "300"});
    ChildProcess second({"sleep", "301"});
    std::vector<ProcessRow> rows{rowOf(first.pid(), "main"), rowOf(second.pid(), "helper"), rowOf(0, "zero")};
    EXPECT_FALSE(quitRequest(*rig.monitor, std::nullopt, "none", {}, false));
    const auto request = quitRequest(*rig.monitor, std::nullopt, "App", rows, false);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->pid, first.pid());
    ASSERT_EQ(request->members.size(), 1u);
    EXPECT_EQ(request->members[0].pid, second.pid());
    EXPECT_EQ(request->message().substr(0, 24), "2 processes will close. ");
    EXPECT_EQ(perform(*request, *rig.monitor), std::nullopt);
    EXPECT_EQ(first.endingSignal(), SIGTERM);
    EXPECT_EQ(second.endingSignal(), SIGTERM);
}

}  // namespace
}  // namespace zentrol::test
