// The Optimize scan of the composed app as a user meets it: run as a user
// other than root (tests/ui/optimize-in-use.sh runs it as nobody on a private
// X display), with four idle apps of that user, each a program of its own in
// one folder with a real window (_NET_WM_PID set) and memory over the
// threshold, and logind stood in for on a private bus.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QTest>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "Zentrol/Alerts/AlertsUI.h"
#include "Zentrol/Alerts/OptimizeService.h"
#include "Zentrol/App/AppInstance.h"
#include "Zentrol/App/ZentrolApp.h"
#include "Zentrol/App/ZentrolOnboarding.h"
#include "Zentrol/Live/AppWindows.h"
#include "Zentrol/Live/ProcessMonitor.h"
#include "Zentrol/Live/ZentrolNavigation.h"
#include "Zentrol/MainWindow/MainWindow.h"
#include "core/common/ZentrolPaths.h"
#include "halvora/HalvoraButton.h"
#include "halvora/HalvoraLabel.h"
#include "halvora/HalvoraThemeStore.h"
#include "platform/linux/PlistSettingsStore.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/FakeLogind.h"
#include "tests/ui/UiTestSupport.h"

namespace zentrol {
namespace {

// The labels the window shows, in no particular order.
QStringList shownTexts(QWidget* window)
{
    QStringList texts;
    for (auto* label : window->findChildren<HalvoraLabel*>())
        if (label->isVisible()) texts << label->text();
    return texts;
}

TEST(OptimizeInUse, TheScanOfAnotherUserProposesIdleAppsAndSaysWhyItLeftTheOthersAlone)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X display: tests/ui/optimize-in-use.sh";
    if (::geteuid() == 0) GTEST_SKIP() << "as root every process counts as the system's: tests/ui/optimize-in-use.sh";
    if (!test::onPath("dbus-daemon")) GTEST_SKIP() << "needs dbus-daemon";
    (void)HalvoraThemeStore::shared();
    test::ScopedZentrolHome home;
    {
        PlistSettingsStore settings(ZentrolPaths::settingsFile());
        (void)settings.setBool(OnboardingWindowHost::defaultsKey, true);
        (void)settings.set(OptimizeService::idleAppBytesKey, PlistValue::integer(512ll << 20));
    }

    // Four programs of one folder, each an app with a window of its own.
    struct App {
        const char* name;
        const char* width;
        const char* height;
        const char* mode;
    };
    const App apps[] = {
        {"Sliver", "50", "30", "shown"},       // too small to be a real window
        {"Minimised", "600", "400", "hidden"},  // only a minimised window
        {"Player", "600", "400", "hidden"},    // keeps the machine awake through logind
        {"Editor", "600", "400", "shown"},     // on screen
    };
    std::map<std::string, std::unique_ptr<test::ChildProcess>> running;
    for (const App& app : apps)
        running[app.name] = std::make_unique<test::ChildProcess>(
            std::vector<std::string>{test::builtFile(ZENTROL_TEST_WINDOW), app.name, app.width, app.height, app.mode, "600"});
    // Their memory touched, so they are idle from the app's first sample on.
    const auto resident = [](pid_t pid) {
        const std::string status = test::readFile("/proc/" + std::to_string(pid) + "/status");
        const size_t at = status.find("VmRSS:");
        return at == std::string::npos ? 0ull : std::strtoull(status.c_str() + at + 6, nullptr, 10) << 10;
    };
    for (const auto& [name, child] : running)
        ASSERT_TRUE(test::waitFor(*child, [&, pid = child->pid()] { return resident(pid) >= (600ull << 20); })) << name;
    test::FakeLogind logind({{"idle:sleep", "Player", "Playing music", "block", static_cast<uint32_t>(::getuid()),
                              static_cast<uint32_t>(running["Player"]->pid())}});
    ASSERT_TRUE(logind.ok());
    const QByteArray systemBus = qgetenv("DBUS_SYSTEM_BUS_ADDRESS");
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", QByteArray::fromStdString(logind.address()));

    AppInstance instance;
    ASSERT_TRUE(instance.listen());
    ZentrolApp app({{}, {}, false});
    app.launch(instance);
    auto* window = qobject_cast<MainWindow*>(app.windows().window(AppWindows::mainID));
    ASSERT_TRUE(window);
    test::activate(window);
    // Each app sampled, with its window and its memory.
    ASSERT_TRUE(test::waitUntil(
        [&] {
            return std::all_of(running.begin(), running.end(), [&](const auto& entry) {
                const ProcessRow* row = app.monitor().row(entry.second->pid());
                return row && row->memoryBytes().value_or(0) >= (512ull << 20) &&
                       app.monitor().runningApps().contains(entry.second->pid());
            });
        },
        30'000));

    app.navigation().setSection(ZentrolSection::optimize);
    QCoreApplication::processEvents();
    HalvoraButton* scan = nullptr;
    for (auto* button : window->findChildren<HalvoraButton*>())
        if (button->isVisible() && button->text() == "Scan") scan = button;
    ASSERT_TRUE(scan);
    QTest::mouseClick(scan, Qt::LeftButton, {}, scan->rect().center());
    ASSERT_TRUE(test::waitUntil([&] { return app.optimize().phase().kind == OptimizeService::PhaseKind::ready; }));
    // The cards are laid out after the scan reports; on a loaded machine
    // that can take a while.
    QStringList texts;
    test::waitUntil([&] {
        texts = shownTexts(window);
        return texts.contains("Sliver") && texts.contains("Minimised");
    });
    for (const char* name : {"Sliver", "Minimised"})
        EXPECT_TRUE(texts.contains(name)) << name << " is offered: " << texts.join(" | ").toStdString();
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const QString& t) { return t.startsWith("No windows · idle"); }))
        << texts.join(" | ").toStdString();
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                            [](const QString& t) { return t.startsWith("Only minimised or hidden windows · idle"); }))
        << texts.join(" | ").toStdString();

    DisclosureButton* leftAlone = nullptr;
    for (auto* button : window->findChildren<DisclosureButton*>())
        if (button->isVisible() && button->text().startsWith("Left alone")) leftAlone = button;
    ASSERT_TRUE(leftAlone) << "no \"Left alone\" card: " << texts.join(" | ").toStdString();
    EXPECT_EQ(leftAlone->text().toStdString(), "Left alone (2)");
    QTest::mouseClick(leftAlone, Qt::LeftButton, {}, leftAlone->rect().center());
    for (const char* shown : {"Player", "· is keeping the Mac awake (playing or working)", "Editor", "· has a window on screen"})
        EXPECT_TRUE(test::waitUntil([&] { return shownTexts(window).contains(shown); }, 5000))
            << shown << ": " << shownTexts(window).join(" | ").toStdString();

    for (const test::Look& look : test::looks) {
        HalvoraThemeStore::shared().setMode(look.dark ? HalvoraAppearanceMode::dark : HalvoraAppearanceMode::light);
        QCoreApplication::processEvents();
        test::saveSnapshot(test::render(window, look.ratio), QString::fromStdString(std::string("optimize-in-use-") + look.name + ".png"));
    }
    HalvoraThemeStore::shared().setMode(HalvoraAppearanceMode::system);
    OnboardingWindowHost::shared().finish();
    if (systemBus.isEmpty()) qunsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    else qputenv("DBUS_SYSTEM_BUS_ADDRESS", systemBus);
}

}  // namespace
}  // namespace zentrol
