// The menu bar's popover in the composed app: what it draws with from the
// first one shown, its gear menu, where it sits on the screen, and Settings ›
// Appearance beside it.
#include <gtest/gtest.h>

#include <QAction>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScreen>
#include <QScopeGuard>
#include <QTest>

#include <set>

#include "Zentrol/App/AppInstance.h"
#include "Zentrol/App/ZentrolApp.h"
#include "Zentrol/App/ZentrolAppDelegate.h"
#include "Zentrol/App/ZentrolOnboarding.h"
#include "Zentrol/Live/AppWindows.h"
#include "Zentrol/MenuBar/MenuBarController.h"
#include "Zentrol/MenuBar/MenuBarPanels.h"
#include "Zentrol/MenuBar/MenuBarPopover.h"
#include "Zentrol/Settings/AppearancePreview.h"
#include "Zentrol/Settings/SettingsPanes.h"
#include "Zentrol/Settings/SettingsWindow.h"
#include "Zentrol/Views/HUDTheme.h"
#include "core/common/SettingsKeys.h"
#include "core/common/ZentrolPaths.h"
#include "halvora/HalvoraEnvironment.h"
#include "halvora/HalvoraTheme.h"
#include "halvora/HalvoraThemeStore.h"
#include "halvora/HalvoraUpdater.h"
#include "halvora/SoftIconButton.h"
#include "platform/linux/PlistSettingsStore.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/UiTestSupport.h"

namespace zentrol {
namespace {

// The composed app as a user's earlier use left its settings, launched.
class PopoverApp : public ::testing::Test {
protected:
    void SetUp() override { (void)HalvoraThemeStore::shared(); }
    void TearDown() override
    {
        HalvoraThemeStore::shared().setMode(HalvoraAppearanceMode::system);
        HalvoraThemeStore::shared().setThemeID("system");
        app.reset();
        OnboardingWindowHost::shared().finish();
        // The next app of this program reads its appearance afresh.
        HUDAppearance::setCurrent({});
    }

    void launch(bool atLogin, const std::function<void(PlistSettingsStore&)>& stored = {})
    {
        {
            PlistSettingsStore settings(ZentrolPaths::settingsFile());
            (void)settings.setBool(OnboardingWindowHost::defaultsKey, true);
            (void)settings.setBool(SettingsKeys::menuBarDashboardVisible, true);
            if (stored) stored(settings);
        }
        ASSERT_TRUE(instance.listen());
        app = std::make_unique<ZentrolApp>(ZentrolApp::Options{{}, {}, atLogin});
        app->launch(instance);
    }
    MenuBarController* menuBar() const { return qobject_cast<MenuBarController*>(app->delegate().menuBar()); }
    // The dashboard's popover, opened as a click on its item does.
    MenuBarPopover* openDashboard()
    {
        MenuBarController* controller = menuBar();
        if (!controller || !controller->toggleDropdown()) return nullptr;
        MenuBarPopover* popover = controller->popover();
        QCoreApplication::processEvents();
        return popover && popover->isVisible() ? popover : nullptr;
    }

    test::ScopedZentrolHome home;
    AppInstance instance;
    std::unique_ptr<ZentrolApp> app;
};

// The status dots a popover paints: its small round marks.
std::set<QRgb> dotColours(QWidget* popover)
{
    std::set<QRgb> colours;
    for (const test::PaintedMark& mark : test::painted(popover).marks)
        if (mark.fill.alpha() == 255 && mark.box.width() >= 4 && mark.box.width() <= 9) colours.insert(mark.fill.rgb());
    return colours;
}

std::set<QRgb> levelColours(HUDPalette palette, bool dark)
{
    HUDTheme theme;
    theme.palette = palette;
    theme.dark = dark;
    std::set<QRgb> colours;
    for (const StatusLevel level : {StatusLevel::normal, StatusLevel::elevated, StatusLevel::critical})
        colours.insert(theme.levelColor(level).rgb());
    return colours;
}

// Started at login, only the tray shows: the first popover already draws
// in the stored theme, with its status dots in the stored colour-blind
// palette, light and dark.
TEST_F(PopoverApp, ATrayOnlyLaunchsFirstPopoverShowsTheStoredStatusColours)
{
    // The theme chosen before, which this program's one theme store holds.
    HalvoraThemeStore::shared().setThemeID("rose-pine");
    launch(true, [](PlistSettingsStore& settings) {
        (void)settings.setString(HUDAppearance::Keys::palette, std::string(rawValue(HUDPalette::colorBlind)));
    });
    ASSERT_FALSE(app->windows().window(AppWindows::mainID)) << "a login launch makes no main window";
    MenuBarPopover* popover = openDashboard();
    ASSERT_TRUE(popover);
    for (const test::Look& look : test::looks) {
        SCOPED_TRACE(look.name);
        HalvoraThemeStore::shared().setMode(look.dark ? HalvoraAppearanceMode::dark : HalvoraAppearanceMode::light);
        QCoreApplication::processEvents();
        EXPECT_EQ(HUDTheme::of(popover).palette, HUDPalette::colorBlind);
        EXPECT_EQ(HalvoraEnvironment::of(popover).themeID, "rose-pine");
        EXPECT_EQ(HUDTheme::of(popover).background(),
                  QColor::fromRgb(0xFF000000u | *HalvoraTheme::rosePine().palette(look.dark).background))
            << "the theme's background";
        const std::set<QRgb> dots = dotColours(popover);
        ASSERT_FALSE(dots.empty()) << "the tiles' status dots";
        const std::set<QRgb> colourBlind = levelColours(HUDPalette::colorBlind, look.dark);
        const std::set<QRgb> standard = levelColours(HUDPalette::standard, look.dark);
        for (const QRgb dot : dots) {
            EXPECT_TRUE(colourBlind.contains(dot)) << QColor(dot).name().toStdString() << " is no colour-blind colour";
            EXPECT_FALSE(standard.contains(dot)) << QColor(dot).name().toStdString() << " is a standard colour";
        }
        test::saveSnapshot(test::render(popover, look.ratio),
                           QStringLiteral("tray-only-popover-colour-blind-%1.png").arg(look.name));
    }
}

// The footer's gear menu: About, a divider, Settings…, Check for Updates…
// (disabled while the updater can't check, as in this build), Help, a
// divider and Quit, in that order.
TEST_F(PopoverApp, TheGearMenuHoldsEveryItemInOrder)
{
    launch(false);
    MenuBarPopover* popover = openDashboard();
    ASSERT_TRUE(popover);
    auto* footer = popover->findChild<MenuBarFooter*>();
    ASSERT_TRUE(footer);
    SoftIconButton* gear = nullptr;
    for (auto* button : footer->findChildren<SoftIconButton*>())
        if (button->accessibleName() == QLatin1String("More")) gear = button;
    ASSERT_TRUE(gear);
    auto* menu = footer->findChild<QMenu*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_TRUE(menu);
    QTest::mouseClick(gear, Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return menu->isVisible(); }, 5000)) << "the click opens the menu";
    QStringList titles;
    QAction* check = nullptr;
    for (QAction* action : menu->actions()) {
        if (!action->isVisible()) continue;
        titles << (action->isSeparator() ? QString() : action->text());
        if (action->text() == QStringLiteral("Check for Updates…")) check = action;
    }
    EXPECT_EQ(titles, (QStringList{"About Zentrol", "", "Settings…", "Check for Updates…", "Help", "", "Quit Zentrol"}));
    ASSERT_TRUE(check);
    EXPECT_EQ(check->isEnabled(), HalvoraUpdater::shared().canCheckForUpdates());
    EXPECT_FALSE(check->isEnabled()) << "this build's updater can't check";
    for (const test::Look& look : test::looks) {
        HalvoraThemeStore::shared().setMode(look.dark ? HalvoraAppearanceMode::dark : HalvoraAppearanceMode::light);
        QCoreApplication::processEvents();
        test::saveSnapshot(test::render(menu, look.ratio), QStringLiteral("popover-gear-menu-%1.png").arg(look.name));
    }
    menu->hide();
}

// However far the item sits from the screen's far edge, the popover stays
// on the screen's available area beside the item, its content scrolled: an
// anchor in the upper half opens it under the item, one in the lower half
// over it. On a screen too short for the dashboard, at 1x and 2x: the test
// runs itself on such a screen (an offscreen screen of a configuration file).
TEST_F(PopoverApp, ThePopoverIsHeldToTheScreensAvailableArea)
{
    if (!qEnvironmentVariableIsSet("ZENTROL_SHORT_SCREEN")) {
        for (const int ratio : {1, 2}) {
            SCOPED_TRACE("at " + std::to_string(ratio) + "x");
            test::TempDir dir;
            const std::string config = dir.file("screen.json");
            test::writeFile(config, std::string("{\"screens\": [{\"name\": \"short\", \"x\": 0, \"y\": 0, ") +
                                        "\"width\": 900, \"height\": 360" +
                                        ", \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": " +
                                        std::to_string(ratio) + "}]}");
            QProcess self;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert("QT_QPA_PLATFORM", "offscreen:configfile=" + QString::fromStdString(config));
            environment.insert("ZENTROL_SHORT_SCREEN", QString::number(ratio));
            self.setProcessEnvironment(environment);
            self.setProcessChannelMode(QProcess::MergedChannels);
            self.start(QCoreApplication::applicationFilePath(),
                       {"--gtest_filter=PopoverApp.ThePopoverIsHeldToTheScreensAvailableArea"});
            ASSERT_TRUE(self.waitForFinished(120'000));
            const QString said = QString::fromUtf8(self.readAll());
            EXPECT_EQ(self.exitCode(), 0) << said.toStdString();
            EXPECT_TRUE(said.contains("[  PASSED  ] 1 test")) << said.toStdString();
        }
        return;
    }
    launch(false);
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_TRUE(screen);
    const QRect available = screen->availableGeometry();
    ASSERT_LE(available.height(), 360) << "the short screen";
    struct Case {
        const char* name;
        double at;  // of the available height
        bool under;
    };
    for (const Case& c : {Case{"in the upper half", 0.3, true}, Case{"in the lower half", 0.7, false}}) {
        SCOPED_TRACE(c.name);
        // No tray says where the item is: the popover opens at the pointer.
        const QPoint pointer(available.center().x(), available.top() + static_cast<int>(available.height() * c.at));
        QCursor::setPos(screen, pointer);
        ASSERT_EQ(QCursor::pos(screen), pointer);
        MenuBarPopover* popover = openDashboard();
        ASSERT_TRUE(popover);
        auto* dashboard = popover->findChild<DashboardPanel*>();
        ASSERT_TRUE(dashboard);
        ASSERT_GT(dashboard->sizeHint().height(), MenuBarPopover::room(QRect(pointer, QSize(1, 1)), available))
            << "taller than the room beside the item, or the case shows nothing";
        const QRect placed = popover->frameGeometry();
        EXPECT_TRUE(available.contains(placed)) << "at " << placed.x() << "," << placed.y() << " " << placed.width()
                                                << "×" << placed.height() << " on " << available.width() << "×"
                                                << available.height();
        if (c.under) EXPECT_GT(placed.top(), pointer.y()) << "under the item";
        else EXPECT_LT(placed.bottom(), pointer.y()) << "over the item";
        auto* footer = popover->findChild<MenuBarFooter*>();
        ASSERT_TRUE(footer);
        const QRect footerPlace(footer->mapToGlobal(QPoint(0, 0)), footer->size());
        EXPECT_TRUE(placed.contains(footerPlace)) << "the footer's buttons show";
        test::saveSnapshot(test::render(popover), QStringLiteral("popover-held-%1-%2x.png")
                                                      .arg(c.under ? "under" : "over")
                                                      .arg(qEnvironmentVariable("ZENTROL_SHORT_SCREEN")));
        popover->hide();
        QCoreApplication::processEvents();
    }
}

// The status colours changed elsewhere than in Settings (the settings file
// another part of the app or another program writes): Settings › Appearance
// shows the new choice in its radio group and its legend.
TEST_F(PopoverApp, SettingsAppearanceFollowsStatusColoursChangedElsewhere)
{
    launch(false);
    app->windows().openWindow(AppWindows::settingsID);
    auto* window = qobject_cast<SettingsWindow*>(app->windows().window(AppWindows::settingsID));
    ASSERT_TRUE(window);
    window->select(SettingsWindow::Tab::appearance);
    auto* pane = qobject_cast<AppearanceSettingsView*>(window->pane(SettingsWindow::Tab::appearance));
    ASSERT_TRUE(pane);
    ASSERT_EQ(pane->statusColours()->value().toString(), "standard");
    for (const HUDPalette palette : {HUDPalette::colorBlind, HUDPalette::monochrome, HUDPalette::standard}) {
        SCOPED_TRACE(std::string(rawValue(palette)));
        (void)app->settings().setString(HUDAppearance::Keys::palette, std::string(rawValue(palette)));
        ASSERT_TRUE(test::waitUntil([&] { return pane->palettePreview()->palette() == palette; }, 5000)) << "the legend";
        EXPECT_EQ(pane->statusColours()->value().toString().toStdString(), rawValue(palette)) << "the radio";
        if (palette == HUDPalette::colorBlind)
            for (const test::Look& look : test::looks) {
                HalvoraThemeStore::shared().setMode(look.dark ? HalvoraAppearanceMode::dark : HalvoraAppearanceMode::light);
                QCoreApplication::processEvents();
                test::saveSnapshot(test::render(pane, look.ratio),
                                   QStringLiteral("settings-appearance-followed-%1.png").arg(look.name));
            }
    }
}

}  // namespace
}  // namespace zentrol
