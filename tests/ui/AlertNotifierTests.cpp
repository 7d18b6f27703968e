#include "Zentrol/Alerts/AlertNotifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include "core/common/Clock.h"
#include "platform/sim/InMemorySettingsStore.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/PrivateBus.h"

namespace zentrol {
namespace {

using test::PrivateBus;

bool alertNotifierWaitFor(const std::function<bool()>& done) { return test::waitOnBus(done, 300); }

AlertFiring mailFiring()
{
    AlertFiring firing;
    firing.kind = AlertKind::cpu;
    firing.pid = 4321;
    firing.name = "Mail";
    firing.app = "Mail";
    firing.value = 182;
    firing.sustainedSeconds = 300;
    return firing;
}

QDBusMessage actionSignal(uint id, const QString& key)
{
    auto signal = QDBusMessage::createSignal("/org/freedesktop/Notifications", "org.freedesktop.Notifications",
                                             "ActionInvoked");
    signal << id << key;
    return signal;
}

TEST(AlertNotifier, PostsToTheNotificationServiceAndBelievesOnlyItsAnswers)
{
    if (QStandardPaths::findExecutable("dbus-daemon").isEmpty()) GTEST_SKIP() << "no dbus-daemon";
    PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    auto serverBus = QDBusConnection::connectToBus(bus.address(), "alert-test-notification-server");
    auto otherBus = QDBusConnection::connectToBus(bus.address(), "alert-test-someone-else");
    auto appBus = QDBusConnection::connectToBus(bus.address(), "alert-test-app-side");
    test::NotificationServiceStandIn server;
    ASSERT_TRUE(test::serveNotifications(serverBus, server));

    InMemorySettingsStore settings;
    ManualClock clock{Date::fromTimeIntervalSince1970(1'750'000'000)};
    AlertNotifier notifier(settings, clock, appBus);
    notifier.install();
    notifier.install();  // a second install adds nothing
    std::vector<ProcessMonitor::NotificationAction> actions;
    std::vector<std::optional<int32_t>> reveals;
    notifier.onAction = [&](const ProcessMonitor::NotificationAction& a) { actions.push_back(a); };
    notifier.onReveal = [&](std::optional<int32_t> pid) { reveals.push_back(pid); };

    bool granted = false;
    notifier.requestAuthorization([&](bool g) { granted = g; });
    ASSERT_TRUE(alertNotifierWaitFor([&] { return granted; }));
    EXPECT_EQ(notifier.authorizationStatus(), AlertNotifier::Authorization::authorized);

    QSignalSpy posted(&notifier, &AlertNotifier::didPost);
    notifier.post(mailFiring());
    EXPECT_EQ(posted.count(), 1);
    EXPECT_EQ(notifier.lastAlertDate(), clock.now());
    ASSERT_TRUE(alertNotifierWaitFor([&] { return !server.sent.empty(); }));
    const auto& sent = server.sent.front();
    EXPECT_EQ(sent.summary, "High CPU: Mail");
    EXPECT_TRUE(sent.actions.contains("Snooze 1 Hour"));
    EXPECT_TRUE(sent.actions.contains("Ignore This App"));
    EXPECT_TRUE(sent.actions.contains(AlertNotifier::snoozeAction));
    EXPECT_TRUE(sent.actions.contains(AlertNotifier::ignoreAction));
    EXPECT_EQ(sent.hints.value("x-zentrol-thread").toString(), "zentrol.cpu");
    // Wait for the reply that tells which id the server gave.
    QSignalSpy settle(QCoreApplication::instance(), &QObject::destroyed);
    settle.wait(100);

    // The same signal from a stranger on the bus is ignored.
    ASSERT_TRUE(otherBus.send(actionSignal(1, AlertNotifier::ignoreAction)));
    settle.wait(200);
    EXPECT_TRUE(actions.empty());

    // From the server itself it is acted on.
    ASSERT_TRUE(serverBus.send(actionSignal(1, AlertNotifier::ignoreAction)));
    ASSERT_TRUE(alertNotifierWaitFor([&] { return actions.size() == 1; }));
    EXPECT_EQ(actions[0].kind, ProcessMonitor::NotificationAction::Kind::ignore);
    EXPECT_EQ(actions[0].app, "Mail");

    ASSERT_TRUE(serverBus.send(actionSignal(1, AlertNotifier::snoozeAction)));
    ASSERT_TRUE(alertNotifierWaitFor([&] { return actions.size() == 2; }));
    EXPECT_EQ(actions[1].kind, ProcessMonitor::NotificationAction::Kind::snooze);
    EXPECT_EQ(actions[1].alertKind, AlertKind::cpu);

    ASSERT_TRUE(serverBus.send(actionSignal(1, "default")));
    ASSERT_TRUE(alertNotifierWaitFor([&] { return reveals.size() == 1; }));
    EXPECT_EQ(reveals[0], 4321);
    for (const char* name : {"alert-test-notification-server", "alert-test-someone-else", "alert-test-app-side"})
        QDBusConnection::disconnectFromBus(name);
}

// Show on an alert goes to the process the alert named: while it runs, and
// once it has ended (its pid shows its last reading), but never to another
// process that took its pid since: then nothing is selected.
TEST(AlertNotifier, ShowGoesToTheProcessTheAlertNamedNeverToOneThatTookItsPid)
{
    if (QStandardPaths::findExecutable("dbus-daemon").isEmpty()) GTEST_SKIP() << "no dbus-daemon";
    if (::geteuid() != 0) GTEST_SKIP() << "choosing a pid takes root";
    const test::TestLock choosing("chosen-pids");
    PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    auto serverBus = QDBusConnection::connectToBus(bus.address(), "alert-show-server");
    auto appBus = QDBusConnection::connectToBus(bus.address(), "alert-show-app");
    test::NotificationServiceStandIn server;
    ASSERT_TRUE(test::serveNotifications(serverBus, server));
    InMemorySettingsStore settings;
    ManualClock clock{Date::fromTimeIntervalSince1970(1'750'000'000)};
    AlertNotifier notifier(settings, clock, appBus);
    notifier.install();
    std::vector<std::optional<int32_t>> reveals;
    notifier.onReveal = [&](std::optional<int32_t> pid) { reveals.push_back(pid); };
    bool granted = false;
    notifier.requestAuthorization([&](bool g) { granted = g; });
    ASSERT_TRUE(alertNotifierWaitFor([&] { return granted; }));

    test::ChildProcess running({"sleep", "300"});
    auto ended = std::make_unique<test::ChildProcess>(std::vector<std::string>{"sleep", "300"});
    auto replaced = std::make_unique<test::ChildProcess>(std::vector<std::string>{"sleep", "300"});
    const pid_t endedPID = ended->pid(), replacedPID = replaced->pid();
    for (const pid_t pid : {running.pid(), endedPID, replacedPID}) {
        ASSERT_TRUE(alertNotifierWaitFor([&] { return test::processState(pid) == 'S'; }));
        AlertFiring firing = mailFiring();
        firing.pid = pid;
        notifier.post(firing);
    }
    ASSERT_TRUE(alertNotifierWaitFor([&] { return server.sent.size() == 3; }));
    QSignalSpy settle(QCoreApplication::instance(), &QObject::destroyed);
    settle.wait(100);  // the replies that tell which ids the server gave

    // After the alerts were posted: one process ends, another ends and a new
    // process takes its pid.
    ended.reset();
    replaced.reset();
    ::usleep(30'000);  // start times count clock ticks
    test::ProcessUnderPid newcomer(replacedPID);
    if (newcomer.pid() != replacedPID) GTEST_SKIP() << "the pid was taken by another process of the machine";

    for (uint id : {1u, 2u, 3u}) ASSERT_TRUE(serverBus.send(actionSignal(id, "default")));
    ASSERT_TRUE(alertNotifierWaitFor([&] { return reveals.size() == 3; }));
    EXPECT_EQ(reveals[0], std::optional<int32_t>(running.pid()));
    EXPECT_EQ(reveals[1], std::optional<int32_t>(endedPID)) << "an ended process is shown by its last reading";
    EXPECT_EQ(reveals[2], std::nullopt) << "the pid names another process now";
    QDBusConnection::disconnectFromBus("alert-show-server");
    QDBusConnection::disconnectFromBus("alert-show-app");
}

TEST(AlertNotifier, DecidesWhatAnAnswerAsksFor)
{
    using Info = AlertNotifier::UserInfo;
    // Snooze without a kind snoozes the CPU alert of that app.
    auto snooze = AlertNotifier::decide(Info{4321, "Mail", std::nullopt}, AlertNotifier::snoozeAction);
    ASSERT_TRUE(snooze.action);
    EXPECT_EQ(snooze.action->kind, ProcessMonitor::NotificationAction::Kind::snooze);
    EXPECT_EQ(snooze.action->app, "Mail");
    EXPECT_EQ(snooze.action->alertKind, AlertKind::cpu);
    EXPECT_FALSE(snooze.reveal);

    auto unknown = AlertNotifier::decide(Info{4321, "Mail", "noSuchKind"}, AlertNotifier::snoozeAction);
    EXPECT_EQ(unknown.action->alertKind, AlertKind::cpu);
    auto disk = AlertNotifier::decide(Info{4321, "Mail", "diskWrite"}, AlertNotifier::snoozeAction);
    EXPECT_EQ(disk.action->alertKind, AlertKind::diskWrite);

    // The test notification (no app, pid 0) does nothing whatever is pressed.
    for (const char* key : {AlertNotifier::snoozeAction, AlertNotifier::ignoreAction, AlertNotifier::defaultAction}) {
        SCOPED_TRACE(key);
        auto nothing = AlertNotifier::decide(Info{0, "", "cpu"}, key);
        EXPECT_FALSE(nothing.action);
        EXPECT_FALSE(nothing.reveal);
    }
    EXPECT_FALSE(AlertNotifier::decide(Info{std::nullopt, "Mail", "cpu"}, AlertNotifier::defaultAction).reveal);
    EXPECT_EQ(AlertNotifier::decide(Info{77, "Mail", "cpu"}, AlertNotifier::defaultAction).reveal, 77);
    auto other = AlertNotifier::decide(Info{77, "Mail", "cpu"}, "dismissed");
    EXPECT_FALSE(other.action);
    EXPECT_FALSE(other.reveal);
}

TEST(AlertNotifier, WithoutPermissionStillCountsThePost)
{
    InMemorySettingsStore settings;
    ManualClock clock{Date::fromTimeIntervalSince1970(1'750'000'000)};
    AlertNotifier notifier(settings, clock, QDBusConnection("not-connected"));
    notifier.setAuthorization(AlertNotifier::Authorization::denied);
    notifier.post(mailFiring());
    EXPECT_EQ(notifier.lastAlertDate(), clock.now());
}

}  // namespace
}  // namespace zentrol
