// The confirmation of actions on processes, against real `sleep` children.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <csignal>

#include "Zentrol/Overview/SignalConfirmation.h"
#include "tests/ui/overview/OverviewRig.h"

namespace zentrol::test {
namespace {

QPushButton* button(QMessageBox* box, const char* name) { return box ? box->findChild<QPushButton*>(name) : nullptr; }

TEST(SignalConfirmation, ConfirmingQuitSendsSigterm)
{
    LiveUserRig rig;
    ChildProcess child({"sleep", "300"});
    ASSERT_TRUE(child.started());
    rig.apply({rowOf(child.pid(), "sleep")});
    QWidget host;
    SignalConfirmation confirmation(*rig.monitor, &host);
    auto request = SignalConfirmation::quitRequest(*rig.monitor, child.pid(), "sleep", {}, false);
    ASSERT_TRUE(request);
    ASSERT_TRUE(request->startTime);
    confirmation.request(*request);
    ASSERT_TRUE(confirmation.pending());
    EXPECT_EQ(confirmation.dialog()->text().toStdString(), "Quit \u201Csleep\u201D?");
    EXPECT_EQ(confirmation.dialog()->informativeText().toStdString(),
              "Zentrol sends SIGTERM to PID " + std::to_string(child.pid()) + ", asking it to exit cleanly.");
    QTest::mouseClick(button(confirmation.dialog(), "confirm"), Qt::LeftButton);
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
    confirmation.request(*SignalConfirmation::quitRequest(*rig.monitor, child.pid(), "sleep", {}, true));
    QTest::mouseClick(button(confirmation.dialog(), "cancel"), Qt::LeftButton);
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
    const auto request = SignalConfirmation::quitRequest(*rig.monitor, child->pid(), "sleep", {}, false);
    child.reset();  // killed and reaped
    confirmation.request(*request);
    QTest::mouseClick(button(confirmation.dialog(), "confirm"), Qt::LeftButton);
    ASSERT_TRUE(confirmation.errorMessage());
    EXPECT_EQ(*confirmation.errorMessage(), "The process has exited.");
    ASSERT_TRUE(confirmation.errorAlert());
    EXPECT_EQ(confirmation.errorAlert()->text().toStdString(), "Couldn't signal the process");
    EXPECT_EQ(confirmation.errorAlert()->informativeText().toStdString(), "The process has exited.");
}

TEST(SignalConfirmation, RefusesWithoutEitherStartTimeOrWithAnotherOne)
{
    LiveUserRig rig;
    ChildProcess child({"sleep", "300"});
    auto request = SignalConfirmation::request(*rig.monitor, PendingSignal::Kind::signal, child.pid(), "sleep",
                                               ProcessSignal::user1);
    ASSERT_TRUE(request.startTime);

    auto unknown = request;
    unknown.startTime.reset();
    EXPECT_EQ(SignalConfirmation::perform(unknown, *rig.monitor), "The process has exited.");

    auto reused = request;
    reused.startTime = request.startTime->addingTimeInterval(-5);
    EXPECT_EQ(SignalConfirmation::perform(reused, *rig.monitor),
              "The process has exited, and its PID now belongs to another process.");
    EXPECT_FALSE(child.exited());
}

TEST(SignalConfirmation, SendsANamedSignal)
{
    LiveUserRig rig;
    ChildProcess child({"sleep", "300"});
    QWidget host;
    SignalConfirmation confirmation(*rig.monitor, &host);
    confirmation.request(SignalConfirmation::request(*rig.monitor, PendingSignal::Kind::signal, child.pid(), "x",
                                                     ProcessSignal::user1));
    EXPECT_EQ(confirmation.dialog()->text().toStdString(), "Send User Defined 1 to \u201Cx\u201D?");
    auto* confirm = button(confirmation.dialog(), "confirm");
    ASSERT_TRUE(confirm);
    EXPECT_EQ(confirm->text().toStdString(), "Send USR1");
    QTest::mouseClick(confirm, Qt::LeftButton);
    EXPECT_FALSE(confirmation.errorMessage());
    EXPECT_EQ(child.endingSignal(), SIGUSR1);
}

TEST(SignalConfirmation, SuspendAndResumeGoThroughTheMonitor)
{
    LiveUserRig rig;
    ChildProcess child({"sleep", "300"});
    rig.apply({rowOf(child.pid(), "sleep")});
    const auto suspend = SignalConfirmation::request(*rig.monitor, PendingSignal::Kind::suspend, child.pid(), "sleep");
    EXPECT_EQ(SignalConfirmation::perform(suspend, *rig.monitor), std::nullopt);
    EXPECT_TRUE(reachesState(child.pid(), 'T'));
    EXPECT_TRUE(rig.monitor->isSuspended(child.pid()));
    const auto resume = SignalConfirmation::request(*rig.monitor, PendingSignal::Kind::resume, child.pid(), "sleep");
    EXPECT_EQ(SignalConfirmation::perform(resume, *rig.monitor), std::nullopt);
    EXPECT_TRUE(reachesState(child.pid(), 'S'));
}

TEST(SignalConfirmation, QuitRequestOfAGroup)
{
    LiveUserRig rig;
    ChildProcess first({"sleep", "300"});
    ChildProcess second({"sleep", "301"});
    std::vector<ProcessRow> rows{rowOf(first.pid(), "main"), rowOf(second.pid(), "helper"), rowOf(0, "zero")};
    EXPECT_FALSE(SignalConfirmation::quitRequest(*rig.monitor, std::nullopt, "none", {}, false));
    const auto request = SignalConfirmation::quitRequest(*rig.monitor, std::nullopt, "App", rows, false);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->pid, first.pid());
    ASSERT_EQ(request->members.size(), 1u);
    EXPECT_EQ(request->members[0].pid, second.pid());
    EXPECT_EQ(request->message().substr(0, 24), "2 processes will close. ");
    EXPECT_EQ(SignalConfirmation::perform(*request, *rig.monitor), std::nullopt);
    EXPECT_EQ(first.endingSignal(), SIGTERM);
    EXPECT_EQ(second.endingSignal(), SIGTERM);
}

}  // namespace
}  // namespace zentrol::test
