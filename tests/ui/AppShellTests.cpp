// The app shell: navigation, link routing and window opening, the
// delegate's launch work, the onboarding's texts and the main window host.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include "Zentrol/Live/AppWindows.h"
#include "Zentrol/Live/GlobalShortcuts.h"
#include "Zentrol/Live/SharedModels.h"
#include "Zentrol/App/ZentrolAppDelegate.h"
#include "Zentrol/App/ZentrolCommands.h"
#include "Zentrol/Live/ZentrolNavigation.h"
#include "Zentrol/App/ZentrolOnboarding.h"
#include "Zentrol/App/ZentrolRouter.h"
#include "core/common/SettingsKeys.h"
#include "halvora/HalvoraAboutView.h"
#include "halvora/HalvoraLinks.h"
#include "tests/ui/MonitorFakes.h"
#include "tests/ui/UiTestSupport.h"

namespace zentrol {
namespace {

// --- Navigation -------------------------------------------------------------

TEST(ZentrolNavigation, GoMovesToSectionsAndTilesAndWakesNobodyForWhatIsShown)
{
    ZentrolNavigation nav;
    QSignalSpy sections(&nav, &ZentrolNavigation::sectionChanged);
    QSignalSpy tiles(&nav, &ZentrolNavigation::focusedTileChanged);
    nav.setSection(ZentrolSection::processes);
    nav.go(PaletteDestination::cpu);
    EXPECT_EQ(nav.section(), ZentrolSection::overview);
    EXPECT_EQ(nav.focusedTile(), TileKind::cpu);
    const int sectionSignals = sections.count(), tileSignals = tiles.count();
    nav.go(PaletteDestination::cpu);
    EXPECT_EQ(sections.count(), sectionSignals);
    EXPECT_EQ(tiles.count(), tileSignals) << "already shown: nothing changes";
    nav.go(PaletteDestination::network);
    EXPECT_EQ(nav.section(), ZentrolSection::overview) << "the Overview's network tile, not the Network section";
    nav.go(PaletteDestination::overview);
    EXPECT_FALSE(nav.focusedTile());
    nav.setSection(ZentrolSection::ports);
    nav.go(PaletteDestination::settings);
    EXPECT_EQ(nav.section(), ZentrolSection::ports);
}

TEST(ZentrolNavigation, EqualValuesAreStoredSilently)
{
    ZentrolNavigation nav;
    QSignalSpy selection(&nav, &ZentrolNavigation::selectionChanged);
    QSignalSpy query(&nav, &ZentrolNavigation::portQueryChanged);
    nav.setSelection(42);
    nav.setSelection(42);
    nav.setPortQuery("5432");
    nav.setPortQuery("5432");
    EXPECT_EQ(selection.count(), 1);
    EXPECT_EQ(query.count(), 1);
    EXPECT_FALSE(zentrolSection("Processes"));
    EXPECT_FALSE(zentrolSection(""));
    EXPECT_EQ(zentrolSection("launchAgents"), ZentrolSection::launchAgents);
}

TEST(ZentrolNavigation, TheGoMenuClearsAFocusedTileOnlyOnTheOverview)
{
    ZentrolNavigation nav;
    nav.go(PaletteDestination::memory);
    nav.choose(ZentrolSection::overview);
    EXPECT_FALSE(nav.focusedTile());
    QSignalSpy any(&nav, &ZentrolNavigation::sectionChanged);
    QSignalSpy tiles(&nav, &ZentrolNavigation::focusedTileChanged);
    nav.choose(ZentrolSection::overview);
    EXPECT_EQ(any.count() + tiles.count(), 0);
}

// --- Routing ----------------------------------------------------------------

// The shared models of a monitor rig, with plain windows for the scenes.
struct ShellRig {
    test::MonitorRig monitorRig;
    ZentrolNavigation nav;
    AppWindows windows;
    ZentrolRouter router{windows, monitorRig.clock};
    std::vector<std::string> palettes;

    ShellRig()
    {
        SharedModels::clear();
        SharedModels::set({monitorRig.monitor.get(), monitorRig.timeline.get(), &nav});
        for (const char* id : {AppWindows::mainID, AppWindows::settingsID, AppWindows::aboutID})
            windows.registerScene(id, [] { return new QWidget(nullptr, Qt::Window); });
        router.showPalette = [this](const std::string& query) { palettes.push_back(query); };
    }
    ~ShellRig() { SharedModels::clear(); }

    size_t open(const std::vector<std::string>& urls)
    {
        const size_t count = router.open(urls);
        QCoreApplication::processEvents();
        return count;
    }
    bool shown(const char* id) const
    {
        const QWidget* w = windows.window(id);
        return w && w->isVisible();
    }
    // A replay link to a moment this many minutes back.
    static std::string ago(long long minutes) { return "zentrol://replay?at=-" + std::to_string(minutes) + "m"; }
};

TEST(ZentrolRouter, LinksThatDoNotParseDoNothingAtAll)
{
    ShellRig rig;
    EXPECT_EQ(rig.open({"https://example.org", "zentrol://nowhere", "zentrol://open?pid=-3"}), 0u);
    EXPECT_EQ(rig.windows.window(AppWindows::mainID), nullptr) << "not even the main window is made";
}

TEST(ZentrolRouter, APortLinkOpensPortsWithItsNumber)
{
    ShellRig rig;
    EXPECT_EQ(rig.open({"zentrol://port/5432"}), 1u);
    EXPECT_EQ(rig.nav.section(), ZentrolSection::ports);
    EXPECT_EQ(rig.nav.portQuery(), "5432");
    EXPECT_TRUE(rig.shown(AppWindows::mainID));
}

TEST(ZentrolRouter, ASettingsLinkOpensOnlySettings)
{
    ShellRig rig;
    rig.open({"zentrol://open?section=settings"});
    EXPECT_TRUE(rig.shown(AppWindows::settingsID));
    EXPECT_FALSE(rig.shown(AppWindows::mainID));
}

TEST(ZentrolRouter, OpenLinksSelectProcessesAndSections)
{
    ShellRig rig;
    rig.open({"zentrol://open?section=timeline&pid=123"});
    EXPECT_EQ(rig.nav.section(), ZentrolSection::processes) << "with a pid the section given is not used";
    EXPECT_EQ(rig.nav.selection(), 123);
    EXPECT_TRUE(rig.nav.showInspector());
    rig.nav.setSection(ZentrolSection::projects);
    rig.open({"zentrol://open"});
    EXPECT_EQ(rig.nav.section(), ZentrolSection::projects) << "no section: the window comes up as it was";
    rig.open({"zentrol://open?section=ports", "zentrol://open?section=timeline"});
    EXPECT_EQ(rig.nav.section(), ZentrolSection::timeline) << "in order: the second wins";
    rig.open({"zentrol://open?section=overview&tile=cpu"});
    EXPECT_FALSE(rig.nav.focusedTile()) << "a widget's tile is not read";
}

TEST(ZentrolRouter, ReplayLinksPickTheShortestZoomThatReachesTheMoment)
{
    ShellRig rig;
    TimelineModel& timeline = *rig.monitorRig.timeline;
    rig.open({ShellRig::ago(90)});
    EXPECT_EQ(timeline.zoom(), TimelineZoom::day);
    EXPECT_EQ(rig.nav.section(), ZentrolSection::timeline);
    ASSERT_TRUE(timeline.replayDate());
    rig.open({"zentrol://replay?at=2025-06-15T15:16:40Z"});  // the rig's clock plus 10 minutes
    EXPECT_EQ(timeline.zoom(), TimelineZoom::hour) << "a moment in the future counts as now";
    rig.open({ShellRig::ago(45 * 1440)});
    EXPECT_EQ(timeline.zoom(), TimelineZoom::hour) << "beyond a month the zoom stays";
    EXPECT_NEAR(timeline.replayDate()->timeIntervalSince1970(), rig.monitorRig.clock.now().timeIntervalSince1970() - 45 * 86400,
                1.0);
    EXPECT_EQ(ZentrolRouter::replayZoom(3600), TimelineZoom::hour);
    EXPECT_EQ(ZentrolRouter::replayZoom(3601), TimelineZoom::day);
}

TEST(ZentrolRouter, PaletteLinksGoToTheFloatingPaletteAndOpenNoWindow)
{
    ShellRig rig;
    rig.open({"zentrol://palette?q=kill%20node"});
    EXPECT_EQ(rig.palettes, std::vector<std::string>{"kill node"});
    EXPECT_EQ(rig.windows.window(AppWindows::mainID), nullptr);
}

TEST(ZentrolRouter, LinksBeforeTheModelsAreSetUpAreDropped)
{
    ShellRig rig;
    SharedModels::clear();
    rig.open({"zentrol://port/80"});
    EXPECT_EQ(rig.windows.window(AppWindows::mainID), nullptr);
}

// --- The delegate -------------------------------------------------------------

struct FixedLoginItem final : LoginItem {
    Status value = Status::notRegistered;
    Status status() const override { return value; }
    Expected<void, std::string> registerItem() override { return {}; }
    Expected<void, std::string> unregisterItem() override { return {}; }
};

struct DelegateRig : ShellRig {
    InMemorySettingsStore settings;
    FixedLoginItem login;
    GlobalShortcuts shortcuts;
    std::optional<double> uptime = 5000;
    bool loginArgument = false;
    std::unique_ptr<ZentrolAppDelegate> delegate;
    int menuBarsMade = 0;

    void make()
    {
        delegate = std::make_unique<ZentrolAppDelegate>(ZentrolAppDelegate::Dependencies{
            settings, windows, router, login, shortcuts, nullptr, [this] { return uptime; }, loginArgument});
        delegate->makeMenuBar = [this](const SharedModels&, QObject*) -> MenuBarControl* {
            ++menuBarsMade;
            return nullptr;
        };
    }
};

TEST(ZentrolAppDelegate, TheMenuBarMigrationRunsOncePerDomain)
{
    {
        InMemorySettingsStore fresh;
        ZentrolAppDelegate::migrateMenuBarSettings(fresh);
        EXPECT_EQ(fresh.storedKeys(), std::vector<std::string>{"zentrol.menubar.layoutVersion"});
        EXPECT_EQ(fresh.exactInteger("zentrol.menubar.layoutVersion"), 2);
    }
    {
        InMemorySettingsStore used;
        (void)used.setDouble(SettingsKeys::samplingInterval, 1);
        (void)used.setBool("zentrol.menubar.gpu.visible", true);
        ZentrolAppDelegate::migrateMenuBarSettings(used);
        EXPECT_EQ(used.exactBool("zentrol.menubar.cpu.visible"), true);
        EXPECT_EQ(used.exactBool("zentrol.menubar.memory.visible"), true);
        EXPECT_EQ(used.exactBool("zentrol.menubar.network.visible"), false);
        EXPECT_EQ(used.exactBool("zentrol.menubar.gpu.visible"), true) << "a stored key is left alone";
    }
    {
        InMemorySettingsStore done;
        (void)done.setInteger("zentrol.menubar.layoutVersion", 7);
        (void)done.setDouble(SettingsKeys::samplingInterval, 1);
        ZentrolAppDelegate::migrateMenuBarSettings(done);
        EXPECT_EQ(done.storedKeys().size(), 2u);
    }
}

TEST(ZentrolAppDelegate, TheTaskBarEntryGoesOnlyWhenTheMenuBarShowsSomethingAndTheUserAsks)
{
    InMemorySettingsStore s;
    EXPECT_EQ(ZentrolAppDelegate::activationPolicy(s), ZentrolAppDelegate::ActivationPolicy::regular);
    (void)s.setBool(SettingsKeys::showDockIcon, false);
    (void)s.setBool(SettingsKeys::showMenuBarExtra, false);
    EXPECT_EQ(ZentrolAppDelegate::activationPolicy(s), ZentrolAppDelegate::ActivationPolicy::regular)
        << "no menu-bar item: the task bar is the only way back";
    (void)s.setBool(SettingsKeys::showMenuBarExtra, true);
    EXPECT_EQ(ZentrolAppDelegate::activationPolicy(s), ZentrolAppDelegate::ActivationPolicy::accessory);
}

TEST(ZentrolAppDelegate, ALoginLaunchIsTheLoginArgumentOrAnEnabledItemSoonAfterBoot)
{
    using S = LoginItem::Status;
    EXPECT_TRUE(ZentrolAppDelegate::isLoginLaunch(true, S::notRegistered, 5000));
    EXPECT_TRUE(ZentrolAppDelegate::isLoginLaunch(false, S::enabled, 179.9));
    EXPECT_FALSE(ZentrolAppDelegate::isLoginLaunch(false, S::enabled, 200)) << "started 200 s after boot";
    EXPECT_FALSE(ZentrolAppDelegate::isLoginLaunch(false, S::notRegistered, 10));
    EXPECT_FALSE(ZentrolAppDelegate::isLoginLaunch(false, S::enabled, std::nullopt));
}

TEST(ZentrolAppDelegate, WithoutTheModelsOnlyTheThemeIsApplied)
{
    DelegateRig rig;
    rig.make();
    SharedModels::clear();
    rig.delegate->applicationDidFinishLaunching();
    EXPECT_EQ(rig.menuBarsMade, 0);
    EXPECT_FALSE(rig.shortcuts.hasHandler(GlobalShortcuts::dropdown));
}

TEST(ZentrolAppDelegate, ALoginLaunchClosesAShownMainWindowAndLaterOpeningsWork)
{
    DelegateRig rig;
    rig.loginArgument = true;
    rig.make();
    rig.windows.openWindow(AppWindows::mainID);
    rig.delegate->applicationDidFinishLaunching();
    EXPECT_FALSE(rig.shown(AppWindows::mainID)) << "closed at once";
    EXPECT_FALSE(rig.windows.launchSuppression()) << "and the flag is spent";
    rig.windows.openAtLaunch(AppWindows::mainID);
    EXPECT_TRUE(rig.shown(AppWindows::mainID));
    EXPECT_EQ(rig.menuBarsMade, 1);
}

TEST(ZentrolAppDelegate, ALoginLaunchKeepsTheFirstMainWindowClosed)
{
    DelegateRig rig;
    rig.login.value = LoginItem::Status::enabled;
    rig.uptime = 60;
    rig.make();
    rig.delegate->applicationDidFinishLaunching();
    rig.windows.openAtLaunch(AppWindows::mainID);
    EXPECT_FALSE(rig.shown(AppWindows::mainID));
    rig.windows.openWindow(AppWindows::mainID);
    EXPECT_TRUE(rig.shown(AppWindows::mainID)) << "the user's own opening is normal";
}

TEST(ZentrolAppDelegate, RevealingAProcessOpensItInTheInspector)
{
    DelegateRig rig;
    rig.make();
    rig.delegate->applicationDidFinishLaunching();
    ASSERT_TRUE(AppHooks::revealProcess());
    AppHooks::revealProcess()(812);
    EXPECT_EQ(rig.nav.section(), ZentrolSection::processes);
    EXPECT_EQ(rig.nav.selection(), 812);
    EXPECT_TRUE(rig.nav.showInspector());
    EXPECT_TRUE(rig.shown(AppWindows::mainID));

    rig.windows.window(AppWindows::mainID)->hide();
    EXPECT_TRUE(rig.shortcuts.fire(GlobalShortcuts::dropdown)) << "no menu bar: the dropdown opens the main window";
    EXPECT_TRUE(rig.shown(AppWindows::mainID));
}

// --- Onboarding -----------------------------------------------------------------

TEST(ZentrolOnboarding, RowTextsFollowTheMonitorAndTheRule)
{
    EXPECT_EQ(ZentrolOnboardingView::restrictedStatus(0), "Ready");
    EXPECT_EQ(ZentrolOnboardingView::restrictedStatus(12), "12 show —");
    EXPECT_EQ(ZentrolOnboardingView::cpuAlertDetail(80, 120), "Above 80 % for 2m 00s.");
    EXPECT_EQ(ZentrolOnboardingView::cpuAlertDetail(87.9, 30), "Above 87 % for 30s.");
}

TEST(ZentrolOnboarding, PriorSettingsAreKeysOfZentrolBeyondTheOnboardingsOwn)
{
    EXPECT_FALSE(hasPriorSettings({}));
    EXPECT_FALSE(hasPriorSettings({"zentrol.onboardingShown", "zentrol.menubar.layoutVersion", "halvora.theme"}));
    EXPECT_TRUE(hasPriorSettings({"zentrol.onboardingShown", "zentrol.samplingInterval"}));
}

TEST(ZentrolOnboarding, TheMenuBarSwitchIsOnUnlessStoredOffAndStoresAtOnce)
{
    InMemorySettingsStore s;
    ZentrolOnboardingPrefs prefs(s);
    EXPECT_TRUE(prefs.showMenuBarExtra());
    prefs.setShowMenuBarExtra(false);
    EXPECT_EQ(s.exactBool(SettingsKeys::showMenuBarExtra), false);
    EXPECT_FALSE(ZentrolOnboardingPrefs(s).showMenuBarExtra());
}

// --- Menu commands ----------------------------------------------------------------

QStringList titles(const QMenu* menu)
{
    QStringList out;
    for (const QAction* action : menu->actions()) out << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return out;
}

const QMenu* menuTitled(const QMenuBar& bar, const QString& title)
{
    for (const QAction* action : bar.actions())
        if (action->text() == title) return action->menu();
    return nullptr;
}

TEST(ZentrolCommands, MenusCarryTheCommandsTheGoSectionsAndTheKitsHelp)
{
    HalvoraAppIdentity::registerIdentity(QStringLiteral("Zentrol"), QStringLiteral("zentrol"));
    ShellRig rig;
    rig.windows.registerScene(AppWindows::aboutID, [] {
        return HalvoraAboutWindow::show(QStringLiteral("Zentrol"), QStringLiteral("System monitor"),
                                        QString::fromLatin1(AppWindows::aboutID));
    });
    ZentrolCommands commands(*rig.monitorRig.monitor, rig.nav, rig.windows);
    int welcomed = 0;
    commands.showWelcome = [&] { ++welcomed; };
    QMenuBar bar;
    commands.install(&bar);

    const QMenu* go = menuTitled(bar, QStringLiteral("&Go"));
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(titles(go), (QStringList{"Overview", "Processes", "Timeline", "Ports", "Projects", "Launch Agents",
                                       "Network", "Optimize"}));
    EXPECT_EQ(go->actions()[7]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_8));
    go->actions()[3]->trigger();
    EXPECT_EQ(rig.nav.section(), ZentrolSection::ports);

    // Twice ⌘K leaves the palette as it was; the inspector item follows the model.
    commands.paletteAction()->trigger();
    commands.paletteAction()->trigger();
    EXPECT_FALSE(rig.nav.showPalette());
    EXPECT_EQ(commands.inspectorAction()->text(), "Show Inspector");
    commands.inspectorAction()->trigger();
    EXPECT_EQ(commands.inspectorAction()->text(), "Hide Inspector");

    const QMenu* help = menuTitled(bar, QStringLiteral("&Help"));
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(titles(help), (QStringList{"Welcome to Zentrol", "-", "About Zentrol", "Check for Updates…", "-",
                                         "Zentrol Documentation", "Zentrol Guides", "Contact Support", "-",
                                         "Halvora Website", "Terms of Use", "Privacy Policy"}));
    help->actions()[0]->trigger();
    EXPECT_EQ(welcomed, 1);
    // The About item opens the kit's one About window, twice over.
    help->actions()[2]->trigger();
    help->actions()[2]->trigger();
    HalvoraAboutWindow* about = HalvoraAboutWindow::current();
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about, rig.windows.window(AppWindows::aboutID));
    EXPECT_EQ(about->objectName(), "zentrol-about");
    EXPECT_EQ(about->windowTitle(), "About Zentrol");
    int aboutWindows = 0;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (qobject_cast<HalvoraAboutWindow*>(window) && window->isVisible()) ++aboutWindows;
    EXPECT_EQ(aboutWindows, 1);
    about->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
}  // namespace zentrol
