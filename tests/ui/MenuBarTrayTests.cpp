// The menu bar in a real system tray: the monitor samples this machine, the
// items sit in trayer's tray on a private X server, and the test clicks them
// through the X server as a person would. Runs under
// tests/ui/menubar-tray-popovers.sh (Xvfb, trayer, QT_QPA_PLATFORM=xcb);
// skipped anywhere without a system tray.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTest>

#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <fstream>

#include <xcb/xcb.h>
#include <QScopeGuard>
#include <QtGui/qguiapplication_platform.h>

#include <cmath>
#include <cstring>
#include <map>
#include <tuple>

#include "Zentrol/App/AppInstance.h"
#include "Zentrol/App/ZentrolApp.h"
#include "Zentrol/App/ZentrolAppDelegate.h"
#include "Zentrol/App/ZentrolOnboarding.h"
#include "Zentrol/Live/AppWindows.h"
#include "Zentrol/Live/ProcessMonitor.h"
#include "Zentrol/Live/QtSleeper.h"
#include "Zentrol/Live/TickSource.h"
#include "Zentrol/Live/TimelineModel.h"
#include "Zentrol/Live/ZentrolNavigation.h"
#include "Zentrol/MenuBar/MenuBarController.h"
#include "Zentrol/MenuBar/MenuBarGlyph.h"
#include "Zentrol/MenuBar/StatusBarHost.h"
#include "Zentrol/MenuBar/MenuBarPanels.h"
#include "Zentrol/Overview/AppsBehindList.h"
#include "Zentrol/Overview/BarRow.h"
#include "core/common/Clock.h"
#include "core/common/ZentrolPaths.h"
#include "halvora/HalvoraContrast.h"
#include "halvora/HalvoraEnvironment.h"
#include "halvora/HalvoraTheme.h"
#include "halvora/HalvoraThemeStore.h"
#include "zentrol/desktop/DesktopAppearance.h"
#include "zentrol/desktop/SystemTrayColors.h"
#include "halvora/SoftCapsuleButton.h"
#include "platform/linux/PlistSettingsStore.h"
#include "tests/ui/UiTestSupport.h"
#include "core/common/SettingsKeys.h"
#include "core/status/MenuBarVisibilityState.h"
#include "platform/sim/InMemorySettingsStore.h"
#include "services/SamplerDemandBoard.h"
#include "services/SamplingEngine.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Found.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/MonitorFakes.h"
#include "tests/ui/PrivateBus.h"
#include "zentrol/desktop/X11RunningApplications.h"

namespace zentrol {
namespace {

// Where the screenshots go.
QString shotsFolder()
{
    const QString folder = qEnvironmentVariable("ZENTROL_TRAY_SHOTS", QStringLiteral("/tmp/zentrol-tray-popovers"));
    QDir().mkpath(folder);
    return folder;
}

// The whole screen as the X server shows it.
void screenshot(const QString& name)
{
    QProcess::execute(QStringLiteral("import"),
                      {QStringLiteral("-window"), QStringLiteral("root"), shotsFolder() + "/" + name});
}

// Runs a program to its end; its standard output, or none when it failed.
std::optional<QString> run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30'000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// Whether a file in this folder lives on a disk: tmpfs and ramfs (a /tmp of
// many machines) keep files in memory, where no read reaches a device.
bool onADisk(const std::string& folder)
{
    struct statfs fs{};
    if (::statfs(folder.c_str(), &fs) != 0) return false;
    return fs.f_type != TMPFS_MAGIC && fs.f_type != RAMFS_MAGIC;
}

// A dd that keeps reading from a block device for as long as the test needs.
// As root: a loop device over a large sparse file, read straight through
// (no page cache), so every byte is a block read and the reader outpaces
// whatever else this machine writes. Otherwise a file of its own on a disk
// (under /tmp, or in the build tree where /tmp is in memory), read straight
// from it again and again.
class DiskReader {
public:
    DiskReader()
    {
        if (::geteuid() == 0 && test::onPath("losetup")) {
            dir_ = std::make_unique<test::TempDir>();
            const std::string data = dir_->file("data");
            if (QFile file(QString::fromStdString(data)); file.open(QIODevice::WriteOnly)) {
                file.resize(qint64(1) << 40);
                file.close();
                if (auto device = run(QStringLiteral("losetup"), {"-f", "--show", QString::fromStdString(data)}))
                    device_ = device->toStdString();
            }
        }
        if (device_) {
            loop_ = std::make_unique<test::ChildProcess>(std::vector<std::string>{
                "dd", "if=" + *device_, "of=/dev/null", "bs=64k", "iflag=direct", "status=none"});
            return;
        }
        const auto folder = diskFolder();
        if (!folder) return;
        dir_ = std::make_unique<test::TempDir>(*folder);
        const std::string data = dir_->file("data");
        {
            std::ofstream out(data, std::ios::binary | std::ios::trunc);
            const std::string chunk(1 << 20, 'x');
            for (int i = 0; i < 64; ++i) out << chunk;
        }
        loop_ = std::make_unique<test::ChildProcess>(std::vector<std::string>{
            "sh", "-c", "while :; do dd if='" + data + "' of=/dev/null bs=64k iflag=direct status=none || exit; done"});
    }
    ~DiskReader()
    {
        loop_.reset();
        if (device_) (void)run(QStringLiteral("losetup"), {"-d", QString::fromStdString(*device_)});
    }
    // Why no reader can start here, where none can.
    static std::optional<std::string> unable()
    {
        if ((::geteuid() == 0 && test::onPath("losetup")) || diskFolder()) return std::nullopt;
        return "needs a folder on a disk for dd to read from: /tmp and the build tree are both in memory, and "
               "without root no loop device can stand in";
    }
    bool started() const { return loop_ && loop_->started(); }

private:
    static std::optional<std::string> diskFolder()
    {
        const char* tmp = std::getenv("TMPDIR");
        for (const std::string& folder : {std::string(tmp && *tmp ? tmp : "/tmp"), test::builtFile("tests")})
            if (onADisk(folder)) return folder;
        return std::nullopt;
    }

    std::unique_ptr<test::TempDir> dir_;
    std::optional<std::string> device_;
    std::unique_ptr<test::ChildProcess> loop_;
};

// Everything the app puts behind its menu bar, sampling this machine.
struct TrayRig {
    InMemorySettingsStore settings;
    std::unique_ptr<TimelineModel> timeline;
    QtSleeper sleeper;
    std::unique_ptr<RunningApplications> apps = X11RunningApplications::create(nullptr);
    SamplerDemandBoard demands;
    std::unique_ptr<ProcessMonitor> monitor;
    ZentrolNavigation navigation;
    AppWindows windows;
    MenuBarController* controller = nullptr;

    TrayRig()
    {
        (void)settings.setString(SettingsKeys::menuBarLayout, "detailed");
        (void)settings.setBool(visibleKey(MenuBarMetric::cpu), true);
        (void)settings.setBool(visibleKey(MenuBarMetric::disk), true);
        (void)settings.setBool(SettingsKeys::menuBarDashboardVisible, true);
        timeline = std::make_unique<TimelineModel>(settings, std::make_unique<test::RecordingTimeline>());
        const Clock& clock = SystemClock::shared();
        monitor = std::make_unique<ProcessMonitor>(ProcessMonitor::Dependencies{
            settings,
            *timeline,
            clock,
            sleeper,
            std::make_unique<EngineTickSource>(),
            std::make_unique<ProcessNetworkSampler>(std::make_unique<test::NoNetworkCounters>(), clock),
            *apps,
            demands,
            nullptr,
            nullptr,
            nullptr,
            nullptr,
            static_cast<uint32_t>(::geteuid()),
            static_cast<int32_t>(::getpid()),
        });
        controller = MenuBarController::makeForApp(*monitor, *timeline, navigation, settings, windows, [](bool) {},
                                                   nullptr);
        monitor->startLoop();
    }
    ~TrayRig()
    {
        delete controller;
        monitor.reset();
    }

    // Clicks the item's icon in the tray through the X server.
    bool click(MenuBarMetric metric)
    {
        const auto& item = controller->items().at(MenuBarItemID::metric(metric));
        const QRect place = item->geometry();
        if (place.isEmpty()) return false;
        const QPoint at = place.center();
        QProcess xdotool;
        xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(at.x()),
                                                  QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")});
        return xdotool.waitForFinished(10'000) && xdotool.exitCode() == 0;
    }
    // The open popover's detail, once it shows `metric`.
    MenuBarMetricDetail* detail(MenuBarMetric metric) const
    {
        MenuBarPopover* popover = controller->popover();
        if (!popover || !popover->isVisible() || controller->popoverItem() != MenuBarItemID::metric(metric)) return nullptr;
        return popover->findChild<MenuBarMetricDetail*>();
    }
};

// The row of the list named `name`, if it lists it.
const BarRow* rowNamed(const MenuBarMetricDetail* detail, const QString& name)
{
    if (!detail || !detail->appsList()) return nullptr;
    for (const BarRow* row : detail->appsList()->rows())
        if (row->name() == name) return row;
    return nullptr;
}

bool spinUntil(const std::function<bool()>& done, int seconds = 60)
{
    for (int i = 0; i < seconds * 20; ++i) {
        if (done()) return true;
        QTest::qWait(50);
    }
    return done();
}

// What this test program lacks for the tray tests: an X display with a
// system tray, or a program. tests/ui/menubar-tray-popovers.sh runs them in
// a tray of its own and says so (ZENTROL_TRAY_SESSION): there nothing may be
// missing, and a test fails rather than skip.
std::optional<std::string> missingForTheTray(const std::vector<const char*>& programs)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !QSystemTrayIcon::isSystemTrayAvailable())
        return "needs an X display with a system tray: tests/ui/menubar-tray-popovers.sh";
    for (const char* program : programs)
        if (!test::onPath(program)) return std::string("needs ") + program;
    return std::nullopt;
}
bool inTraySession() { return qEnvironmentVariableIsSet("ZENTROL_TRAY_SESSION"); }

TEST(MenuBarTray, TheCPUPopoverListsABusyShellAndTheDiskPopoverAReader)
{
    if (const auto missing = missingForTheTray({"xdotool", "dd"})) {
        if (inTraySession()) FAIL() << *missing;
        GTEST_SKIP() << *missing;
    }
    if (const auto unable = DiskReader::unable()) GTEST_SKIP() << *unable;

    // A shell loop, ahead of whatever else keeps this machine busy where it
    // may be (as root); at the usual priority otherwise.
    test::ChildProcess busy({"nice", "-n", "-15", "sh", "-c", "while :; do :; done"});
    ASSERT_TRUE(busy.started());

    TrayRig rig;
    // Embedded in the tray, an item leaves the screen's corner.
    const auto inTray = [&](MenuBarMetric metric) {
        const auto& items = rig.controller->items();
        const auto item = items.find(MenuBarItemID::metric(metric));
        return item != items.end() && !item->second->geometry().isEmpty() && item->second->geometry().topLeft() != QPoint(0, 0);
    };
    ASSERT_TRUE(spinUntil([&] { return inTray(MenuBarMetric::cpu) && inTray(MenuBarMetric::disk); }))
        << "the items reach the tray";
    // The CPU item's popover lists the shell, which belongs to no desktop
    // app, once the open popover's ticks have measured it.
    ASSERT_TRUE(rig.click(MenuBarMetric::cpu));
    // The name the monitor gives the shell (sh runs dash on Debian).
    const auto nameOf = [&](pid_t pid) {
        const auto& rows = rig.monitor->rowsByPID();
        const auto row = rows.find(pid);
        return row == rows.end() ? QString() : QString::fromStdString(row->second.sample.name);
    };
    ASSERT_TRUE(spinUntil([&] {
        const QString name = nameOf(busy.pid());
        return !name.isEmpty() && rowNamed(rig.detail(MenuBarMetric::cpu), name) != nullptr;
    })) << (rig.detail(MenuBarMetric::cpu) ? rig.detail(MenuBarMetric::cpu)->appNames().join(", ").toStdString()
                                           : std::string("no CPU popover"));
    const BarRow* shell = &test::found(rowNamed(rig.detail(MenuBarMetric::cpu), nameOf(busy.pid())), "row of the shell");
    EXPECT_TRUE(shell->valueText().endsWith('%')) << shell->valueText().toStdString();
    QTest::qWait(300);
    screenshot(QStringLiteral("tray-cpu-popover.png"));
    QTest::keyClick(rig.controller->popover(), Qt::Key_Escape);
    ASSERT_TRUE(spinUntil([&] { return !rig.controller->popover() || !rig.controller->popover()->isVisible(); }, 10));

    // The disk item's popover lists a reader with its read rate.
    DiskReader reader;
    ASSERT_TRUE(reader.started());
    ASSERT_TRUE(spinUntil([&] {
        if (!rig.detail(MenuBarMetric::disk)) (void)rig.click(MenuBarMetric::disk);
        return rowNamed(rig.detail(MenuBarMetric::disk), QStringLiteral("dd")) != nullptr;
    })) << (rig.detail(MenuBarMetric::disk) ? rig.detail(MenuBarMetric::disk)->appNames().join(", ").toStdString()
                                            : std::string("no disk popover"));
    const BarRow* dd = &test::found(rowNamed(rig.detail(MenuBarMetric::disk), QStringLiteral("dd")), "row of dd");
    EXPECT_NE(dd->valueText(), QStringLiteral("0 B/s")) << "the read rate counts";
    EXPECT_TRUE(dd->valueText().endsWith(QStringLiteral("/s"))) << dd->valueText().toStdString();
    QTest::qWait(300);
    screenshot(QStringLiteral("tray-disk-popover.png"));
}

// Clicks through the X server at a point of the screen.
bool clickAt(const QPoint& logical)
{
    // xdotool counts the screen's pixels, Qt points (QT_SCALE_FACTOR=2 makes two pixels of one).
    const QPoint at = (QPointF(logical) * QGuiApplication::primaryScreen()->devicePixelRatio()).toPoint();
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                                              QStringLiteral("click"), QStringLiteral("1")});
    return xdotool.waitForFinished(10'000) && xdotool.exitCode() == 0;
}

// The whole app with its dashboard item in the tray, its window closed: a
// click on the item opens the popover right under the item (over it, for a
// tray at the bottom edge), all of it on the screen at any scale, and one
// click on "Open Zentrol" brings the window back, every time.
TEST(MenuBarTray, ThePopoverOpensUnderItsItemAndOpenZentrolBringsTheWindowBackAtTheFirstClick)
{
    if (const auto missing = missingForTheTray({"xdotool"})) {
        if (inTraySession()) FAIL() << *missing;
        GTEST_SKIP() << *missing;
    }
    test::ScopedZentrolHome home;
    {
        PlistSettingsStore settings(ZentrolPaths::settingsFile());
        (void)settings.setBool(OnboardingWindowHost::defaultsKey, true);
    }
    (void)HalvoraThemeStore::shared();
    AppInstance instance;
    ASSERT_TRUE(instance.listen());
    ZentrolApp app({{}, {}, false});
    app.launch(instance);
    auto* tray = qobject_cast<MenuBarController*>(app.delegate().menuBar());
    ASSERT_TRUE(tray);
    const MenuBarItemID dashboard = MenuBarItemID::dashboard();
    const auto icon = [&]() -> QRect {
        const auto item = tray->items().find(dashboard);
        return item == tray->items().end() ? QRect() : item->second->geometry();
    };
    ASSERT_TRUE(spinUntil([&] { return !icon().isEmpty() && icon().topLeft() != QPoint(0, 0); })) << "the item reaches the tray";
    QWidget* window = app.windows().window(AppWindows::mainID);
    ASSERT_TRUE(window);
    // Out of the way of the tray: without a window manager nothing else moves it.
    window->close();
    ASSERT_TRUE(spinUntil([&] { return !window->isVisible(); }, 10));

    int broughtBack = 0;
    constexpr int tries = 5;
    for (int i = 0; i < tries; ++i) {
        SCOPED_TRACE("try " + std::to_string(i + 1));
        ASSERT_TRUE(clickAt(icon().center()));
        MenuBarPopover* popover = nullptr;
        ASSERT_TRUE(spinUntil([&] {
            popover = tray->popover();
            return popover && popover->isVisible() && popover->findChild<MenuBarFooter*>();
        }, 10));
        // At its tallest: the busiest apps listed, five where the machine
        // runs that many a user may see.
        auto* panel = popover->findChild<DashboardPanel*>();
        ASSERT_TRUE(panel);
        EXPECT_TRUE(spinUntil([&] { return panel->busiestApps() && !panel->busiestApps()->rows().empty(); }, 15));
        spinUntil([&] { return panel->busiestApps()->rows().size() >= 5; }, 5);
        QTest::qWait(300);  // laid out and placed
        const QRect placed = popover->frameGeometry();
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        if (icon().center().y() < screen.center().y()) {
            EXPECT_GE(placed.top(), icon().bottom()) << "under the item";
            EXPECT_LE(placed.top(), icon().bottom() + 8) << "right under the item";
        } else {
            EXPECT_LE(placed.bottom(), icon().top()) << "over the item";
            EXPECT_GE(placed.bottom(), icon().top() - 8) << "right over the item";
        }
        EXPECT_TRUE(placed.left() <= icon().center().x() && icon().center().x() <= placed.right())
            << "across the item's middle";
        EXPECT_TRUE(screen.contains(placed)) << "on the screen";
        if (i == 0) {
            screenshot("tray-dashboard-popover" + qEnvironmentVariable("ZENTROL_TRAY_LOOK") + ".png");
            const HalvoraAppearanceMode mode = HalvoraThemeStore::shared().mode();
            for (const test::Look& look : test::looks) {
                HalvoraThemeStore::shared().setMode(look.dark ? HalvoraAppearanceMode::dark : HalvoraAppearanceMode::light);
                QCoreApplication::processEvents();
                test::render(popover, look.ratio)
                    .save(shotsFolder() + "/tray-dashboard-popover" + qEnvironmentVariable("ZENTROL_TRAY_LOOK") + "-" +
                          look.name + ".png");
            }
            HalvoraThemeStore::shared().setMode(mode);
            QCoreApplication::processEvents();
        }
        SoftCapsuleButton* open = popover->findChild<MenuBarFooter*>()->primaryButton();
        ASSERT_TRUE(open);
        ASSERT_EQ(open->text(), QStringLiteral("Open Zentrol"));
        EXPECT_TRUE(screen.contains(QRect(open->mapToGlobal(QPoint(0, 0)), open->size()))) << "the button shows";
        ASSERT_TRUE(clickAt(open->mapToGlobal(open->rect().center())));
        if (spinUntil([&] { return window->isVisible(); }, 5)) ++broughtBack;
        EXPECT_FALSE(popover->isVisible()) << "the popover closes";
        window->close();
        ASSERT_TRUE(spinUntil([&] { return !window->isVisible(); }, 10));
        QTest::qWait(400);  // past the guard against a click that reopens what it closed
    }
    EXPECT_EQ(broughtBack, tries);
}

// --- The icons on their panel ------------------------------------------------

double trayLuminance(const QColor& c)
{
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}
double trayContrast(const QColor& a, const QColor& b)
{
    const double la = trayLuminance(a), lb = trayLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// An item as the screen shows it: the panel around its marks (the colour
// most of its place has) and the ink that stands out most from it.
struct OnPanel {
    QColor panel, ink;
    double contrast = 1;
    std::string said() const
    {
        return ink.name().toStdString() + " on " + panel.name().toStdString() + ", " + std::to_string(contrast) + ":1";
    }
};
OnPanel shownOnPanel(const QRect& place)
{
    const QImage image =
        QGuiApplication::primaryScreen()->grabWindow(0, place.x(), place.y(), place.width(), place.height()).toImage();
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) ++counts[image.pixel(x, y) | 0xFF000000u];
    OnPanel shown;
    if (counts.empty()) return shown;
    shown.panel = QColor(std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                             return a.second < b.second;
                         })->first);
    shown.ink = shown.panel;
    for (const auto& [rgb, n] : counts)
        if (const double c = trayContrast(QColor(rgb), shown.panel); c > shown.contrast) {
            shown.contrast = c;
            shown.ink = QColor(rgb);
        }
    return shown;
}

// The tray's manager window, where a tray publishes the colours of its icons.
xcb_window_t trayManager(xcb_connection_t* c, xcb_atom_t selection)
{
    std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr), &std::free);
    return owner ? owner->owner : xcb_window_t(XCB_WINDOW_NONE);
}
xcb_atom_t trayTestAtom(xcb_connection_t* c, const char* name)
{
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The property holds the foreground, error, warning and success colours,
// 16 bits a channel; any other length says nothing.
TEST(SystemTrayColors, ReadsTheTraysTwelveCardinals)
{
    const auto colors = SystemTrayColors::parse(
        {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0, 0, 0xFFFF, 0x8080, 0, 0, 0x8080, 0});
    ASSERT_TRUE(colors);
    EXPECT_EQ(colors->foreground, QColor(255, 255, 255));
    EXPECT_EQ(colors->error, QColor(255, 0, 0));
    EXPECT_EQ(colors->warning, QColor(255, 128, 0));
    EXPECT_EQ(colors->success, QColor(0, 128, 0));
    EXPECT_FALSE(SystemTrayColors::parse({0xFFFF, 0xFFFF, 0xFFFF}));
    EXPECT_FALSE(SystemTrayColors::parse({}));
}

// What the user sees of the items in the tray, whatever theme the app has:
// drawn in the panel's colours (the desktop's scheme, or the colours the
// tray publishes), 3:1 from the panel; a level keeps its colour of the
// chosen status palette. Run on a light and a dark panel by
// tests/ui/menubar-tray-popovers.sh.
TEST(MenuBarTray, TheIconsTakeThePanelsColoursInEveryTheme)
{
    if (const auto missing = missingForTheTray({})) {
        if (inTraySession()) FAIL() << *missing;
        GTEST_SKIP() << *missing;
    }
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    ASSERT_TRUE(x11 && x11->connection());
    xcb_connection_t* c = x11->connection();
    // The whole app, its window closed, on a desktop whose scheme a portal says.
    test::PortalDesktop desktop(QStringLiteral("tray-panel-portal"), {});
    ASSERT_TRUE(desktop.serving);
    test::ScopedZentrolHome home;
    {
        PlistSettingsStore settings(ZentrolPaths::settingsFile());
        (void)settings.setBool(OnboardingWindowHost::defaultsKey, true);
        (void)settings.setBool(SettingsKeys::menuBarDashboardVisible, true);
    }
    HalvoraThemeStore& store = HalvoraThemeStore::shared();
    AppInstance instance;
    ASSERT_TRUE(instance.listen());
    ZentrolApp app({{}, {}, true, {}, desktop.bus.address().toStdString()});
    app.launch(instance);
    auto* controller = qobject_cast<MenuBarController*>(app.delegate().menuBar());
    ASSERT_TRUE(controller);
    // Items at a level, drawn as the controller draws them, in the tray.
    TrayStatusBarHost host;
    struct LevelItem {
        const char* name;
        StatusLevel level;
        MenuBarPalette palette;
        std::unique_ptr<StatusItem> item;
    };
    std::vector<LevelItem> levels;
    for (const auto& [name, level, palette] : {std::tuple{"elevated", StatusLevel::elevated, MenuBarPalette::standard},
                                               std::tuple{"critical", StatusLevel::critical, MenuBarPalette::standard},
                                               std::tuple{"colour-blind elevated", StatusLevel::elevated,
                                                          MenuBarPalette::colorBlind},
                                               std::tuple{"colour-blind critical", StatusLevel::critical,
                                                          MenuBarPalette::colorBlind}})
        levels.push_back({name, level, palette, host.createItem(std::string("zentrol-test-") + name)});
    const auto draw = [&](LevelItem& l) {
        MenuBarReading reading;
        reading.text = "97%";
        reading.level = l.level;
        l.item->setImage(MenuBarGlyph::image(MenuBarMetric::cpu, reading, MenuBarItemStyle::value, l.palette, {}, 2));
    };
    for (LevelItem& l : levels) draw(l);
    const auto dashboard = [&]() -> QRect {
        const auto& items = controller->items();
        const auto item = items.find(MenuBarItemID::dashboard());
        return item == items.end() ? QRect() : item->second->geometry();
    };
    const auto placed = [](const QRect& r) { return !r.isEmpty() && r.topLeft() != QPoint(0, 0); };
    ASSERT_TRUE(spinUntil([&] {
        return placed(dashboard()) &&
               std::all_of(levels.begin(), levels.end(), [&](const LevelItem& l) { return placed(l.item->geometry()); });
    })) << "the items reach the tray";
    QTest::qWait(500);
    const QColor panel = shownOnPanel(dashboard()).panel;
    const bool darkPanel = trayLuminance(panel) < 0.2;
    const std::string panelName = darkPanel ? "dark" : "light";
    SCOPED_TRACE("on a " + panelName + " panel, " + panel.name().toStdString());
    const auto restore = qScopeGuard([&] {
        store.setThemeID("system");
        store.setMode(HalvoraAppearanceMode::system);
    });
    // The desktop switches its scheme, as its settings portal says.
    const auto desktopPrefers = [&](bool dark) {
        desktop.scheme(dark ? test::prefersDark : test::prefersLight);
        return test::waitOnBus([&] { return HalvoraEnvironment::desktop().prefersDark == dark; }, 1000);
    };

    // Every item, once the tray has repainted it: 3:1 from its panel, a
    // level in its own hue.
    const auto expectReadable = [&](const std::string& where) {
        SCOPED_TRACE(where);
        const auto good = [&] {
            if (shownOnPanel(dashboard()).contrast < HalvoraContrast::graphic) return false;
            for (const LevelItem& l : levels)
                if (shownOnPanel(l.item->geometry()).contrast < HalvoraContrast::graphic) return false;
            return true;
        };
        spinUntil(good, 3);
        const OnPanel icon = shownOnPanel(dashboard());
        EXPECT_GE(icon.contrast, HalvoraContrast::graphic) << "the dashboard's icon: " << icon.said();
        for (const LevelItem& l : levels) {
            const OnPanel shown = shownOnPanel(l.item->geometry());
            EXPECT_GE(shown.contrast, HalvoraContrast::graphic) << l.name << ": " << shown.said();
            const QColor own = *MenuBarGlyph::levelColor(l.level, l.palette);
            const int hueApart = std::abs(shown.ink.hslHue() - own.hslHue());
            EXPECT_LE(std::min(hueApart, 360 - hueApart), 12)
                << l.name << " keeps its hue: " << shown.ink.name().toStdString() << " for " << own.name().toStdString();
        }
    };

    // The desktop's scheme is the panel's: the app's theme changes nothing.
    ASSERT_TRUE(desktopPrefers(darkPanel));
    for (const HalvoraTheme& theme : HalvoraTheme::presets())
        for (const bool dark : {false, true}) {
            if (dark ? !theme.dark() : !theme.light()) continue;
            store.setThemeID(theme.id());
            store.setMode(dark ? HalvoraAppearanceMode::dark : HalvoraAppearanceMode::light);
            QCoreApplication::processEvents();
            for (LevelItem& l : levels) draw(l);
            expectReadable(theme.id() + (dark ? " dark" : " light"));
            if (theme.id() == "nord" || theme.id() == "system")
                screenshot(QString::fromStdString("tray-icons-" + panelName + "-panel-" + theme.id() +
                                                  (dark ? "-dark" : "-light") + ".png"));
        }

    // A tray that publishes its icons' colours is followed, whatever the
    // desktop's scheme says.
    const xcb_window_t manager = trayManager(c, trayTestAtom(c, "_NET_SYSTEM_TRAY_S0"));
    ASSERT_NE(manager, XCB_WINDOW_NONE);
    const xcb_atom_t colorsAtom = trayTestAtom(c, "_NET_SYSTEM_TRAY_COLORS");
    const QColor published = darkPanel ? QColor(0xE8, 0xE0, 0xC8) : QColor(0x20, 0x18, 0x60);
    const auto channel = [](int v) { return static_cast<uint32_t>(v * 257); };
    std::vector<uint32_t> values;
    for (int i = 0; i < 4; ++i)
        for (const int v : {published.red(), published.green(), published.blue()}) values.push_back(channel(v));
    ASSERT_TRUE(desktopPrefers(!darkPanel));
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, manager, colorsAtom, XCB_ATOM_CARDINAL, 32,
                        static_cast<uint32_t>(values.size()), values.data());
    xcb_flush(c);
    ASSERT_TRUE(spinUntil([] { return SystemTrayColors::shared().colors().has_value(); }, 10)) << "the tray's colours";
    EXPECT_EQ(SystemTrayColors::shared().colors()->foreground, published);
    for (LevelItem& l : levels) draw(l);
    expectReadable("the tray's own colours");
    // In the tray's hue: the desktop's scheme alone would have drawn it
    // white on a light panel, black on a dark one.
    const OnPanel inTraysColours = shownOnPanel(dashboard());
    const int hueApart = std::abs(inTraysColours.ink.hslHue() - published.hslHue());
    EXPECT_LE(std::min(hueApart, 360 - hueApart), 20)
        << "drawn in the tray's foreground " << published.name().toStdString() << ": " << inTraysColours.said();
    screenshot(QString::fromStdString("tray-icons-" + panelName + "-panel-tray-colours.png"));
    // Taken back: the desktop's scheme again.
    xcb_delete_property(c, manager, colorsAtom);
    xcb_flush(c);
    ASSERT_TRUE(spinUntil([] { return !SystemTrayColors::shared().colors().has_value(); }, 10));
    ASSERT_TRUE(desktopPrefers(darkPanel));
    for (LevelItem& l : levels) draw(l);
    expectReadable("the desktop's scheme again");
}

}  // namespace
}  // namespace zentrol
