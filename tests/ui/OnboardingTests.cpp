// The welcome window as the Help menu opens it: its pager with the kit's key
// monitor, and the notifications row, which asks the desktop's notification
// service on a private session bus (a stand-in service here) and shows
// "Checking…", "Not set", "Allowed" or "Off".
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <QApplication>
#include <QDBusConnection>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QTest>

#include "Zentrol/Alerts/AlertNotifier.h"
#include "Zentrol/App/AppInstance.h"
#include "Zentrol/App/OnboardingParts.h"
#include "Zentrol/App/ZentrolApp.h"
#include "Zentrol/App/ZentrolOnboarding.h"
#include "Zentrol/Common/Spinner.h"
#include "Zentrol/Live/AppWindows.h"
#include "Zentrol/Live/ProcessMonitor.h"
#include "core/common/Clock.h"
#include "core/system/DisplayUnits.h"
#include "halvora/HalvoraButton.h"
#include "halvora/HalvoraThemeStore.h"
#include "platform/sim/InMemorySettingsStore.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/MonitorFakes.h"
#include "tests/ui/PrivateBus.h"
#include "tests/ui/UiTestSupport.h"

namespace zentrol {
namespace {

using Permission = OnboardingState::NotificationPermission;

// The desktop's notification service, as far as a permission check reaches it.
class StandInNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    int asked = 0;

public slots:
    QStringList GetCapabilities()
    {
        ++asked;
        return {"actions", "body"};
    }
    uint Notify(const QString&, uint, const QString&, const QString&, const QString&, const QStringList&,
                const QVariantMap&, int)
    {
        return 1;
    }
};

// Long enough for the slowest answer the notifier may give: asking, then
// reading again, each a call to the service and a run of gsettings that it
// gives up on only after its own timeout; a loaded machine takes that long.
bool onboardingWaitFor(const std::function<bool()>& done)
{
    return test::waitOnBus(done, 4 * AlertNotifier::probeTimeoutMs / 10 + 500);
}

// A private bus for the app's side, and another connection that may carry the stand-in service.
struct BusRig {
    test::PrivateBus bus;
    QDBusConnection serviceSide = QDBusConnection::connectToBus(bus.address(), "onboarding-test-service");
    QDBusConnection appSide = QDBusConnection::connectToBus(bus.address(), "onboarding-test-app");
    StandInNotifications service;

    bool startService()
    {
        return test::serveNotifications(serviceSide, service);
    }
    void stopService()
    {
        serviceSide.unregisterService("org.freedesktop.Notifications");
        serviceSide.unregisterObject("/org/freedesktop/Notifications");
    }
    ~BusRig()
    {
        QDBusConnection::disconnectFromBus("onboarding-test-service");
        QDBusConnection::disconnectFromBus("onboarding-test-app");
    }
};

struct WelcomeRig {
    test::MonitorRig monitor;
    ManualClock clock{Date::fromTimeIntervalSince1970(1'750'000'000)};
    std::unique_ptr<AlertNotifier> notifier;

    explicit WelcomeRig(QDBusConnection bus)
        : notifier(std::make_unique<AlertNotifier>(monitor.settings, clock, std::move(bus)))
    {
    }
    ~WelcomeRig() { OnboardingWindowHost::shared().finish(); }

    // What "Welcome to Zentrol" in the Help menu does.
    QWidget* open()
    {
        OnboardingWindowHost::shared().show(*monitor.monitor, monitor.settings, notifier.get());
        return OnboardingWindowHost::shared().window();
    }
    static NotificationsRow* row(QWidget* window)
    {
        // The row lives on the set-up page.
        auto* scaffold = window->findChild<OnboardingScaffold*>();
        scaffold->perform(OnboardingScaffold::Action::next);
        return window->findChild<NotificationsRow*>();
    }
};

TEST(OnboardingNotifications, AllowedOnlyWhenTheNotificationServiceAnswers)
{
    if (QStandardPaths::findExecutable("dbus-daemon").isEmpty()) GTEST_SKIP() << "no dbus-daemon";
    BusRig bus;
    ASSERT_FALSE(bus.bus.address().isEmpty());
    ASSERT_TRUE(bus.startService());
    WelcomeRig rig(bus.appSide);
    QWidget* window = rig.open();
    ASSERT_NE(window, nullptr);
    NotificationsRow* row = WelcomeRig::row(window);
    ASSERT_NE(row, nullptr);
    // Before the service has answered: checking, with a spinner, and "Allow…" already there.
    EXPECT_EQ(row->statusLabel(), "Checking…");
    EXPECT_EQ(row->status(), StatusRow::Status::checking);
    EXPECT_TRUE(row->spinner()->isVisibleTo(row));
    EXPECT_TRUE(row->allowButton()->isVisibleTo(row));

    ASSERT_TRUE(onboardingWaitFor([&] { return row->statusLabel() != "Checking…"; }));
    EXPECT_EQ(row->statusLabel(), "Not set") << "the service answers; the user was never asked";
    EXPECT_GE(bus.service.asked, 1);
    EXPECT_FALSE(row->spinner()->isVisibleTo(row));
    EXPECT_FALSE(rig.monitor.monitor->alertRules().rule(AlertKind::cpu).isEnabled);

    QTest::mouseClick(row->allowButton(), Qt::LeftButton);
    ASSERT_TRUE(onboardingWaitFor([&] { return row->statusLabel() == "Allowed"; }));
    EXPECT_EQ(row->status(), StatusRow::Status::ok);
    EXPECT_FALSE(row->allowButton()->isVisibleTo(row));
    EXPECT_FALSE(row->openSettingsButton()->isVisibleTo(row));
    EXPECT_EQ(rig.notifier->authorizationStatus(), AlertNotifier::Authorization::authorized) << "kept as our record";
    EXPECT_TRUE(rig.monitor.monitor->alertRules().rule(AlertKind::cpu).isEnabled) << "allowing turns CPU alerts on";

    // The service goes away; coming back to the app reads the permission again.
    bus.stopService();
    emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    ASSERT_TRUE(onboardingWaitFor([&] { return row->statusLabel() == "Off"; }));
    EXPECT_EQ(row->status(), StatusRow::Status::warning);
    EXPECT_TRUE(row->openSettingsButton()->isVisibleTo(row));
    EXPECT_FALSE(row->allowButton()->isVisibleTo(row));

    // Opened again from the Help menu, with the service back: still allowed.
    ASSERT_TRUE(bus.startService());
    OnboardingWindowHost::shared().finish();
    window = rig.open();
    row = WelcomeRig::row(window);
    ASSERT_TRUE(onboardingWaitFor([&] { return row->statusLabel() == "Allowed"; })) << row->statusLabel().toStdString();
}

// Coming back to the app twice: the first check's service answered but its
// gsettings is slow, the second finds the service gone. The row shows the
// second answer, whichever comes last.
TEST(OnboardingNotifications, ShowsTheAnswerOfTheLatestCheck)
{
    if (QStandardPaths::findExecutable("dbus-daemon").isEmpty()) GTEST_SKIP() << "no dbus-daemon";
    test::TempDir dir;
    const std::string gsettings = dir.file("gsettings");
    {
        std::ofstream out(gsettings);
        out << "#!/bin/sh\nsleep 1\nexit 1\n";
    }
    std::filesystem::permissions(gsettings, std::filesystem::perms::owner_all);
    const QByteArray savedPath = qgetenv("PATH");
    qputenv("PATH", QByteArray::fromStdString(dir.path() + ":") + savedPath);
    struct RestorePath {
        QByteArray path;
        ~RestorePath() { qputenv("PATH", path); }
    } restore{savedPath};

    BusRig bus;
    ASSERT_FALSE(bus.bus.address().isEmpty());
    ASSERT_TRUE(bus.startService());
    WelcomeRig rig(bus.appSide);
    NotificationsRow* row = WelcomeRig::row(rig.open());
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(onboardingWaitFor([&] { return row->statusLabel() == "Not set"; })) << row->statusLabel().toStdString();

    const int asked = bus.service.asked;
    emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    ASSERT_TRUE(onboardingWaitFor([&] { return bus.service.asked > asked; }));  // now waiting on gsettings
    bus.stopService();
    emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    ASSERT_TRUE(onboardingWaitFor([&] { return row->statusLabel() == "Off"; }));
    // The first check's answer arrives after gsettings' second.
    QTest::qWait(1500);
    EXPECT_EQ(row->statusLabel(), "Off");
    EXPECT_TRUE(row->openSettingsButton()->isVisibleTo(row));
}

TEST(OnboardingNotifications, OffWhenNoNotificationServiceRuns)
{
    if (QStandardPaths::findExecutable("dbus-daemon").isEmpty()) GTEST_SKIP() << "no dbus-daemon";
    BusRig bus;
    ASSERT_FALSE(bus.bus.address().isEmpty());
    WelcomeRig rig(bus.appSide);
    NotificationsRow* row = WelcomeRig::row(rig.open());
    ASSERT_TRUE(onboardingWaitFor([&] { return row->statusLabel() != "Checking…"; }));
    EXPECT_EQ(row->statusLabel(), "Off");
    EXPECT_TRUE(row->openSettingsButton()->isVisibleTo(row));
    EXPECT_EQ(row->openSettingsButton()->toolTip(),
              "Notifications are off. Turn them on in System Settings ▸ Notifications.");
    // Asking again opens the settings instead: nothing is granted without a service.
    row->requestPermission();
    QTest::qWait(50);
    EXPECT_EQ(rig.notifier->authorizationStatus(), AlertNotifier::Authorization::notDetermined);
    EXPECT_FALSE(rig.monitor.monitor->alertRules().rule(AlertKind::cpu).isEnabled);
}

// The pager: buttons, Return, the arrow keys and Escape through the kit's key monitor.
TEST(OnboardingScaffold, PagesWithButtonsAndKeys)
{
    WelcomeRig rig(QDBusConnection(QStringLiteral("no-bus")));
    QWidget* window = rig.open();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    auto* scaffold = window->findChild<OnboardingScaffold*>();
    ASSERT_NE(scaffold, nullptr);
    auto* state = window->findChild<OnboardingState*>();
    EXPECT_EQ(state->page(), 0);
    EXPECT_FALSE(scaffold->backButton()->isVisibleTo(scaffold));
    EXPECT_EQ(scaffold->forwardButton()->text(), "Continue");
    EXPECT_EQ(scaffold->pageDots()->accessibleName(), "Page 1 of 2");

    QTest::keyClick(window, Qt::Key_Left);
    EXPECT_EQ(state->page(), 0) << "nothing before the first page";
    QTest::keyClick(window, Qt::Key_Right);
    EXPECT_EQ(state->page(), 1);
    EXPECT_TRUE(scaffold->backButton()->isVisibleTo(scaffold));
    EXPECT_EQ(scaffold->forwardButton()->text(), "Get Started");
    EXPECT_EQ(scaffold->pageDots()->accessibleName(), "Page 2 of 2");
    QTest::keyClick(window, Qt::Key_Right);
    EXPECT_EQ(state->page(), 1) << "nothing after the last page";
    QTest::keyClick(window, Qt::Key_Right, Qt::ControlModifier);
    QTest::keyClick(window, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(state->page(), 1) << "keys with modifiers are not the pager's";
    QTest::mouseClick(scaffold->backButton(), Qt::LeftButton);
    EXPECT_EQ(state->page(), 0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(state->page(), 1) << "Return presses Continue";
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_EQ(OnboardingWindowHost::shared().window(), nullptr) << "Escape dismisses";

    window = rig.open();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    window->findChild<OnboardingState*>()->setPage(1);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(OnboardingWindowHost::shared().window(), nullptr) << "Return on the last page presses Get Started";
}

class WelcomeFromTheApp : public ::testing::Test {
protected:
    void SetUp() override { (void)HalvoraThemeStore::shared(); }
    void TearDown() override
    {
        OnboardingWindowHost::shared().finish();
        DisplayUnits::setCurrent(units);
    }
    test::ScopedZentrolHome home;
    DisplayUnits units = DisplayUnits::current();
};

// The composed app, whose session bus carries no notification service here:
// Help ▸ Welcome to Zentrol shows notifications as off, and says so, instead
// of allowing them.
TEST_F(WelcomeFromTheApp, TheHelpMenuOpensItWithNotificationsOffWithoutAService)
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "a session bus of the desktop runs";
    AppInstance instance;
    ASSERT_TRUE(instance.listen());
    ZentrolApp app({{}, {}, true});
    app.launch(instance);
    app.windows().openWindow(AppWindows::mainID);
    QWidget* main = app.windows().window(AppWindows::mainID);
    ASSERT_NE(main, nullptr);
    QAction* welcome = nullptr;
    for (QAction* action : main->findChildren<QAction*>())
        if (action->text() == "Welcome to Zentrol") welcome = action;
    ASSERT_NE(welcome, nullptr);
    welcome->trigger();
    QWidget* window = OnboardingWindowHost::shared().window();
    ASSERT_NE(window, nullptr);
    NotificationsRow* row = WelcomeRig::row(window);
    ASSERT_TRUE(onboardingWaitFor([&] { return row->statusLabel() != "Checking…"; }));
    EXPECT_EQ(row->statusLabel(), "Off");
    EXPECT_TRUE(row->openSettingsButton()->isVisibleTo(row));
}

}  // namespace
}  // namespace zentrol

#include "OnboardingTests.moc"
