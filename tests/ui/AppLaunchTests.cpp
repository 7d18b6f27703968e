// The whole application object in this process: its start-up, the
// single-instance channel, links handed over it, and the first-launch
// welcome. Each test has a home of its own (ZENTROL_HOME).
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QWidget>

#include <thread>

#include "Zentrol/App/AppInstance.h"
#include "Zentrol/Live/AppWindows.h"
#include "Zentrol/Live/FloatOnTop.h"
#include "Zentrol/Settings/SettingsPanes.h"
#include "Zentrol/Settings/SettingsWindow.h"
#include "halvora/HalvoraToggle.h"
#include "Zentrol/Live/ProcessMonitor.h"
#include "Zentrol/Live/SharedModels.h"
#include "Zentrol/App/ZentrolApp.h"
#include "Zentrol/Live/ZentrolNavigation.h"
#include "Zentrol/Network/NetworkConnectionsStore.h"
#include "Zentrol/TrafficEngine/TrafficInspectorStore.h"
#include "Zentrol/App/ZentrolOnboarding.h"
#include "core/common/SettingsKeys.h"
#include "core/common/ZentrolPaths.h"
#include "core/system/DisplayUnits.h"
#include "halvora/HalvoraThemeStore.h"
#include "platform/linux/LinuxToolRunner.h"
#include "platform/linux/PlistSettingsStore.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/UiTestSupport.h"

namespace zentrol {
namespace {

class AppLaunch : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The kit's theme store keeps the settings it is first given: give it
        // its own before an app object offers one that goes away.
        (void)HalvoraThemeStore::shared();
    }
    void TearDown() override
    {
        OnboardingWindowHost::shared().finish();
        // The app sets the process-wide units from its settings; later tests
        // in this process expect the ones they found.
        DisplayUnits::setCurrent(units);
    }

    test::ScopedZentrolHome home;
    DisplayUnits units = DisplayUnits::current();
};

bool shown(const ZentrolApp& app, const char* id)
{
    const QWidget* w = app.windows().window(id);
    return w && w->isVisible();
}

TEST_F(AppLaunch, TheInstanceChannelTakesLinksAndAnswersOneInstanceOnly)
{
    AppInstance first;
    ASSERT_TRUE(first.listen()) << first.errorString().toStdString();
    AppInstance second;
    EXPECT_FALSE(second.listen()) << "a second instance finds the first";

    ZentrolApp app({{}, {}, true});  // started at login: the main window stays closed
    app.launch(first);
    EXPECT_FALSE(shown(app, AppWindows::mainID));

    QJsonObject answer;
    first.handle(QJsonObject{{"open", QJsonArray{"zentrol://open?section=settings"}}}, [&](QJsonObject a) { answer = a; });
    EXPECT_TRUE(answer.value("ok").toBool());
    QTest::qWait(50);
    EXPECT_TRUE(shown(app, AppWindows::settingsID));
    EXPECT_FALSE(shown(app, AppWindows::mainID)) << "a settings link opens only Settings";

    first.handle(QJsonObject{{"open", QJsonArray{"zentrol://port/5432"}}}, [](QJsonObject) {});
    QTest::qWait(50);
    EXPECT_EQ(app.navigation().section(), ZentrolSection::ports);
    EXPECT_EQ(app.navigation().portQuery(), "5432");
    EXPECT_TRUE(shown(app, AppWindows::mainID));

    first.handle(QJsonObject{{"action", "whoIsUsingPort"}, {"port", 0}}, [&](QJsonObject a) { answer = a; });
    EXPECT_EQ(answer.value("error").toString().toStdString(), "0 isn't a port number (1–65535).");
    first.handle(QJsonObject{{"action", "format the disk"}}, [&](QJsonObject a) { answer = a; });
    EXPECT_FALSE(answer.value("ok").toBool());
}

// The fault: the port's JSON number was cast to an integer unchecked, so
// 1e19 came back as a negative number and 38471.9 was taken as 38471.
TEST_F(AppLaunch, TheInstanceChannelTakesOnlyAWholePortNumber)
{
    AppInstance instance;
    ASSERT_TRUE(instance.listen());
    ZentrolApp app({{}, {}, true});
    app.launch(instance);
    struct Case {
        const char* request;
        const char* error;
    };
    const Case cases[] = {
        {R"({"action":"whoIsUsingPort","port":1e19})", "10000000000000000000 isn't a port number (1–65535)."},
        {R"({"action":"whoIsUsingPort","port":38471.9})", "38471.9 isn't a port number (1–65535)."},
        {R"({"action":"whoIsUsingPort","port":-0.5})", "-0.5 isn't a port number (1–65535)."},
        {R"({"action":"whoIsUsingPort","port":65536})", "65536 isn't a port number (1–65535)."},
        {R"({"action":"whoIsUsingPort","port":"http"})", "http isn't a port number (1–65535)."},
        {R"({"action":"whoIsUsingPort","port":true})", "true isn't a port number (1–65535)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        const QJsonDocument request = QJsonDocument::fromJson(c.request);
        ASSERT_TRUE(request.isObject());
        QJsonObject answer;
        instance.handle(request.object(), [&](QJsonObject a) { answer = a; });
        EXPECT_FALSE(answer.value("ok").toBool(true));
        EXPECT_EQ(answer.value("error").toString().toStdString(), c.error);
    }
    // A whole number in range is looked up.
    std::optional<QJsonObject> found;
    instance.handle(QJsonDocument::fromJson(R"({"action":"whoIsUsingPort","port":1.0e1})").object(),
                    [&](QJsonObject a) { found = a; });
    ASSERT_TRUE(test::waitUntil([&] { return found.has_value(); }, 30000));
    EXPECT_TRUE(found->value("ok").toBool()) << found->value("error").toString().toStdString();
}

TEST_F(AppLaunch, AnotherProgramOfTheUserAsksOverTheSocket)
{
    AppInstance instance;
    ASSERT_TRUE(instance.listen());
    ZentrolApp app({{}, {}, true});
    app.launch(instance);
    // The answer comes from this process's event loop, so the asking side runs elsewhere.
    std::optional<QJsonObject> answer;
    std::thread asker([&] { answer = AppInstance::ask(QJsonObject{{"action", "getMacHealth"}}, 15000); });
    while (!answer) QTest::qWait(20);
    asker.join();
    EXPECT_TRUE(answer->value("ok").toBool()) << answer->value("error").toString().toStdString();
    EXPECT_FALSE(answer->value("dialog").toString().isEmpty());
}

// The fault: a key written during launch made a fresh installation look used,
// so the welcome never showed. The answer is taken before anything is written.
TEST_F(AppLaunch, AFreshInstallationIsWelcomedOnce)
{
    AppInstance instance;
    ASSERT_TRUE(instance.listen());
    {
        ZentrolApp app({{}, {}, false});
        EXPECT_FALSE(app.hadPriorSettings());
        app.launch(instance);
        EXPECT_TRUE(shown(app, AppWindows::mainID));
        QTest::qWait(50);
        ASSERT_NE(OnboardingWindowHost::shared().window(), nullptr);
        EXPECT_TRUE(OnboardingWindowHost::shared().window()->isVisible());
        EXPECT_TRUE(app.settings().boolValue(OnboardingWindowHost::defaultsKey));
        OnboardingWindowHost::shared().finish();
    }
    ZentrolApp again({{}, {}, false});
    again.launch(instance);
    QTest::qWait(50);
    EXPECT_EQ(OnboardingWindowHost::shared().window(), nullptr) << "once";
}

TEST_F(AppLaunch, AnInstallationUsedBeforeIsNotWelcomed)
{
    {
        PlistSettingsStore used(ZentrolPaths::settingsFile());
        (void)used.setString(SettingsKeys::unitsCPU, "perMac");
    }
    AppInstance instance;
    ASSERT_TRUE(instance.listen());
    ZentrolApp app({{}, {}, false});
    EXPECT_TRUE(app.hadPriorSettings());
    app.launch(instance);
    QTest::qWait(50);
    EXPECT_EQ(OnboardingWindowHost::shared().window(), nullptr);
    EXPECT_TRUE(app.settings().boolValue(OnboardingWindowHost::defaultsKey));
    EXPECT_TRUE(SharedModels::current());
    EXPECT_TRUE(app.monitor().isForeground()) << "the main window is the foreground surface";
}

// "Float on Top" in the Window menu and in Settings ▸ Appearance are one
// switch: choosing either shows in the other at once.
TEST_F(AppLaunch, TheAppearancePanesFloatOnTopFollowsTheWindowMenu)
{
    AppInstance instance;
    ASSERT_TRUE(instance.listen());
    ZentrolApp app({{}, {}, true});
    app.launch(instance);
    app.windows().openWindow(AppWindows::mainID);
    app.windows().openWindow(AppWindows::settingsID);
    auto* settings = qobject_cast<SettingsWindow*>(app.windows().window(AppWindows::settingsID));
    ASSERT_NE(settings, nullptr);
    settings->select(SettingsWindow::Tab::appearance);
    auto* pane = static_cast<AppearanceSettingsView*>(settings->pane(SettingsWindow::Tab::appearance));
    QAction* item = nullptr;
    for (QAction* action : app.windows().window(AppWindows::mainID)->findChildren<QAction*>())
        if (action->text() == "Float on Top") item = action;
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(pane->floatOnTopToggle()->isChecked());

    item->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&] { return pane->floatOnTopToggle()->isChecked(); }, 2000));
    // The next click on the switch turns it off again, everywhere.
    pane->floatOnTopToggle()->click();
    EXPECT_EQ(app.settings().exactBool(FloatOnTopApplier::key), false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !item->isChecked(); }, 2000));
    EXPECT_FALSE(pane->floatOnTopToggle()->isChecked());
}

// The hosts the proxy resolves name the Network section's connections from
// launch on, though nothing built that section: here the inspector's store
// is made the way the launch recovery makes it, and a request goes through.
TEST_F(AppLaunch, HostsTheProxyResolvesNameConnectionsWithoutTheNetworkSection)
{
    AppInstance instance;
    ASSERT_TRUE(instance.listen());
    ZentrolApp app({{}, {}, true});
    app.launch(instance);
    EXPECT_EQ(app.windows().window(AppWindows::mainID), nullptr);

    QTcpServer origin;
    ASSERT_TRUE(origin.listen(QHostAddress::LocalHost));
    QObject::connect(&origin, &QTcpServer::newConnection, &origin, [&origin] {
        QTcpSocket* peer = origin.nextPendingConnection();
        QObject::connect(peer, &QTcpSocket::readyRead, peer, [peer] {
            peer->readAll();
            peer->write("HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n");
            peer->disconnectFromHost();
        });
    });
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 proxyPort = probe.serverPort();
    probe.close();

    TrafficInspectorStore& store = TrafficInspectorStore::shared();
    store.setMode(CaptureMode::manual);
    store.setPort(proxyPort);
    store.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return store.phase() == TrafficInspectorStore::Phase::running; }, 15000))
        << store.errorMessage().value_or("");

    std::atomic<bool> done = false;
    std::thread client([&] {
        ToolRequest request;
        request.path = "/usr/bin/curl";
        request.arguments = {"-s", "-o", "/dev/null", "--max-time", "10", "--noproxy", "", "-x",
                             "http://127.0.0.1:" + std::to_string(proxyPort),
                             "http://localhost:" + std::to_string(origin.serverPort()) + "/"};
        (void)LinuxToolRunner::shared().run(request);
        done = true;
    });
    const auto& names = NetworkConnectionsStore::shared().hostnames();
    const bool named = QTest::qWaitFor(
        [&] {
            const auto found = names.find("127.0.0.1");
            return found != names.end() && found->second == "localhost";
        },
        15000);
    (void)QTest::qWaitFor([&] { return done.load(); }, 15000);
    client.join();
    store.stop();
    EXPECT_TRUE(named);
}

}  // namespace
}  // namespace zentrol
