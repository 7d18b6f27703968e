// The settings window's panes against the live monitor on fakes, the real
// settings file, the real autostart folder and the built command-line
// program; and every pane rendered in light and dark at 1x and 2x.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <limits>
#include <map>

#include <filesystem>
#include <fstream>
#include <iostream>

#include <nlohmann/json.hpp>

#include "Zentrol/Alerts/AlertLogStore.h"
#include "Zentrol/Alerts/AlertNotifier.h"
#include "Zentrol/Alerts/AlertSettingsViews.h"
#include "Zentrol/Live/ChartHistoryStore.h"
#include "Zentrol/MenuBar/MenuBarGlyph.h"
#include "Zentrol/MenuBar/MenuBarReadings.h"
#include "Zentrol/Overview/TileReading.h"
#include "Zentrol/Live/GlobalShortcuts.h"
#include "Zentrol/Live/ZentrolNavigation.h"
#include "Zentrol/MainWindow/ZentrolSidebar.h"
#include "Zentrol/HelperClient/HelperConnection.h"
#include "Zentrol/HelperClient/HelperManager.h"
#include "Zentrol/Live/ChartLengthSettings.h"
#include "Zentrol/Live/CommandLineToolInstaller.h"
#include "Zentrol/Live/EnergyGuard.h"
#include "Zentrol/Live/FloatOnTop.h"
#include "Zentrol/Settings/SettingsPanes.h"
#include "Zentrol/Settings/SettingsWindow.h"
#include "Zentrol/Live/ShortcutBindings.h"
#include "Zentrol/Settings/AppearancePreview.h"
#include "Zentrol/Overview/OverviewTile.h"
#include "Zentrol/Timeline/TimelineDrawing.h"
#include "Zentrol/Live/TimelineModel.h"
#include "Zentrol/Live/TimelineRecorder.h"
#include "core/alerts/AlertRuleSet.h"
#include "core/common/SettingsKeys.h"
#include "core/common/ZentrolPaths.h"
#include "core/system/DisplayUnits.h"
#include "halvora/HalvoraLabel.h"
#include "halvora/HalvoraToggle.h"
#include "halvora/HalvoraButton.h"
#include "halvora/HalvoraEnvironment.h"
#include "halvora/SoftSegmented.h"
#include "platform/linux/LinuxToolRunner.h"
#include "platform/linux/PlistSettingsStore.h"
#include "platform/linux/XdgAutostartLoginItem.h"
#include "Zentrol/MenuBar/MenuBarController.h"
#include "tests/ui/RecordingStatusBarHost.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ReachableCopies.h"
#include "platform/linux/ProcessStartTime.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/FakeKeyRegistry.h"
#include "tests/ui/MonitorFakes.h"
#include "Zentrol/Views/SignalConfirmation.h"
#include "tests/ui/UiTestSupport.h"

namespace zentrol {
namespace {

namespace fs = std::filesystem;

// The process-wide units, put back after each test.
struct UnitsGuard {
    DisplayUnits saved = DisplayUnits::current();
    explicit UnitsGuard(CPUScale scale, int64_t cores)
    {
        DisplayUnits::setCurrent(DisplayUnits(scale, NetworkUnit::bytes, TemperatureUnit::celsius, cores));
    }
    ~UnitsGuard() { DisplayUnits::setCurrent(saved); }
};

// An installer over folders of a test: no prompt, no pkexec; what the
// administrator would have run is kept.
struct InstallerRig {
    test::TempDir root;
    std::string tool = root.file("Zentrol.app/Contents/Helpers/zentrol");
    std::string home = root.file("home");
    std::string system = root.file("usr-local-bin");
    std::vector<std::string> administratorCommands;
    CommandLineToolInstaller::Choice choice = CommandLineToolInstaller::Choice::userFolder;
    std::vector<bool> askedForeign;
    CommandLineToolInstaller installer{
        CommandLineToolInstaller::Paths{tool, home, system},
        [this](const std::string& command) {
            administratorCommands.push_back(command);
            return CommandLineToolInstaller::AdministratorResult{};
        },
        [this](bool foreign) {
            askedForeign.push_back(foreign);
            return choice;
        }};

    InstallerRig()
    {
        fs::create_directories(fs::path(tool).parent_path());
        std::ofstream(tool) << "#!/bin/sh\n";
        fs::permissions(tool, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        fs::create_directories(home);
        fs::create_directories(system);
    }
};

// A monitor, a settings context, a login item, the alert log and the
// notifier (on no bus) in a folder of the test.
struct PaneRig {
    test::MonitorRig monitor;
    test::TempDir config;
    test::TempDir support;
    XdgAutostartLoginItem loginItem{config.path(), "/opt/Zentrol.app/Contents/MacOS/Zentrol"};
    InstallerRig tool;
    AlertNotifier notifier{monitor.settings, monitor.clock, QDBusConnection(QStringLiteral("not-connected"))};
    AlertLogStore alertLog{monitor.settings, support.file("alerts.jsonl"), monitor.clock};
    SettingsContext context{*monitor.monitor, *monitor.timeline, monitor.settings, loginItem, tool.installer,
                            support.path(), nullptr, &notifier, &alertLog};
};

AlertRuleSet storedRules(const SettingsStore& settings)
{
    auto data = settings.dataValue(SettingsKeys::alertRules);
    if (!data) data = settings.stringValue(SettingsKeys::alertRules);
    return AlertRuleSet::load(data ? std::optional<std::string_view>(*data) : std::nullopt).value_or(AlertRuleSet{});
}

void enter(SettingsNumberStepper* stepper, const QString& text)
{
    stepper->field()->setText(text);
    emit stepper->field()->editingFinished();
}

TEST(AlertSettings, CPUThresholdInTheWholeMachineScale)
{
    UnitsGuard units(CPUScale::perMac, 8);
    PaneRig rig;
    rig.monitor.monitor->setCPUAlert(true, 80, 60);
    AlertSettingsView pane(rig.context);
    SettingsNumberStepper* field = pane.cpuThreshold();
    EXPECT_EQ(field->field()->text(), "10") << "80 % of one core is 10 % of eight";

    enter(field, "50");
    EXPECT_EQ(rig.monitor.monitor->alertRules().rule(AlertKind::cpu).threshold, 400);
    EXPECT_EQ(storedRules(rig.monitor.settings).rule(AlertKind::cpu).threshold, 400) << "stored under the v2 key";
    EXPECT_EQ(field->field()->text(), "50");

    // The stepper: 1 … 100 in steps of 5.
    field->stepBy(1);
    EXPECT_EQ(rig.monitor.monitor->alertRules().rule(AlertKind::cpu).threshold, 440);
    enter(field, "100");
    field->stepBy(1);
    EXPECT_EQ(rig.monitor.monitor->alertRules().rule(AlertKind::cpu).threshold, 800) << "100 is the top";
}

TEST(AlertSettings, CPUThresholdPerCoreClampsWhatIsTyped)
{
    UnitsGuard units(CPUScale::perCore, 8);
    PaneRig rig;
    rig.monitor.monitor->setCPUAlert(true, 80, 60);
    AlertSettingsView pane(rig.context);
    EXPECT_EQ(pane.cpuThreshold()->field()->text(), "80");
    const struct {
        const char* typed;
        double stored;
    } cases[] = {{"0", 5}, {"5000", 1600}, {"250", 250}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        enter(pane.cpuThreshold(), QString::fromLatin1(c.typed));
        EXPECT_EQ(rig.monitor.monitor->alertRules().rule(AlertKind::cpu).threshold, c.stored);
        EXPECT_EQ(pane.cpuThreshold()->field()->text(), QString::number(c.stored)) << "the field shows what was kept";
    }
}

TEST(AlertSettings, ChoicesKeepTheStoredValueInOrder)
{
    const auto memory = AlertSettingsView::memoryGrowthChoices(768.0 * 1024 * 1024);
    ASSERT_EQ(memory.size(), 7u);
    EXPECT_EQ(memory[2], 768.0 * 1024 * 1024) << "between 512 MiB and 1 GiB";
    EXPECT_EQ(AlertSettingsView::memoryGrowthChoices(1073741824).size(), 6u) << "a preset is listed once";
    EXPECT_EQ(AlertSettingsView::durationChoices(45),
              (std::vector<double>{5, 10, 30, 45, 60, 120, 300, 600, 1800}));
    EXPECT_EQ(AlertSettingsView::diskWriteChoices(52428800).size(), 5u);
}

TEST(AlertSettings, IgnoredAppsAreTrimmedAndUnique)
{
    PaneRig rig;
    AlertSettingsView pane(rig.context);
    pane.addIgnoredApp(QStringLiteral("  Slack  "));
    pane.addIgnoredApp(QStringLiteral("SLACK"));
    pane.addIgnoredApp(QStringLiteral("   "));
    EXPECT_EQ(rig.monitor.monitor->alertRules().ignoredApps, std::vector<std::string>{"Slack"});
    pane.removeIgnoredApp("slack");
    EXPECT_TRUE(rig.monitor.monitor->alertRules().ignoredApps.empty());
}

// The alerts' views have no meta-object of their own: counted by their type.
template <class T>
std::vector<T*> childrenOfType(QWidget* parent)
{
    std::vector<T*> found;
    for (QWidget* child : parent->findChildren<QWidget*>())
        if (auto* typed = dynamic_cast<T*>(child)) found.push_back(typed);
    return found;
}

TEST(AlertSettings, ThePaneHoldsTheAlertsOwnSections)
{
    PaneRig rig;
    AlertSettingsView pane(rig.context);
    const auto system = childrenOfType<SystemAlertRulesSections>(&pane);
    ASSERT_EQ(system.size(), 1u);
    EXPECT_EQ(childrenOfType<AppLimitRulesSection>(&pane).size(), 1u);
    EXPECT_EQ(childrenOfType<AlertTestSection>(&pane).size(), 1u);
    EXPECT_EQ(childrenOfType<AlertNowValue>(&pane).size() - childrenOfType<AlertNowValue>(system[0]).size(), 3u)
        << "a Now row under each per-process rule";
    EXPECT_TRUE(pane.snoozedSection()->isHidden()) << "no snoozes, no section";
}

TEST(AlertSettings, TheWarningShowsWhileNotificationsAreDeniedAndARuleIsOn)
{
    PaneRig rig;
    rig.notifier.setAuthorization(AlertNotifier::Authorization::denied);
    AlertSettingsView pane(rig.context);
    EXPECT_TRUE(pane.notificationsDenied());
    EXPECT_TRUE(pane.deniedWarning()->isHidden()) << "no rule is on";
    pane.setRuleEnabled(true, AlertKind::diskWrite);
    EXPECT_FALSE(pane.deniedWarning()->isHidden());
    pane.setRuleEnabled(false, AlertKind::diskWrite);
    EXPECT_TRUE(pane.deniedWarning()->isHidden());

    // Allowed elsewhere: coming back to the app hides it while the pane stays open.
    pane.setRuleEnabled(true, AlertKind::cpu);
    EXPECT_FALSE(pane.deniedWarning()->isHidden());
    rig.notifier.setAuthorization(AlertNotifier::Authorization::authorized);
    EXPECT_FALSE(pane.deniedWarning()->isHidden()) << "only a refresh reads the permission";
    pane.refreshAuthorization();
    EXPECT_TRUE(pane.deniedWarning()->isHidden());
}

// What the pane stores is what the command-line program judges by.
TEST(AlertSettings, TheCommandLineProgramSeesTheStoredThreshold)
{
    const std::string program = std::string(ZENTROL_BUNDLE_OUTPUT) + "/Helpers/zentrol";
    if (!fs::exists(program)) GTEST_SKIP() << "the command-line program isn't built";
    UnitsGuard units(CPUScale::perMac, 8);
    test::ScopedZentrolHome home;
    {
        PlistSettingsStore file(ZentrolPaths::settingsFile());
        PaneRig rig;
        // The pane's write path, into the real settings file.
        rig.monitor.monitor->setCPUAlert(true, 80, 60);
        AlertSettingsView pane(rig.context);
        enter(pane.cpuThreshold(), QStringLiteral("1"));
        const auto data = rig.monitor.settings.dataValue(SettingsKeys::alertRules);
        ASSERT_TRUE(data);
        ASSERT_TRUE(file.setData(SettingsKeys::alertRules, *data));
        EXPECT_EQ(storedRules(file).rule(AlertKind::cpu).threshold, 8) << "1 % of eight cores";
    }
    test::ChildProcess busy({"sh", "-c", "while :; do :; done"});
    ASSERT_TRUE(busy.started());
    ToolRequest request;
    request.path = program;
    request.arguments = {"check", "--json"};
    // ZENTROL_HOME is inherited.
    request.timeoutSeconds = 60;
    const ToolResult result = LinuxToolRunner::shared().run(request);
    ASSERT_EQ(result.status, ToolResult::Status::exited);
    const auto report = nlohmann::json::parse(result.standardOutput);
    bool seen = false;
    for (const auto& breach : report["breaches"])
        if (breach["pid"] == busy.pid() && breach["rule"] == "cpu") seen = breach["threshold"] == 8;
    EXPECT_TRUE(seen) << result.standardOutput;
}

TEST(GeneralSettings, TheLoginToggleWritesAndRemovesTheAutostartEntry)
{
    PaneRig rig;
    GeneralSettingsView pane(rig.context);
    const std::string entry = rig.loginItem.entryPath();
    EXPECT_FALSE(pane.loginToggle()->isChecked());
    pane.loginToggle()->click();
    EXPECT_TRUE(fs::exists(entry));
    EXPECT_TRUE(pane.launchAtLogin());
    EXPECT_TRUE(pane.loginToggle()->isChecked());
    EXPECT_FALSE(pane.loginError());
    pane.loginToggle()->click();
    EXPECT_FALSE(fs::exists(entry));
    EXPECT_FALSE(pane.loginToggle()->isChecked());

    // A folder that can't be made shows the reason and springs back off.
    fs::remove_all(rig.config.file("autostart"));
    std::ofstream(rig.config.file("autostart")) << "a file where the folder goes";
    pane.setLaunchAtLogin(true);
    EXPECT_FALSE(pane.loginToggle()->isChecked());
    ASSERT_TRUE(pane.loginError());
    EXPECT_FALSE(pane.loginError()->empty());
}

// In a run as another user: which damaged login item.
constexpr const char* loginItemCaseVariable = "ZENTROL_LOGIN_ITEM_CASE";

// A login item that can't be read (random bytes, mode 000, a folder, a link
// to nothing) shows the switch off and says so beside it, with what turning
// it on does; turned on, what stood there is kept and a new entry written.
TEST(GeneralSettings, ADamagedLoginItemIsSaidBesideTheSwitchAndKeptWhenTurnedOn)
{
    struct Case {
        const char* name;
        std::function<void(const std::string& entry)> damage;
        bool unreadableByOwner = false;
    };
    const std::vector<Case> cases{
        {"random bytes", [](const std::string& e) { test::writeFile(e, std::string("\x7f\x02\xfe[Des\x00kto\x9c", 13)); }},
        {"mode 000", [](const std::string& e) {
             test::writeFile(e, XdgAutostartLoginItem::entryText("/opt/Zentrol.app/Contents/MacOS/Zentrol"));
             ASSERT_EQ(::chmod(e.c_str(), 0), 0);
         }, true},
        {"a folder", [](const std::string& e) { fs::create_directories(e); }},
        {"a link to nothing", [](const std::string& e) { fs::create_symlink("/nowhere/zentrol.desktop", e); }},
    };
    const char* only = std::getenv(loginItemCaseVariable);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (only && c.name != std::string_view(only)) continue;
        if (!only && c.unreadableByOwner && ::geteuid() == 0) {
            // The superuser reads a mode-000 file: the case runs as nobody.
            if (::access(test::runuserProgram, X_OK) != 0) {
                std::cout << c.name << ": skipped: the superuser reads a mode-000 file, and runuser is missing\n";
                continue;
            }
            const ToolResult result = test::runCurrentTestAs(
                "nobody", {std::string(loginItemCaseVariable) + "=" + c.name, "QT_QPA_PLATFORM=offscreen", "PATH=/usr/bin:/bin"});
            EXPECT_EQ(result.exitCode, 0) << "as nobody:\n" << result.standardOutput << result.standardError;
            continue;
        }
        PaneRig rig;
        const std::string entry = rig.loginItem.entryPath();
        fs::create_directories(fs::path(entry).parent_path());
        c.damage(entry);
        GeneralSettingsView pane(rig.context);
        EXPECT_FALSE(pane.loginToggle()->isChecked());
        ASSERT_TRUE(pane.loginDamageText());
        EXPECT_TRUE(pane.loginDamageText()->isVisibleTo(&pane)) << "said beside the switch";
        EXPECT_EQ(pane.loginDamageText()->text().toStdString(),
                  "Zentrol couldn’t read its login item “" + entry + "” and is showing Launch at login as off. It was "
                  "left as it is. Turning it on sets that file aside and adds a new one.");
        if (std::string_view(c.name) == "random bytes") test::renderLooks(&pane, "settings-general-login-item-damage");

        pane.loginToggle()->click();
        EXPECT_TRUE(pane.loginToggle()->isChecked());
        EXPECT_FALSE(pane.loginError());
        EXPECT_EQ(rig.loginItem.status(), LoginItem::Status::enabled) << "a new entry";
        std::error_code error;
        EXPECT_TRUE(fs::exists(fs::symlink_status(entry + ".unreadable", error))) << "what stood there is kept";
        EXPECT_EQ(pane.loginDamageText()->text().toStdString(),
                  "Zentrol couldn’t read its login item and is starting at login with a new one. It was kept as “" +
                      entry + ".unreadable”.");
        if (std::string_view(c.name) == "random bytes") {
            EXPECT_EQ(test::readFile(entry + ".unreadable"), std::string("\x7f\x02\xfe[Des\x00kto\x9c", 13));
            test::renderLooks(&pane, "settings-general-login-item-kept");
        }
    }
}

TEST(GeneralSettings, DockToggleFollowsTheMenuBarItems)
{
    PaneRig rig;
    GeneralSettingsView pane(rig.context);
    EXPECT_TRUE(pane.dockToggle()->isEnabled()) << "the tessel is shown by default";
    (void)rig.monitor.settings.setBool(SettingsKeys::showDockIcon, false);
    (void)rig.monitor.settings.setBool(SettingsKeys::showMenuBarExtra, false);
    QTest::qWait(20);
    EXPECT_TRUE(pane.dockToggle()->isChecked()) << "no menu-bar item: the Dock icon stays";
    EXPECT_FALSE(pane.dockToggle()->isEnabled());
    EXPECT_EQ(pane.dockToggle()->toolTip(), "Zentrol keeps its Dock icon while no menu bar item is shown.");
}

// The layout picker and size section of the menu-bar pane as the settings
// window shows them.
TEST(MenuBarSettings, ThePanesLayoutChoicesAndSizeSection)
{
    PaneRig rig;
    SettingsStore& s = rig.monitor.settings;
    (void)s.setString(SettingsKeys::menuBarLayout, "Detailed");
    MenuBarSettingsView pane(rig.context);
    SoftSegmented* layout = nullptr;
    SoftSegmented* size = nullptr;
    for (auto* segmented : pane.findChildren<SoftSegmented*>()) {
        if (segmented->options().contains(QStringLiteral("detailed"))) layout = segmented;
        if (segmented->options().contains(QStringLiteral("large"))) size = segmented;
    }
    ASSERT_TRUE(layout && size);
    EXPECT_EQ(layout->selection(), "compact") << "a wrongly cased layout is no choice: the older settings decide";

    layout->choose(QStringLiteral("detailed"));
    EXPECT_EQ(s.stringValue(SettingsKeys::menuBarLayout), "detailed");
    EXPECT_EQ(s.exactBool(visibleKey(MenuBarMetric::cpu)), true) << "never a detailed bar without items";
    EXPECT_EQ(s.exactBool(visibleKey(MenuBarMetric::memory)), true);
    (void)s.setBool(visibleKey(MenuBarMetric::cpu), false);
    layout->choose(QStringLiteral("compact"));
    layout->choose(QStringLiteral("detailed"));
    EXPECT_EQ(s.exactBool(visibleKey(MenuBarMetric::cpu)), false) << "memory is still shown: the flags stay";

    layout->choose(QStringLiteral("iconOnly"));
    QTest::qWait(20);
    EXPECT_FALSE(size->isEnabled()) << "icon only has no numbers to size";
    layout->choose(QStringLiteral("compact"));
    QTest::qWait(20);
    EXPECT_TRUE(size->isEnabled());
    (void)s.setString(SettingsKeys::menuBarSize, "large");
    QTest::qWait(20);
    EXPECT_EQ(size->selection(), "large");
    (void)s.setString(SettingsKeys::menuBarSize, "huge");
    QTest::qWait(20);
    EXPECT_EQ(size->selection(), "regular");
}

// The preview draws what the menu bar itself draws: the glyph renderer's
// images of the live readings, in the stored styles, palette and number font.
TEST(MenuBarSettings, ThePreviewDrawsTheMenuBarsOwnImages)
{
    PaneRig rig;
    SettingsStore& s = rig.monitor.settings;
    rig.monitor.monitor->apply(rig.monitor.snapshot(0.42));
    (void)s.setString(SettingsKeys::menuBarLayout, "detailed");
    (void)s.setBool(visibleKey(MenuBarMetric::cpu), true);
    (void)s.setString(styleKey(MenuBarMetric::cpu), "graph");
    (void)s.setBool(visibleKey(MenuBarMetric::memory), true);
    (void)s.setString(styleKey(MenuBarMetric::memory), "value");
    MenuBarSettingsView pane(rig.context);
    // The menu bar itself, on the same monitor and settings.
    ZentrolNavigation navigation;
    test::RecordingStatusBarHost tray;
    MenuBarController menuBar({*rig.monitor.monitor, *rig.monitor.timeline, navigation, s, tray, rig.monitor.demands,
                               rig.monitor.clock, nullptr, [] { return std::optional<Date>(); }, [](bool) {},
                               [] { return false; }});
    const auto trayImages = [&] {
        QCoreApplication::processEvents();
        menuBar.redrawAll();
        std::vector<MenuBarImage> images;
        for (const char* id : {"dashboard", "cpu", "memory"})
            if (const auto* item = tray.item(id); item && item->visible) images.push_back(item->image);
        return images;
    };
    // The tray draws at 2x whatever the screen; the preview at its own
    // ratio. The same image in points, its marks where the tray has them.
    const auto expectTheTraysImages = [&](const char* when) {
        SCOPED_TRACE(when);
        const auto preview = pane.previewImages();
        const auto shown = trayImages();
        ASSERT_EQ(preview.size(), shown.size());
        for (size_t i = 0; i < preview.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(preview[i].size, shown[i].size);
            // The tray's pixels brought down to the preview's: every mark of
            // each has one of the other within a pixel (1x hinting moves
            // marks by as much), and the two carry as much ink.
            const QImage mine = preview[i].image.convertToFormat(QImage::Format_ARGB32);
            const QImage theirs = shown[i].image.scaled(mine.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                      .convertToFormat(QImage::Format_ARGB32);
            const auto marked = [](const QImage& image, int x, int y) { return image.valid(x, y) && qAlpha(image.pixel(x, y)) > 12; };
            const auto matched = [&](const QImage& from, const QImage& to) {
                int marks = 0, found = 0;
                for (int y = 0; y < from.height(); ++y)
                    for (int x = 0; x < from.width(); ++x) {
                        if (!marked(from, x, y)) continue;
                        ++marks;
                        bool near = false;
                        for (int dy = -1; dy <= 1 && !near; ++dy)
                            for (int dx = -1; dx <= 1 && !near; ++dx) near = marked(to, x + dx, y + dy);
                        found += near ? 1 : 0;
                    }
                return std::pair(marks, found);
            };
            const auto [ownMarks, ownFound] = matched(mine, theirs);
            const auto [trayMarks, trayFound] = matched(theirs, mine);
            EXPECT_GT(ownMarks, 0) << "the preview's image has marks";
            EXPECT_GE(ownFound, ownMarks * 0.9) << "the preview's marks lie where the tray's do";
            EXPECT_GE(trayFound, trayMarks * 0.9) << "the tray's marks lie where the preview's do";
            EXPECT_LT(std::abs(ownMarks - trayMarks), std::max(ownMarks, trayMarks) * 0.3 + 2) << ownMarks << " " << trayMarks;
        }
    };
    // The preview as painted: each image found where the bar shows it best
    // matched, and found left to right in the order of the images.
    const auto expectPaintedInOrder = [&](const char* when) {
        SCOPED_TRACE(when);
        QWidget* bar = nullptr;
        for (QWidget* w : pane.findChildren<QWidget*>())
            if (w->accessibleName() == QStringLiteral("Menu bar preview")) bar = w;
        ASSERT_NE(bar, nullptr);
        bar->resize(std::max(bar->width(), 480), bar->height());
        const auto shown = pane.previewImages();
        const qreal ratio = bar->devicePixelRatioF();
        QImage painted(bar->size() * ratio, QImage::Format_ARGB32);
        painted.setDevicePixelRatio(ratio);
        painted.fill(Qt::transparent);
        bar->render(&painted, QPoint(), QRegion(), QWidget::DrawChildren);
        // Ink, not the bar's faint ground and border.
        const auto inked = [](const QImage& image, int x, int y) { return qAlpha(image.pixel(x, y)) > 30; };
        int lastX = -1;
        for (size_t i = 0; i < shown.size(); ++i) {
            SCOPED_TRACE(i);
            const QImage image = shown[i].image.convertToFormat(QImage::Format_ARGB32);
            int bestX = -1, bestScore = std::numeric_limits<int>::min(), ink = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) ink += inked(image, x, y) ? 1 : 0;
            for (int dy = 0; dy + image.height() <= painted.height(); ++dy)
                for (int dx = 0; dx + image.width() <= painted.width(); ++dx) {
                    int score = 0;
                    for (int y = 0; y < image.height(); ++y)
                        for (int x = 0; x < image.width(); ++x) {
                            const bool mine = inked(image, x, y), there = inked(painted, dx + x, dy + y);
                            score += mine && there ? 1 : (mine != there ? -1 : 0);
                        }
                    if (score > bestScore) {
                        bestScore = score;
                        bestX = dx;
                    }
                }
            EXPECT_GT(ink, 0);
            EXPECT_GE(bestScore, ink * 0.8) << "the image is painted as it is: " << bestScore << " for " << ink << " marks";
            EXPECT_GT(bestX, lastX) << "painted right of the one before";
            lastX = bestX;
        }
    };
    auto images = pane.previewImages();
    ASSERT_EQ(images.size(), 3u) << "the dashboard, then CPU and memory";
    expectTheTraysImages("detailed");
    expectPaintedInOrder("detailed");

    // Another number font draws the memory value anew, in the menu bar as in the preview.
    const QImage system = images[2].image;
    (void)s.setString("zentrol.appearance.numberFont", "mono");
    images = pane.previewImages();
    EXPECT_NE(images[2].image, system);
    expectTheTraysImages("mono digits");
    (void)s.setString(SettingsKeys::menuBarSize, "large");
    EXPECT_GT(pane.previewImages()[2].size.height(), images[2].size.height());
    expectTheTraysImages("large");
    expectPaintedInOrder("large");

    // Compact: the dashboard with CPU and memory beside it; nothing shown: "No items".
    (void)s.setString(SettingsKeys::menuBarLayout, "compact");
    images = pane.previewImages();
    ASSERT_EQ(images.size(), 1u);
    EXPECT_GT(images[0].size.width(), MenuBarGlyph::iconImage(ThermalLevel::nominal).size.width());
    expectTheTraysImages("compact");
    (void)s.setString(SettingsKeys::menuBarLayout, "detailed");
    (void)s.setBool(SettingsKeys::menuBarDashboardVisible, false);
    for (MenuBarMetric m : EnumCases<MenuBarMetric>::all) (void)s.setBool(visibleKey(m), false);
    EXPECT_TRUE(pane.previewImages().empty());
}

// The window takes the height of the selected pane's content, also when
// that content grows or shrinks while it is shown.
TEST(SettingsWindow, FollowsThePanesContentAsItChanges)
{
    PaneRig rig;
    SettingsStore& s = rig.monitor.settings;
    (void)s.setString(SettingsKeys::menuBarLayout, "compact");
    SettingsWindow window(rig.context);
    window.select(SettingsWindow::Tab::menuBar);
    window.show();
    QTest::qWait(20);
    const int compact = window.height();
    (void)s.setString(SettingsKeys::menuBarLayout, "detailed");
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.height() > compact; }, 2000)) << "the Items section came";
    (void)s.setString(SettingsKeys::menuBarLayout, "compact");
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.height() == compact; }, 2000)) << "and went";

    window.select(SettingsWindow::Tab::general);
    QTest::qWait(20);
    const int general = window.height();
    auto* pane = static_cast<GeneralSettingsView*>(window.pane(SettingsWindow::Tab::general));
    pane->loginToggle()->click();
    const int cap = window.screen()->availableGeometry().height() - 80;
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.height() > general || general >= cap; }, 2000))
        << "the footer “At login, Zentrol starts in the menu bar.” needs room";
    test::renderLooks(&window, "settings-general-at-login");
    pane->loginToggle()->click();
}

// The helper's units may be installed or removed from a terminal while the
// app runs: each time the pane comes up it reads their state again.
TEST(GeneralSettings, EnhancedAccessReadsTheHelpersStateWhenShown)
{
    struct CountingService final : HelperService {
        mutable int reads = 0;
        Status now = Status::notRegistered;
        Status status() const override
        {
            ++reads;
            return now;
        }
        Expected<void, Failure> registerService() override { return {}; }
        Expected<void, Failure> unregisterService() override { return {}; }
    } service;
    PaneRig rig;
    test::TempDir dir;
    HelperConnection connection({dir.file("none.sock"), "/nonexistent", 0, &rig.monitor.clock});
    HelperManager helper(service, connection);
    rig.context.helper = &helper;
    GeneralSettingsView pane(rig.context);
    pane.show();
    QTest::qWait(5);
    EXPECT_EQ(helper.state(), HelperManager::State::notInstalled);
    pane.hide();
    service.now = HelperService::Status::enabled;
    pane.show();
    QTest::qWait(5);
    EXPECT_EQ(helper.state(), HelperManager::State::enabled);
    EXPECT_TRUE(connection.isEnabled());
}

// While the install runs, a progress ring stands in the button's place.
TEST(GeneralSettings, EnhancedAccessShowsProgressInPlaceOfTheButtonWhileInstalling)
{
    struct WatchingService final : HelperService {
        std::function<void()> duringRegistration;
        Status now = Status::notRegistered;
        Status status() const override { return now; }
        Expected<void, Failure> registerService() override
        {
            duringRegistration();
            now = Status::enabled;
            return {};
        }
        Expected<void, Failure> unregisterService() override { return {}; }
    } service;
    PaneRig rig;
    test::TempDir dir;
    HelperConnection connection({dir.file("none.sock"), "/nonexistent", 0, &rig.monitor.clock});
    HelperManager helper(service, connection);
    rig.context.helper = &helper;
    GeneralSettingsView pane(rig.context);
    pane.show();
    QTest::qWait(5);
    auto* progress = pane.findChild<QWidget*>(QStringLiteral("enhancedAccessProgress"));
    ASSERT_NE(progress, nullptr);
    // The button of the same row (the command-line tool has an "Install…" too).
    HalvoraButton* install = progress->parentWidget()->findChild<HalvoraButton*>();
    ASSERT_NE(install, nullptr);
    EXPECT_EQ(install->text(), QStringLiteral("Install\u2026"));
    EXPECT_TRUE(install->isVisible());
    EXPECT_FALSE(progress->isVisible());
    bool progressShown = false, buttonShown = true;
    service.duringRegistration = [&] {
        progressShown = progress->isVisible();
        buttonShown = install->isVisible();
    };
    install->click();
    EXPECT_TRUE(progressShown);
    EXPECT_FALSE(buttonShown);
    EXPECT_FALSE(progress->isVisible());
    EXPECT_TRUE(install->isVisible());
    EXPECT_EQ(install->text(), QStringLiteral("Uninstall"));
}

ProcessRow sleeperRow(const test::ChildProcess& child)
{
    ProcessRow row;
    row.sample.pid = child.pid();
    row.sample.name = "sleep";
    row.sample.path = "/usr/bin/sleep";
    row.sample.uid = 1000;
    row.sample.startTime = ProcessStartTime::shared().of(child.pid());
    return row;
}

TEST(GeneralSettings, ResumeAllSaysWhatItCouldNotResume)
{
    PaneRig rig;
    test::ChildProcess kept({"sleep", "300"}), gone({"sleep", "300"});
    ASSERT_TRUE(kept.started() && gone.started());
    MonitorSnapshot s = rig.monitor.snapshot(0.1, {sleeperRow(kept), sleeperRow(gone)});
    s.includesProcesses = true;
    rig.monitor.monitor->apply(s);
    for (pid_t pid : {kept.pid(), gone.pid()})
        ASSERT_EQ(test::failureOf(rig.monitor.monitor->setSuspended(true, pid)), std::nullopt);
    ::kill(gone.pid(), SIGKILL);
    ASSERT_TRUE(test::waitFor(gone, [&] { return gone.exited(); }));

    GeneralSettingsView pane(rig.context);
    EXPECT_FALSE(pane.suspendedSection()->isHidden());
    pane.resumeAll();
    EXPECT_TRUE(pane.suspendedSection()->isHidden());
    EXPECT_TRUE(test::waitFor(kept, [&] { return test::processState(kept.pid()) != 'T'; }));
    bool reported = false;
    for (auto* label : pane.findChildren<HalvoraLabel*>())
        reported = reported || label->text().startsWith(QStringLiteral("Couldn't resume 1 process. PID ") +
                                                         QString::number(gone.pid()));
    EXPECT_TRUE(reported) << "the process that had gone is named";
}

// The app's own timeline model and recorder on a history file in a home of
// the test, with the pane over them.
struct HistoryRig {
    struct HomeGuard {
        std::string saved[2];
        explicit HomeGuard(const std::string& home)
        {
            const char* names[] = {"HOME", "XDG_DATA_HOME"};
            for (int i = 0; i < 2; ++i) {
                const char* v = std::getenv(names[i]);
                saved[i] = v ? v : "";
            }
            setenv("HOME", home.c_str(), 1);
            setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
        }
        ~HomeGuard()
        {
            const char* names[] = {"HOME", "XDG_DATA_HOME"};
            for (int i = 0; i < 2; ++i) {
                if (saved[i].empty()) unsetenv(names[i]);
                else setenv(names[i], saved[i].c_str(), 1);
            }
        }
    };

    PaneRig panes;
    test::TempDir home;
    HomeGuard guard{home.path()};
    std::string file = ZentrolPaths::timelineFile();
    TimelineModel timeline{panes.monitor.settings, TimelineModel::makeRecorder(panes.monitor.settings)};
    SettingsContext context{*panes.monitor.monitor, timeline, panes.monitor.settings, panes.loginItem,
                            panes.tool.installer, ZentrolPaths::applicationSupport(), nullptr,
                            &panes.notifier, &panes.alertLog};

    // Samples a minute apart, the last one now, written through the recorder.
    void record(int count)
    {
        const Date now = SystemClock::shared().now();
        for (int i = count - 1; i >= 0; --i)
            timeline.recorder()->record(TimelineSample(now + -60.0 * i, 60, 0.3f, std::nullopt, 0.5f, 1, 0,
                                                       std::nullopt, 1000, 500, 0, 0, std::nullopt));
        drain();
    }
    // Everything queued on the recorder so far has run.
    void drain()
    {
        bool done = false;
        QObject context;
        timeline.historyRecorder()->query([](TimelineStore&) { return 0; }, &context, [&](int) { done = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 10000));
    }
};

TEST(HistorySettings, ShowsTheRecordedHistoryAndClearsItThroughTheTimeline)
{
    HistoryRig rig;
    ASSERT_EQ(rig.file.rfind(rig.home.path(), 0), 0u) << "the history lives in the test's home";
    rig.record(30);
    ASSERT_TRUE(fs::exists(rig.file));
    const Date first = SystemClock::shared().now() + -60.0 * 29;

    HistorySettingsView pane(rig.context);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.timeline.fileBytes() > 0; }, 10000));
    EXPECT_EQ(rig.timeline.fileBytes(), static_cast<int64_t>(fs::file_size(rig.file)));
    EXPECT_EQ(pane.onDiskText(),
              QLocale().formattedDataSize(static_cast<qint64>(fs::file_size(rig.file)), 1, QLocale::DataSizeSIFormat));
    ASSERT_TRUE(pane.sinceText().has_value());
    EXPECT_TRUE(pane.sinceText()->startsWith(TimelineDrawing::abbreviatedDate(first))) << pane.sinceText()->toStdString();
    EXPECT_TRUE(pane.sinceText()->endsWith(TimelineDrawing::shortTime(rig.timeline.earliest().value())));
    test::renderLooks(&pane, "settings-history-recorded");
    HalvoraButton* clearButton = nullptr;
    for (HalvoraButton* button : pane.findChildren<HalvoraButton*>())
        if (button->text() == QStringLiteral("Clear History\u2026")) clearButton = button;
    ASSERT_NE(clearButton, nullptr);
    EXPECT_EQ(clearButton->kind(), HalvoraButton::Kind::destructive) << "it deletes, so its title is red";
    EXPECT_GT(clearButton->look().text.red(), 200);
    EXPECT_LT(clearButton->look().text.green(), 80);

    // Retention goes to the model, which stores it; switched off, the picker
    // keeps its value and can't be changed.
    const int month = pane.retentionPicker()->findData(30);
    ASSERT_GE(month, 0);
    emit pane.retentionPicker()->activated(month);
    EXPECT_EQ(rig.timeline.retention(), TimelineRetention::month);
    EXPECT_EQ(rig.panes.monitor.settings.exactInteger(TimelineModel::retentionKey), 30);
    pane.recordToggle()->click();
    EXPECT_FALSE(rig.timeline.isEnabled());
    EXPECT_EQ(rig.panes.monitor.settings.exactBool(TimelineModel::enabledKey), false);
    EXPECT_FALSE(pane.retentionPicker()->isEnabled());
    EXPECT_EQ(pane.retentionPicker()->currentData().toInt(), 30);
    pane.recordToggle()->click();
    EXPECT_TRUE(pane.retentionPicker()->isEnabled());

    // The user's click asks first, in a message box whose clearing choice is
    // drawn as the kit's destructive button; Cancel there leaves the history.
    std::map<QString, HalvoraButton::Kind> drawn;
    QTimer::singleShot(0, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* box = qobject_cast<ConfirmationAlert*>(modal);
        if (!box) {
            if (modal) modal->close();
            return;
        }
        test::renderLooks(box, "settings-history-clear-confirmation");
        for (HalvoraButton* button : box->findChildren<HalvoraButton*>()) drawn[button->text()] = button->kind();
        if (!test::clickAlertButton(box, QStringLiteral("Cancel"))) box->reject();
    });
    clearButton->click();
    EXPECT_EQ(drawn, (std::map<QString, HalvoraButton::Kind>{{"Clear History", HalvoraButton::Kind::destructive},
                                                             {"Cancel", HalvoraButton::Kind::quiet}}));
    rig.drain();
    EXPECT_TRUE(fs::exists(rig.file));

    // Cancel leaves the history; the alert log is offered only with entries.
    QStringList offered;
    pane.answer = [&](const QStringList& buttons) {
        offered = buttons;
        return static_cast<int>(buttons.size() - 1);
    };
    pane.confirmClear();
    EXPECT_EQ(offered, (QStringList{"Clear History", "Cancel"}));
    rig.drain();
    EXPECT_TRUE(fs::exists(rig.file));

    // Clear History erases the file on the recorder's queue; the pane then
    // shows nothing on disk and no "Since" row.
    pane.answer = [&](const QStringList& buttons) {
        offered = buttons;
        return 0;
    };
    pane.confirmClear();
    rig.drain();
    EXPECT_FALSE(fs::exists(rig.file));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pane.sinceText().has_value(); }, 10000));
    EXPECT_EQ(rig.timeline.fileBytes(), 0);
    EXPECT_EQ(pane.onDiskText(), QLocale().formattedDataSize(0, 1, QLocale::DataSizeSIFormat));
    test::renderLooks(&pane, "settings-history-cleared");
}

TEST(HistorySettings, ClearingWithTheAlertLogDeletesBothFiles)
{
    HistoryRig rig;
    rig.record(5);
    HistorySettingsView pane(rig.context);
    AlertFiring firing;
    firing.kind = AlertKind::cpu;
    firing.pid = 321;
    firing.name = firing.app = "Mail";
    firing.value = 150;
    firing.sustainedSeconds = 120;
    rig.panes.alertLog.append(firing, rig.panes.monitor.clock.now());
    rig.panes.alertLog.waitForFileWork();
    const std::string alertLog = rig.panes.support.file("alerts.jsonl");
    ASSERT_TRUE(fs::exists(alertLog));
    ASSERT_TRUE(fs::exists(rig.file));
    QStringList offered;
    pane.answer = [&](const QStringList& buttons) {
        offered = buttons;
        return static_cast<int>(buttons.indexOf(QStringLiteral("Clear History and Alert Log")));
    };
    pane.confirmClear();
    EXPECT_EQ(offered, (QStringList{"Clear History", "Clear History and Alert Log", "Cancel"}));
    rig.panes.alertLog.waitForFileWork();
    rig.drain();
    EXPECT_FALSE(fs::exists(rig.file));
    EXPECT_FALSE(fs::exists(alertLog));
    EXPECT_TRUE(rig.panes.alertLog.entries().empty());
    EXPECT_EQ(rig.panes.alertLog.unseenCount(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pane.sinceText().has_value(); }, 10000));
}

// What Zentrol set aside of a history and an alert log it couldn't read is
// named in the question and goes with what is cleared: Clear History takes
// the history's copies, Clear History and Alert Log the alert log's too
// (offered for those copies alone); a folder kept in a file's place stays.
TEST(HistorySettings, ClearingDeletesTheCopiesSetAsideOfWhatItClearsAndTheQuestionNamesThem)
{
    HistoryRig rig;
    rig.record(5);
    const std::string alertLog = rig.panes.support.file("alerts.jsonl");
    const std::vector<std::string> historyCopies{rig.file + ".unreadable", rig.file + ".unreadable-2"};
    const std::string alertCopy = alertLog + ".unreadable";
    for (const std::string& copy : historyCopies) test::writeFile(copy, "a history Zentrol couldn't read");
    test::writeFile(alertCopy, "{\"a log Zentrol couldn't read\"");
    const std::string keptFolder = rig.file + ".unreadable-3";
    fs::create_directories(keptFolder);
    test::writeFile(keptFolder + "/inside", "someone's file");
    HistorySettingsView pane(rig.context);
    pane.resize(pane.sizeHint());
    pane.show();

    HalvoraButton* clearButton = nullptr;
    for (HalvoraButton* button : pane.findChildren<HalvoraButton*>())
        if (button->text() == QStringLiteral("Clear History\u2026")) clearButton = button;
    ASSERT_NE(clearButton, nullptr);
    QString asked;
    QStringList offered;
    QTimer::singleShot(0, [&] {
        ConfirmationAlert* box = test::openAlert();
        if (!box) return;
        asked = box->message();
        for (int i = 0; i < box->buttonCount(); ++i) offered << box->buttonTitle(i);
        test::renderLooks(box, "settings-history-clear-copies", test::LookChecks{.settleFirst = true, .labelsFit = true});
        if (!test::clickAlertButton(box, QStringLiteral("Clear History"))) box->reject();
    });
    clearButton->click();
    EXPECT_EQ(asked.toStdString(),
              "The timeline starts again from now. The copies Zentrol kept of a history or alert log it couldn’t read "
              "go with what you clear: “timeline.zntl.unreadable”, “timeline.zntl.unreadable-2”, "
              "“alerts.jsonl.unreadable”. This can't be undone.");
    EXPECT_TRUE(offered.contains(QStringLiteral("Clear History and Alert Log")))
        << "offered for the alert log's copy, with no entries: " << offered.join(" | ").toStdString();
    rig.drain();
    for (const std::string& copy : historyCopies) EXPECT_FALSE(fs::exists(copy)) << copy;
    EXPECT_TRUE(fs::exists(keptFolder + "/inside")) << "a folder kept in the file's place stays";
    EXPECT_TRUE(fs::exists(alertCopy)) << "the alert log was not cleared";

    pane.answer = [](const QStringList& buttons) { return static_cast<int>(buttons.indexOf("Clear History and Alert Log")); };
    pane.confirmClear();
    rig.panes.alertLog.waitForFileWork();
    EXPECT_FALSE(fs::exists(alertCopy));
}

// Cleared while the pane shows, the history starts again with the next
// sample: one tick of the monitor later the pane says what the file holds,
// with nothing else refreshing it.
TEST(HistorySettings, ThePaneFollowsTheFileWithinATickOfAClear)
{
    HistoryRig rig;
    rig.record(30);
    HistorySettingsView pane(rig.context);
    pane.resize(pane.sizeHint());
    pane.show();
    const auto onDisk = [&] {
        std::error_code error;
        const auto bytes = fs::file_size(rig.file, error);
        return QLocale().formattedDataSize(error ? 0 : static_cast<qint64>(bytes), 1, QLocale::DataSizeSIFormat);
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane.onDiskText() == onDisk(); }, 10000));
    pane.answer = [](const QStringList&) { return 0; };
    pane.confirmClear();
    rig.drain();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pane.sinceText().has_value(); }, 10000));
    rig.record(1);
    ASSERT_TRUE(fs::exists(rig.file)) << "the history started again";
    QCoreApplication::processEvents();
    EXPECT_FALSE(pane.sinceText().has_value()) << "nothing but the tick tells the pane";

    emit rig.panes.monitor.monitor->tickApplied();
    EXPECT_TRUE(QTest::qWaitFor([&] { return pane.onDiskText() == onDisk() && pane.sinceText().has_value(); }, 10000))
        << "the pane says " << pane.onDiskText().toStdString() << " while the file holds " << onDisk().toStdString();
}

TEST(ShortcutsSettings, TheQuitWithoutAskingList)
{
    PaneRig rig;
    ShortcutsSettingsView pane(rig.context);
    pane.newAppField()->setText(QStringLiteral("  "));
    EXPECT_FALSE(pane.addButton()->isEnabled());
    pane.newAppField()->setText(QStringLiteral("  Slack "));
    pane.addApp();
    pane.newAppField()->setText(QStringLiteral("SLACK"));
    pane.addApp();
    EXPECT_TRUE(pane.newAppField()->text().isEmpty());
    EXPECT_EQ(ShortcutsSettingsView::load(rig.monitor.settings).apps, std::vector<std::string>{"Slack"});
    pane.removeApp("slack");
    EXPECT_TRUE(ShortcutsSettingsView::load(rig.monitor.settings).apps.empty());
}

TEST(ShortcutsSettings, ARecordedShortcutThatCantBeBoundSaysWhy)
{
    PaneRig rig;
    std::set<int> held;
    auto registry = std::make_unique<FakeKeyRegistry>(held);
    const QKeyCombination keys(Qt::ControlModifier | Qt::AltModifier, Qt::Key_K);
    registry->refused.insert(keys.toCombined());
    GlobalShortcuts shortcuts;
    GlobalShortcutBindings bindings(rig.monitor.settings, std::move(registry), shortcuts);
    rig.context.shortcuts = &bindings;
    ShortcutsSettingsView pane(rig.context);
    HalvoraLabel* error = pane.shortcutError(GlobalShortcuts::palette);
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(error->isHidden());
    (void)rig.monitor.settings.setString(GlobalShortcutBindings::settingsKey(GlobalShortcuts::palette), "Ctrl+Alt+K");
    QTest::qWait(5);
    EXPECT_FALSE(error->isHidden());
    EXPECT_EQ(error->text(), "Another app already uses this shortcut.");
    (void)rig.monitor.settings.remove(GlobalShortcutBindings::settingsKey(GlobalShortcuts::palette));
    QTest::qWait(5);
    EXPECT_TRUE(error->isHidden());
}

TEST(AppearanceSettings, UnitPickersChangeTheSharedUnitsFirst)
{
    UnitsGuard units(CPUScale::perMac, 8);
    InMemorySettingsStore settings;
    AppearanceSettingsView::setNetworkUnit(settings, "bits");
    EXPECT_EQ(DisplayUnits::current().network, NetworkUnit::bits);
    EXPECT_EQ(DisplayUnits::current().cpu, CPUScale::perMac);
    EXPECT_EQ(DisplayUnits::current().logicalCores, 8);
    EXPECT_EQ(settings.stringValue(DisplayUnits::Keys::network), "bits");
}

// The look choices: the status colours are a radio group whose pick is
// stored and shown at once by the palette sample; the two live tiles follow
// the units and the palette.
TEST(AppearanceSettings, StatusColoursAndThePreviewsFollowTheChoice)
{
    UnitsGuard units(CPUScale::perCore, 8);
    PaneRig rig;
    rig.monitor.monitor->apply(rig.monitor.snapshot(0.23));
    AppearanceSettingsView pane(rig.context);
    pane.resize(SettingsWindow::contentWidth, 900);
    pane.show();
    QTest::qWait(5);

    SettingsRadioGroup* colours = pane.statusColours();
    ASSERT_EQ(colours->count(), 3);
    EXPECT_EQ(colours->choice(0)->text(), "Standard");
    EXPECT_EQ(colours->choice(1)->text(), "Colour-blind safe");
    EXPECT_EQ(colours->choice(2)->text(), "Monochrome");
    EXPECT_EQ(colours->value().toString(), "standard") << "nothing stored reads as Standard";
    EXPECT_FALSE(rig.monitor.settings.stringValue("zentrol.appearance.palette").has_value()) << "nothing written yet";

    const struct {
        int index;
        const char* raw;
        HUDPalette palette;
    } picks[] = {{1, "colorBlind", HUDPalette::colorBlind}, {2, "monochrome", HUDPalette::monochrome},
                 {0, "standard", HUDPalette::standard}};
    for (const auto& pick : picks) {
        SCOPED_TRACE(pick.raw);
        QTest::mouseClick(colours->choice(pick.index), Qt::LeftButton);
        EXPECT_EQ(rig.monitor.settings.stringValue("zentrol.appearance.palette"), pick.raw);
        EXPECT_EQ(colours->value().toString(), pick.raw);
        EXPECT_EQ(pane.palettePreview()->palette(), pick.palette);
        HUDTheme expected = pane.palettePreview()->theme();
        expected.palette = pick.palette;
        EXPECT_EQ(pane.palettePreview()->symbolColor(StatusLevel::critical), expected.levelColor(StatusLevel::critical));
    }
    // In monochrome the three marks differ by shape and opacity alone.
    QTest::mouseClick(colours->choice(2), Qt::LeftButton);
    const QColor normal = pane.palettePreview()->symbolColor(StatusLevel::normal);
    const QColor high = pane.palettePreview()->symbolColor(StatusLevel::critical);
    EXPECT_EQ(normal.rgb(), high.rgb());
    EXPECT_LT(normal.alphaF(), high.alphaF());

    // CPU and network, live; switching to bits shows at once in the network tile.
    const auto& tiles = pane.previewTiles()->tiles();
    ASSERT_EQ(tiles.size(), 2u);
    EXPECT_EQ(tiles[0]->reading().kind, TileKind::cpu);
    EXPECT_EQ(tiles[1]->reading().kind, TileKind::network);
    EXPECT_EQ(pane.previewTiles()->accessibleName(), "Preview");
    EXPECT_EQ(tiles[1]->reading(), TileReading::live(TileKind::network, *rig.monitor.monitor));
    const std::string bytesUnit = tiles[1]->reading().unit;
    AppearanceSettingsView::setNetworkUnit(rig.monitor.settings, "bits");
    pane.previewTiles()->refresh();
    EXPECT_EQ(tiles[1]->reading(), TileReading::live(TileKind::network, *rig.monitor.monitor));
    if (rig.monitor.monitor->network()) {
        EXPECT_NE(tiles[1]->reading().unit, bytesUnit);
    }
    EXPECT_EQ(DisplayUnits::current().network, NetworkUnit::bits);
    test::renderLooks(&pane, "settings-appearance-monochrome");
}

TEST(ChartLength, CapacityAndCaption)
{
    const struct {
        const char* name;
        std::optional<int64_t> length;
        std::optional<double> interval;
        int64_t capacity;
        const char* label;
    } cases[] = {
        {"nothing stored", std::nullopt, std::nullopt, 60, "Last 2 minutes"},
        {"600 names no length", 600, 2.0, 60, "Last 2 minutes"},
        {"two minutes at 5 s", 120, 5.0, 24, "Last 2 minutes"},
        {"two minutes at 1 s", 120, 1.0, 60, "Last 60 seconds"},
        {"3 s counts as 2", 120, 3.0, 60, "Last 2 minutes"},
        {"fifteen minutes", 900, 5.0, 180, "Last 15 minutes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InMemorySettingsStore settings;
        if (c.length) (void)settings.setInteger(ChartLengthSettings::key, *c.length);
        if (c.interval) (void)settings.setDouble(SettingsKeys::samplingInterval, *c.interval);
        EXPECT_EQ(ChartLengthSettings::capacity(settings), c.capacity);
        EXPECT_EQ(ChartLengthSettings::label(settings), c.label);
        // What the overview's tiles and the menu bar's glyphs ask.
        test::MonitorRig rig([&](InMemorySettingsStore& s) {
            if (c.length) (void)s.setInteger(ChartLengthSettings::key, *c.length);
            if (c.interval) (void)s.setDouble(SettingsKeys::samplingInterval, *c.interval);
        });
        EXPECT_EQ(chartCapacity(*rig.monitor), c.capacity);
        EXPECT_EQ(chartLengthLabel(*rig.monitor), c.label);
        EXPECT_EQ(MenuBarMonitorReadings::chartCapacity(*rig.monitor), c.capacity);
    }
}

// The series the small charts draw: the monitor's own points for two
// minutes, the thinned history with the newest live point for longer spans.
TEST(ChartLength, TheChartsDrawTheSeriesOfTheStoredLength)
{
    ChartHistoryStore::shared().clear();
    test::MonitorRig rig;
    for (int i = 0; i < 30; ++i) {
        rig.monitor->apply(rig.snapshot(0.1 + i * 0.01));
        rig.clock.advance(2);
    }
    const auto live = rig.monitor->systemHistory().elements();
    EXPECT_EQ(ChartLengthSettings::series(*rig.monitor).size(), live.size()) << "two minutes: every live point";
    EXPECT_EQ(MenuBarMonitorReadings::sources(*rig.monitor).history.size(), live.size());
    (void)rig.settings.setInteger(ChartLengthSettings::key, 900);
    const auto thinned = ChartLengthSettings::series(*rig.monitor);
    EXPECT_LT(thinned.size(), live.size()) << "fifteen minutes: points about five seconds apart";
    EXPECT_EQ(thinned.back().date, live.back().date) << "ending with the newest live point";
    EXPECT_EQ(MenuBarMonitorReadings::sources(*rig.monitor).history, thinned);
    ChartHistoryStore::shared().clear();
}

TEST(EnergyGuard, EngagesOnLowPowerAndFollowsTheSwitch)
{
    test::MonitorRig rig;
    bool lowPower = false;
    Date now = Date::fromTimeIntervalSince1970(1000);
    EnergyGuard guard({[&] { return lowPower; }, [] { return ThermalLevel::nominal; }, [&] { return now; }});
    guard.start(*rig.monitor);
    guard.start(*rig.monitor);
    EXPECT_FALSE(guard.engagedSince());
    lowPower = true;
    guard.recompute();
    EXPECT_EQ(guard.engagedSince(), now);
    EXPECT_TRUE(rig.monitor->energyGuardPolicy().isEngaged());
    std::vector<ProcessHistoryPoint> points(3);
    points[0].date = Date::fromTimeIntervalSince1970(900);
    points[1].date = Date::fromTimeIntervalSince1970(1000);
    points[2].date = Date::fromTimeIntervalSince1970(1100);
    EXPECT_EQ(guard.sparklinePoints(points).size(), 2u) << "frozen at the moment it engaged";
    (void)rig.settings.setBool(EnergyGuardPolicy::settingsKey, false);
    EXPECT_FALSE(guard.engagedSince()) << "the switch turned off disengages it";
    EXPECT_FALSE(rig.monitor->energyGuardPolicy().isEngaged());
    EXPECT_EQ(guard.sparklinePoints(points).size(), 3u);
}

TEST(EnergyGuard, TheSidebarLeafSaysWhyTheGuardIsEngaged)
{
    test::MonitorRig rig;
    ZentrolNavigation navigation;
    ZentrolSidebar sidebar(*rig.monitor, navigation, *rig.timeline);
    sidebar.resize(ZentrolSidebar::idealWidth, 600);
    sidebar.show();
    EnergyGuardLeaf* leaf = sidebar.energyGuardLeaf();
    ASSERT_NE(leaf, nullptr);
    EXPECT_TRUE(leaf->isHidden()) << "disengaged: no leaf";

    const std::string hot = "Your Mac is critical hot, so Zentrol samples less often (at most every 5 s) and pauses "
                            "row sparklines.";
    const std::string lowPower = "Low Power Mode is on, so Zentrol samples less often (at most every 5 s) and pauses "
                                 "row sparklines.";
    const struct {
        const char* name;
        bool enabled;
        bool lowPowerMode;
        ThermalLevel thermal;
        const std::string* explanation;  // none: no leaf
    } cases[] = {
        {"low power", true, true, ThermalLevel::nominal, &lowPower},
        {"hot", true, false, ThermalLevel::critical, &hot},
        {"both: low power wins", true, true, ThermalLevel::critical, &lowPower},
        {"fair is not hot", true, false, ThermalLevel::fair, nullptr},
        {"switched off", false, true, ThermalLevel::critical, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rig.monitor->setEnergyGuardPolicy({c.enabled, c.lowPowerMode, c.thermal});
        sidebar.refresh();
        if (!c.explanation) {
            EXPECT_TRUE(leaf->isHidden());
            continue;
        }
        EXPECT_FALSE(leaf->isHidden());
        EXPECT_EQ(leaf->toolTip().toStdString(), *c.explanation);
        EXPECT_EQ(leaf->accessibleName(), QStringLiteral("Energy saver"));
        EXPECT_EQ(leaf->accessibleDescription().toStdString(), *c.explanation);
        EXPECT_GT(leaf->geometry().left(), 12 + 30 + 8) << "after the mascot and the Live text";
        test::renderLooks(&sidebar, std::string("sidebar-energy-guard-") + (c.lowPowerMode ? "low-power" : "hot"));
    }
    rig.monitor->setEnergyGuardPolicy({});
}

TEST(FloatOnTop, TheMainWindowFollowsTheSetting)
{
    InMemorySettingsStore settings;
    QWidget window;
    auto* applier = new FloatOnTopApplier(settings, &window);
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(applier->levelChanges(), 0) << "already at the wanted level";
    (void)settings.setBool(FloatOnTopApplier::key, true);
    QTest::qWait(10);
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    (void)settings.setBool(FloatOnTopApplier::key, false);
    QTest::qWait(10);
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(applier->levelChanges(), 2);

    // The Window menu's item writes the same setting and follows it.
    QAction* item = new FloatOnTopMenuToggle(settings, &window);
    EXPECT_EQ(item->text(), QStringLiteral("Float on Top"));
    EXPECT_FALSE(item->isChecked());
    item->trigger();
    EXPECT_EQ(settings.exactBool(FloatOnTopApplier::key), true);
    QTest::qWait(10);
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    (void)settings.setBool(FloatOnTopApplier::key, false);
    QTest::qWait(10);
    EXPECT_FALSE(item->isChecked());
}

// --- The command-line tool installer ----------------------------------------

TEST(CommandLineTool, InstallsInTheWritableSystemFolderWithoutAsking)
{
    InstallerRig rig;
    rig.installer.install();
    EXPECT_TRUE(rig.askedForeign.empty());
    EXPECT_EQ(rig.installer.installedPath(), rig.system + "/zentrol");
    EXPECT_EQ(fs::read_symlink(rig.system + "/zentrol").string(), rig.tool);
    rig.installer.uninstall();
    EXPECT_FALSE(rig.installer.installedPath());
    EXPECT_TRUE(rig.administratorCommands.empty());
}

TEST(CommandLineTool, UserFolderFailuresSayWhatHappened)
{
    {
        SCOPED_TRACE("a foreign file");
        InstallerRig rig;
        std::ofstream(rig.system + "/zentrol") << "another program";
        fs::create_directories(rig.home + "/.local/bin");
        std::ofstream(rig.home + "/.local/bin/zentrol") << "another file";
        rig.installer.install();
        EXPECT_EQ(rig.askedForeign, std::vector<bool>{true});
        EXPECT_EQ(rig.installer.errorMessage(), "Another file named zentrol is already in ~/.local/bin.");
    }
    {
        SCOPED_TRACE("a folder that can't be made");
        InstallerRig rig;
        std::ofstream(rig.system + "/zentrol") << "another program";
        std::ofstream(rig.home + "/.local") << "a file where the folder goes";
        rig.installer.install();
        ASSERT_TRUE(rig.installer.errorMessage());
        EXPECT_TRUE(rig.installer.errorMessage()->starts_with("Couldn't install zentrol in ~/.local/bin: "))
            << *rig.installer.errorMessage();
    }
    {
        SCOPED_TRACE("the user folder works");
        InstallerRig rig;
        std::ofstream(rig.system + "/zentrol") << "another program";
        rig.installer.install();
        EXPECT_FALSE(rig.installer.errorMessage());
        EXPECT_TRUE(rig.installer.isInstalledInUserFolder());
        EXPECT_EQ(rig.installer.displayPath(), "~/.local/bin/zentrol");
    }
}

TEST(CommandLineTool, MissingToolSaysSo)
{
    InstallerRig rig;
    fs::remove(rig.tool);
    rig.installer.install();
    EXPECT_EQ(rig.installer.errorMessage(), CommandLineToolInstaller::missingToolMessage);
    EXPECT_TRUE(rig.askedForeign.empty());
}

TEST(CommandLineTool, TheAdministratorOnlyForTheSystemFolder)
{
    if (::geteuid() != 0) GTEST_SKIP() << "needs root: the links must belong to another user than the one removing them";
    InstallerRig rig;
    rig.choice = CommandLineToolInstaller::Choice::systemFolder;
    // Not writable for an ordinary user: both links belong to root.
    fs::create_directories(rig.home + "/.local/bin");
    fs::create_symlink(rig.tool, rig.system + "/zentrol");
    fs::create_symlink(rig.tool, rig.home + "/.local/bin/zentrol");
    for (const std::string& folder : {rig.root.path(), rig.home, rig.home + "/.local", rig.home + "/.local/bin",
                                      rig.system, fs::path(rig.tool).parent_path().string(),
                                      rig.root.file("Zentrol.app"), rig.root.file("Zentrol.app/Contents")})
        ::chmod(folder.c_str(), 0755);
    const auto checked = test::asOrdinaryUser([&] {
        rig.administratorCommands.clear();
        rig.installer.uninstall();
        const bool oneForTheSystemLink = rig.administratorCommands.size() == 1 &&
                                         rig.administratorCommands[0].find(rig.system) != std::string::npos &&
                                         rig.administratorCommands[0].find(rig.home) == std::string::npos;
        const auto& error = rig.installer.errorMessage();
        return oneForTheSystemLink && error && error->starts_with("Couldn't remove ~/.local/bin/zentrol: ");
    });
    if (!checked) GTEST_SKIP() << "can't become an ordinary user here";
    EXPECT_TRUE(*checked) << "the user's link is never removed as root";
}

// --- Rendering ---------------------------------------------------------------

using test::Look;
using test::looks;

// The tab the window focuses as it opens wears no ring while another tab
// is selected; a tab reached with the Tab key does.
TEST(SettingsWindow, TabsRingOnlyForKeyboardFocus)
{
    PaneRig rig;
    SettingsWindow window(rig.context);
    window.select(SettingsWindow::Tab::shortcuts);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QAbstractButton* general = nullptr;
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>())
        if (button->accessibleName() == QStringLiteral("General")) general = button;
    ASSERT_NE(general, nullptr);
    ASSERT_FALSE(general->isChecked());
    const QColor tint = HalvoraEnvironment::of(general).tintColor();
    const auto tintedPixels = [&] {
        const QImage image = general->grab().toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (test::distance(image.pixelColor(x, y), tint) < 40) ++count;
        return count;
    };
    general->clearFocus();
    general->setFocus(Qt::ActiveWindowFocusReason);
    ASSERT_TRUE(general->hasFocus());
    EXPECT_EQ(tintedPixels(), 0);
    general->clearFocus();
    general->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(general->hasFocus());
    EXPECT_GT(tintedPixels(), 20);
}


TEST(SettingsGallery, EveryPane)
{
    UnitsGuard units(CPUScale::perMac, 8);
    PaneRig rig;
    rig.monitor.monitor->setCPUAlert(true, 80, 120);
    AlertRuleSet rules = rig.monitor.monitor->alertRules();
    rules.ignore("Slack");
    rules.snooze("Xcode", AlertKind::cpu, rig.monitor.clock.now(), 3600);
    rig.monitor.monitor->setAlertRules(rules);
    (void)rig.monitor.settings.setString(SettingsKeys::menuBarLayout, "detailed");
    (void)rig.monitor.settings.setBool("zentrol.menubar.cpu.visible", true);
    (void)rig.monitor.settings.setBool("zentrol.menubar.memory.visible", true);
    QuitAllowList allow;
    allow.add("Slack");
    allow.add("Music");
    ShortcutsSettingsView::save(rig.monitor.settings, allow);
    rig.monitor.monitor->apply(rig.monitor.snapshot(0.23));
    SettingsWindow window(rig.context);
    const char* names[] = {"general", "appearance", "menubar", "alerts", "history", "shortcuts", "updates"};
    for (int tab = 0; tab < 7; ++tab) {
        SCOPED_TRACE(names[tab]);
        window.select(static_cast<SettingsWindow::Tab>(tab));
        QTest::qWait(5);
        for (const Look& look : looks) {
            SCOPED_TRACE(look.name);
            test::setEnvironment(&window, look.dark);
            const QImage image = test::render(&window, look.ratio);
            EXPECT_FALSE(image.isNull());
            EXPECT_EQ(window.width(), SettingsWindow::contentWidth);
            test::saveSnapshot(image, QStringLiteral("settings-%1-%2.png").arg(names[tab], look.name));
        }
    }
}

// The two panes that grow tallest, whole: every rule on, an app limit, a
// snooze, notifications denied, and a shortcut another app holds.
TEST(SettingsGallery, AlertsAndShortcutsWhole)
{
    UnitsGuard units(CPUScale::perMac, 8);
    PaneRig rig;
    rig.notifier.setAuthorization(AlertNotifier::Authorization::denied);
    AlertRuleSet rules = rig.monitor.monitor->alertRules();
    for (AlertKind kind : {AlertKind::cpu, AlertKind::memoryGrowth, AlertKind::diskWrite, AlertKind::thermal,
                           AlertKind::temperature})
        rules.setRule(AlertRuleConfig::clamped(kind, true, rules.rule(kind).threshold, rules.rule(kind).durationSeconds));
    rules.setAppRule({"Firefox", AppAlertRule::Metric::memory, 4294967296.0, 300, true});
    rules.ignore("Slack");
    rules.snooze("Xcode", std::nullopt, rig.monitor.clock.now(), 3600);
    rig.monitor.monitor->setAlertRules(rules);
    ProcessRow busy;
    busy.sample.pid = 4200;
    busy.sample.name = "code";
    busy.sample.uid = 1000;
    busy.sample.startTime = Date::fromTimeIntervalSince1970(1'749'990'000);
    busy.sample.residentBytes = 2'100'000'000;
    busy.cpuPercent = 96.2;
    MonitorSnapshot snapshot = rig.monitor.snapshot(0.23, {busy});
    snapshot.includesProcesses = true;
    rig.monitor.monitor->apply(snapshot);

    std::set<int> held;
    auto registry = std::make_unique<FakeKeyRegistry>(held);
    registry->refused.insert(QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_K).toCombined());
    GlobalShortcuts shortcuts;
    (void)rig.monitor.settings.setString(GlobalShortcutBindings::settingsKey(GlobalShortcuts::toggleWindow), "Meta+Z");
    (void)rig.monitor.settings.setString(GlobalShortcutBindings::settingsKey(GlobalShortcuts::palette), "Ctrl+Alt+K");
    GlobalShortcutBindings bindings(rig.monitor.settings, std::move(registry), shortcuts);
    rig.context.shortcuts = &bindings;

    AlertSettingsView alerts(rig.context);
    ShortcutsSettingsView keys(rig.context);
    const std::pair<const char*, QWidget*> panes[] = {{"alerts", &alerts}, {"shortcuts", &keys}};
    for (const auto& [name, pane] : panes) {
        SCOPED_TRACE(name);
        // Laid out at the window's width, then as tall as that needs.
        pane->resize(SettingsWindow::contentWidth, 400);
        pane->show();
        QTest::qWait(5);
        pane->resize(SettingsWindow::contentWidth,
                     std::max(pane->sizeHint().height(), pane->minimumSizeHint().height()));
        QTest::qWait(5);
        for (const Look& look : looks) {
            test::setEnvironment(pane, look.dark);
            const QImage image = test::render(pane, look.ratio);
            EXPECT_FALSE(image.isNull());
            test::saveSnapshot(image, QStringLiteral("settings-whole-%1-%2.png").arg(QString::fromLatin1(name), look.name));
        }
    }
    EXPECT_FALSE(alerts.deniedWarning()->isHidden());
    EXPECT_FALSE(keys.shortcutError(GlobalShortcuts::palette)->isHidden());
}

}  // namespace
}  // namespace zentrol
