// The main window driven as a person would: keyboard shortcuts, sidebar
// clicks, the toolbar, the search hand-off, the inspector's placement, the
// CSV export to a real file, the status bar's layouts and the palette.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QWheelEvent>

#include <cmath>
#include <map>
#include <functional>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "Zentrol/Live/AppWindows.h"
#include "Zentrol/App/ZentrolCommands.h"
#include "Zentrol/MainWindow/CommandPaletteView.h"
#include "Zentrol/MainWindow/MainToolbar.h"
#include "Zentrol/MainWindow/MainWindow.h"
#include "Zentrol/MainWindow/ProcessExport.h"
#include "Zentrol/ProcessList/ProcessListState.h"
#include "Zentrol/ProcessList/ProcessListView.h"
#include "tests/support/ChildProcess.h"
#include "Zentrol/ProcessList/ProcessesSection.h"
#include "Zentrol/MainWindow/StatusBar.h"
#include "Zentrol/MainWindow/ZentrolSidebar.h"
#include "Zentrol/Timeline/TimelineScrubber.h"
#include "halvora/HalvoraScrollBars.h"
#include "halvora/SoftSegmented.h"
#include "platform/linux/PlistSettingsStore.h"
#include "tests/ui/MonitorFakes.h"
#include "tests/ui/UiTestSupport.h"
#include "zentrol/platform/LiveProcessIdentity.h"

namespace zentrol {
namespace {

ProcessRow mainWindowRow(int32_t pid, std::string name, double cpu, uint32_t uid = 1000)
{
    ProcessRow r;
    r.sample.pid = pid;
    r.sample.ppid = 1;
    r.sample.name = std::move(name);
    r.sample.uid = uid;
    r.sample.threads = 4;
    r.sample.startTime = Date::fromTimeIntervalSince1970(1'700'000'000 + pid);
    r.cpuPercent = cpu;
    return r;
}

struct WindowRig {
    test::MonitorRig rig;
    QTemporaryDir folder;
    std::unique_ptr<PlistSettingsStore> settings;
    AppWindows windows;
    ZentrolNavigation nav;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<ZentrolCommands> commands;

    explicit WindowRig(std::vector<ProcessRow> rows = {mainWindowRow(1, "init", 0.1, 0), mainWindowRow(300, "node", 42), mainWindowRow(301, "postgres", 7)})
    {
        settings = std::make_unique<PlistSettingsStore>(folder.filePath("settings.plist").toStdString());
        window = std::make_unique<MainWindow>(SectionContext{*rig.monitor, nav, *rig.timeline, *settings, windows});
        commands = std::make_unique<ZentrolCommands>(*rig.monitor, nav, windows);
        commands->install(window->menuBar());
        commands->addExportAction(window->exportAction());
        if (!rows.empty()) apply(std::move(rows));
    }
    void apply(std::vector<ProcessRow> rows)
    {
        MonitorSnapshot s = rig.snapshot(0.3, std::move(rows));
        s.includesProcesses = true;
        rig.monitor->apply(s);
    }
    void show()
    {
        test::activate(window.get());
        QApplication::processEvents();
    }
};

TEST(MainWindow, ReportsItselfAsTheMainSurfaceWhileOnScreen)
{
    WindowRig w(std::vector<ProcessRow>{});
    EXPECT_EQ(w.window->size(), QSize(1180, 760));
    EXPECT_EQ(w.window->minimumSize(), QSize(760, 500));
    w.window->show();
    EXPECT_TRUE(w.rig.monitor->isForeground());
    EXPECT_TRUE(w.rig.monitor->visibleSurfaces().contains("main"));
    w.window->showMinimized();
    QApplication::processEvents();
    EXPECT_FALSE(w.rig.monitor->visibleSurfaces().contains("main"));
    w.window->showNormal();
    QApplication::processEvents();
    EXPECT_TRUE(w.rig.monitor->visibleSurfaces().contains("main"));
    w.window->hide();
    EXPECT_FALSE(w.rig.monitor->isForeground());
    w.nav.setSection(ZentrolSection::launchAgents);
    EXPECT_EQ(w.window->sectionTitle(), "Launch Agents");
    EXPECT_EQ(w.window->toolbar()->subtitle(), "Launch Agents");
}

// Off screen (closed, or minimised) the window's views do nothing when a
// tick lands; they catch up once, with the latest readings, when it returns.
TEST(MainWindow, AClosedOrMinimisedWindowsViewsWaitUntilItShowsAgain)
{
    WindowRig w;
    w.nav.setSection(ZentrolSection::processes);
    w.show();
    auto* section = qobject_cast<ProcessesSection*>(w.window->sectionView());
    ASSERT_TRUE(section);
    const auto listed = [&] { return section->list().nodes().size(); };
    const auto badge = [&] { return w.window->sidebar()->row(ZentrolSection::processes)->badge(); };
    const auto total = [&] { return w.window->statusBar()->figures().total; };
    ASSERT_EQ(listed(), 3u);
    ASSERT_EQ(badge(), "3");
    ASSERT_EQ(total(), 3);

    struct Case {
        const char* name;
        std::function<void()> leave;
        std::function<void()> comeBack;
    };
    const std::vector<Case> cases{
        {"closed", [&] { w.window->close(); }, [&] { w.show(); }},
        {"minimised", [&] { w.window->showMinimized(); }, [&] { w.window->showNormal(); }},
    };
    std::vector<ProcessRow> rows{mainWindowRow(1, "init", 0.1, 0), mainWindowRow(300, "node", 42), mainWindowRow(301, "postgres", 7)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = rows.size();
        c.leave();
        QApplication::processEvents();
        for (int tick = 0; tick < 3; ++tick) {
            rows.push_back(mainWindowRow(400 + static_cast<int32_t>(rows.size()), "worker", 1));
            w.apply(rows);
        }
        EXPECT_EQ(listed(), before) << "the list waited";
        EXPECT_EQ(badge(), QString::number(before)) << "the sidebar waited";
        EXPECT_EQ(total(), static_cast<int64_t>(before)) << "the status bar waited";
        c.comeBack();
        QApplication::processEvents();
        EXPECT_EQ(listed(), rows.size());
        EXPECT_EQ(badge(), QString::number(rows.size()));
        EXPECT_EQ(total(), static_cast<int64_t>(rows.size()));
    }
}

TEST(MainWindow, FirstAppearanceWritesTheViewModeBeforeTheShownHook)
{
    WindowRig w;
    std::optional<std::string> seen;
    w.window->onShown = [&] { seen = w.settings->stringValue("zentrol.viewMode"); };
    w.window->show();
    EXPECT_EQ(seen, "flat");
}

TEST(MainWindow, KeyboardShortcutsChooseSectionsAndTogglePaletteAndInspector)
{
    WindowRig w;
    w.show();
    struct Case {
        Qt::Key key;
        ZentrolSection section;
    };
    const Case cases[] = {{Qt::Key_2, ZentrolSection::processes}, {Qt::Key_3, ZentrolSection::timeline},
                          {Qt::Key_8, ZentrolSection::optimize}, {Qt::Key_1, ZentrolSection::overview}};
    for (const Case& c : cases) {
        SCOPED_TRACE(title(c.section));
        QTest::keyClick(w.window.get(), c.key, Qt::ControlModifier);
        EXPECT_EQ(w.nav.section(), c.section);
    }
    QTest::keyClick(w.window.get(), Qt::Key_K, Qt::ControlModifier);
    ASSERT_TRUE(w.window->palette());
    EXPECT_TRUE(w.nav.showPalette());
    // Escape in the palette's field closes it.
    QTest::keyClick(w.window->palette()->field(), Qt::Key_Escape);
    EXPECT_FALSE(w.nav.showPalette());
    QApplication::processEvents();
    EXPECT_FALSE(w.window->paletteOverlay());

    QTest::keyClick(w.window.get(), Qt::Key_I, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(w.nav.showInspector());
}

TEST(MainWindow, ExportShortcutOpensTheSaveDialogWithTheDefaultNameAndWritesARealFile)
{
    WindowRig w;
    w.show();
    QTest::keyClick(w.window.get(), Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
    auto* dialog = w.window->findChild<QFileDialog*>("exportProcessesDialog");
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->selectedFiles().value(0).endsWith(ProcessExport::defaultFileName(w.rig.clock.now())));
    QTemporaryDir out;
    const QString path = out.filePath("rows.csv");
    emit dialog->fileSelected(path);
    dialog->close();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    ASSERT_GE(bytes.size(), 3);
    EXPECT_EQ(bytes.left(3), QByteArray("\xEF\xBB\xBF"));
    // Busiest first, as the list shows them.
    EXPECT_LT(bytes.indexOf("node"), bytes.indexOf("postgres"));
    EXPECT_LT(bytes.indexOf("postgres"), bytes.indexOf("init"));
}

TEST(ProcessExport, DefaultNameBytesAndAWriteThatFails)
{
    const Date date = Date::fromTimeIntervalSince1970(1'772'719'629);  // 2026-03-05 14:07:09 UTC
    EXPECT_EQ(ProcessExport::defaultFileName(date, "UTC"), "Zentrol Processes 2026-03-05 at 14.07.09.csv");
    const std::string empty = ProcessExport::fileBytes({});
    EXPECT_EQ(empty.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_GT(empty.size(), 3u);  // the header line

    QTemporaryDir out;
    const QString existing = out.filePath("kept.csv");
    ASSERT_TRUE(ProcessExport::write("old", existing));
    const auto failed = ProcessExport::write("new", out.filePath("missing-folder/x.csv"));
    ASSERT_FALSE(failed);
    EXPECT_FALSE(failed.error().message().empty());
    QFile kept(existing);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "old");
}

TEST(MainWindow, SidebarClicksChooseSectionsAndOverviewClearsTheFocusedTile)
{
    WindowRig w;
    w.show();
    QTest::mouseClick(w.window->sidebar()->row(ZentrolSection::network), Qt::LeftButton);
    EXPECT_EQ(w.nav.section(), ZentrolSection::network);
    w.nav.go(PaletteDestination::memory);
    EXPECT_EQ(w.nav.section(), ZentrolSection::overview);
    ASSERT_TRUE(w.nav.focusedTile());
    QTest::mouseClick(w.window->sidebar()->row(ZentrolSection::overview), Qt::LeftButton);
    EXPECT_EQ(w.nav.section(), ZentrolSection::overview);
    EXPECT_FALSE(w.nav.focusedTile());
    EXPECT_EQ(SidebarSectionRow::tooltip(ZentrolSection::optimize), "Optimize (Ctrl+8)");
    EXPECT_EQ(w.window->sidebar()->row(ZentrolSection::processes)->badge(), "3");
    EXPECT_EQ(w.window->sidebar()->row(ZentrolSection::ports)->badge(), "");
}

TEST(MainWindow, SidebarReadoutsCapAndShowDashesForMissingReadings)
{
    test::MonitorRig rig;
    auto before = ZentrolSidebar::readouts(*rig.monitor);
    for (const auto& r : before) {
        EXPECT_EQ(r.value, "—");
        EXPECT_EQ(r.level, StatusLevel::normal);
    }
    MonitorSnapshot s = rig.snapshot(0.5);
    s.system.cpu = HostCPUUsage{0.9, 0.4};
    s.system.gpu = std::nan("");
    rig.monitor->apply(s);
    const auto after = ZentrolSidebar::readouts(*rig.monitor);
    EXPECT_EQ(after[0].value, "100%");
    EXPECT_EQ(after[0].level, StatusLevel::critical);
    EXPECT_EQ(after[1].value, "50%");
    EXPECT_EQ(after[2].value, "—");
    EXPECT_EQ(after[2].level, StatusLevel::normal);
}

TEST(MainWindow, TypingInTheSearchFieldShowsTheProcessList)
{
    WindowRig w;
    w.show();
    ASSERT_EQ(w.nav.section(), ZentrolSection::overview);
    EXPECT_FALSE(w.window->toolbar()->viewPicker()->isVisible());
    QTest::keyClicks(w.window->toolbar()->searchField(), "cpu>10");
    EXPECT_EQ(w.nav.section(), ZentrolSection::processes);
    EXPECT_TRUE(w.window->toolbar()->viewPicker()->isVisible());
    EXPECT_EQ(w.window->listState().searchText(), "cpu>10");
    EXPECT_EQ(w.window->statusBar()->figures().shown, 1);
    EXPECT_EQ(w.window->statusBar()->figures().total, 3);
    w.window->toolbar()->searchField()->clear();
    EXPECT_EQ(w.nav.section(), ZentrolSection::processes);
}

TEST(MainWindow, InspectorPlacementFollowsTheDetailWidth)
{
    struct Case {
        int width;
        bool beside;
        int inspector;
    };
    const Case cases[] = {{0, true, 280}, {700, false, 340}, {701, true, 280}, {800, true, 340}, {200, false, 240}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(InspectorPlacement::forDetailWidth(c.width), (InspectorPlacement{c.beside, c.inspector}));
    }
}

TEST(MainWindow, InspectorButtonShowsProcessesAndFlipsTheInspector)
{
    WindowRig w;
    w.show();
    w.nav.setShowInspector(true);
    EXPECT_FALSE(w.window->inspectorShown());  // only on Processes
    QTest::mouseClick(w.window->toolbar()->inspectorButton(), Qt::LeftButton);
    EXPECT_EQ(w.nav.section(), ZentrolSection::processes);
    EXPECT_FALSE(w.nav.showInspector());
    QTest::mouseClick(w.window->toolbar()->inspectorButton(), Qt::LeftButton);
    EXPECT_TRUE(w.window->inspectorShown());
    ASSERT_TRUE(w.window->inspector());
    EXPECT_TRUE(w.window->inspector()->isVisible());
    // Replaying hides it without touching the switch.
    w.rig.timeline->setReplayDate(w.rig.clock.now());
    EXPECT_FALSE(w.window->inspector()->isVisible());
    EXPECT_TRUE(w.nav.showInspector());
    w.rig.timeline->setReplayDate(std::nullopt);
    EXPECT_TRUE(w.window->inspector()->isVisible());
}

TEST(MainWindow, ToolbarPickersStoreTheirChoice)
{
    WindowRig w;
    w.show();
    w.nav.setSection(ZentrolSection::processes);
    w.window->toolbar()->viewPicker()->choose("tree");
    EXPECT_EQ(w.settings->stringValue("zentrol.viewMode"), "tree");
    w.window->toolbar()->scopePicker()->choose("mine");
    EXPECT_EQ(w.settings->stringValue("zentrol.scope"), "mine");
    EXPECT_EQ(w.window->statusBar()->figures().shown, 2);
    // The palette button toggles.
    QTest::mouseClick(w.window->toolbar()->paletteButton(), Qt::LeftButton);
    QTest::mouseClick(w.window->toolbar()->paletteButton(), Qt::LeftButton);
    EXPECT_FALSE(w.nav.showPalette());
}

TEST(StatusBar, NarrowingDropsToTheMediumThenTheCompactLayout)
{
    StatusBar bar;
    ProcessStatusFigures f;
    f.shown = 3;
    f.total = 412;
    f.threads = 40;
    f.restricted = 1;
    f.suspended = 2;
    f.lastUpdated = Date::fromTimeIntervalSince1970(1'772'719'629);
    bar.setFigures(f);
    const QString time = StatusBar::timeText(*f.lastUpdated);
    EXPECT_EQ(bar.texts(StatusBar::Layout::full),
              (QStringList{"3 of 412 processes", "40 threads", "1 restricted", "2 suspended", "Updated " + time}));
    EXPECT_EQ(bar.texts(StatusBar::Layout::medium), (QStringList{"3 of 412", "1", "2", time}));
    EXPECT_EQ(bar.texts(StatusBar::Layout::compact), (QStringList{"3 of 412"}));
    EXPECT_EQ(bar.layoutFor(2000), StatusBar::Layout::full);
    const int full = bar.sizeHint().width();
    EXPECT_EQ(bar.layoutFor(full - 1), StatusBar::Layout::medium);
    EXPECT_EQ(bar.layoutFor(90), StatusBar::Layout::compact);
    EXPECT_TRUE(time.contains(':'));

    ProcessStatusFigures bare;
    bare.shown = 0;
    bare.total = 5;
    bar.setFigures(bare);
    EXPECT_EQ(bar.texts(StatusBar::Layout::full), (QStringList{"0 of 5 processes", "0 threads"}));
}

// A tick that moves only the time draws only the time again, and leaves on
// screen what drawing the whole bar shows.
TEST(StatusBar, ATickThatMovesOnlyTheTimeDrawsOnlyTheTime)
{
    StatusBar bar;
    bar.resize(900, bar.sizeHint().height());
    bar.show();
    ProcessStatusFigures f;
    f.shown = 3;
    f.total = 412;
    f.threads = 40;
    f.lastUpdated = Date::fromTimeIntervalSince1970(1'772'719'629);
    bar.setFigures(f);
    const auto onScreen = [&] {
        QApplication::processEvents();
        return bar.screen()->grabWindow(bar.winId()).toImage();
    };
    (void)onScreen();
    test::PaintRecorder painted(&bar);
    for (const double later : {1.0, 2.0, 13.0}) {
        SCOPED_TRACE(later);
        painted.region = {};
        f.lastUpdated = Date::fromTimeIntervalSince1970(1'772'719'629 + later);
        bar.setFigures(f);
        const QImage partly = onScreen();
        EXPECT_FALSE(painted.region.isEmpty());
        EXPECT_FALSE(painted.region.contains(QPoint(20, bar.height() / 2))) << "the process count stays";
        bar.repaint();
        EXPECT_EQ(onScreen(), partly);
    }
    painted.region = {};
    f.shown = 4;
    bar.setFigures(f);
    (void)onScreen();
    EXPECT_TRUE(painted.region.contains(QPoint(20, bar.height() / 2))) << "a new count";
}

// A footer that took other figures first shows, for the same figures, what a
// new footer shows: the same texts, sizes and layouts, to the pixel, at
// every width.
TEST(StatusBar, ATickShowsWhatANewFooterShowsWithTheSameFigures)
{
    const auto figures = [](int64_t shown, int64_t restricted, int64_t suspended, double later) {
        ProcessStatusFigures f;
        f.shown = shown;
        f.total = 412;
        f.threads = 40 + shown;
        f.restricted = restricted;
        f.suspended = suspended;
        f.lastUpdated = Date::fromTimeIntervalSince1970(1'772'719'629 + later);
        return f;
    };
    struct Case {
        const char* name;
        std::vector<ProcessStatusFigures> before;
        ProcessStatusFigures now;
    };
    const std::vector<Case> cases{
        {"the time moves", {figures(3, 0, 0, 0)}, figures(3, 0, 0, 1)},
        {"a count gains a digit", {figures(9, 0, 0, 0)}, figures(10, 0, 0, 1)},
        {"a count loses one", {figures(10, 0, 0, 0)}, figures(9, 0, 0, 0)},
        {"an item comes", {figures(3, 0, 0, 0)}, figures(3, 2, 0, 1)},
        {"an item goes and the next takes its place", {figures(3, 2, 1, 0)}, figures(3, 0, 1, 1)},
        {"no time yet, then one", {[&] { auto f = figures(3, 0, 0, 0); f.lastUpdated.reset(); return f; }()}, figures(3, 0, 0, 0)},
        {"many ticks", {figures(3, 0, 0, 0), figures(30, 1, 0, 1), figures(300, 11, 2, 2), figures(31, 0, 0, 3)}, figures(300, 1, 0, 4)},
    };
    for (const int width : {900, 330, 120}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(width));
            StatusBar ticked;
            StatusBar fresh;
            for (StatusBar* bar : {&ticked, &fresh}) {
                bar->resize(width, bar->sizeHint().height());
                bar->show();
            }
            for (const ProcessStatusFigures& f : c.before) ticked.setFigures(f);
            ticked.setFigures(c.now);
            fresh.setFigures(c.now);
            // The new footer drops what it measured before, as with a new
            // locale: it shows what the figures alone make.
            QEvent anew(QEvent::LocaleChange);
            QApplication::sendEvent(&fresh, &anew);
            for (const auto layout : {StatusBar::Layout::full, StatusBar::Layout::medium, StatusBar::Layout::compact})
                EXPECT_EQ(ticked.texts(layout), fresh.texts(layout));
            EXPECT_EQ(ticked.sizeHint(), fresh.sizeHint());
            for (const int w : {100, 200, 300, 400, 500, 600})
                EXPECT_EQ(ticked.layoutFor(w), fresh.layoutFor(w)) << w;
            EXPECT_EQ(ticked.grab().toImage(), fresh.grab().toImage());
        }
    }
}

// The footer of a window that ticked through changing processes shows what
// the footer of a window opened on the last tick shows.
TEST(MainWindow, TheFooterAfterTicksShowsWhatANewWindowShows)
{
    WindowRig w;
    const auto rows = [](int count, int64_t restricted) {
        std::vector<ProcessRow> out{mainWindowRow(1, "init", 0.1, 0)};
        for (int i = 0; i < count; ++i) {
            out.push_back(mainWindowRow(300 + i, "worker-" + std::to_string(i), 1.0 + i));
            out.back().sample.accessDenied = i < restricted;
        }
        return out;
    };
    w.nav.setSection(ZentrolSection::processes);
    w.window->resize(1100, 700);
    w.window->show();
    const auto tick = [&](int count, int64_t restricted) {
        w.rig.clock.advance(1);
        MonitorSnapshot s = w.rig.snapshot(0.3, rows(count, restricted));
        s.includesProcesses = true;
        w.rig.monitor->apply(std::move(s));
        QApplication::processEvents();
    };
    for (const auto& [count, restricted] : std::vector<std::pair<int, int64_t>>{{2, 0}, {9, 0}, {12, 3}, {120, 0}, {8, 1}})
        tick(count, restricted);

    MainWindow opened(SectionContext{*w.rig.monitor, w.nav, *w.rig.timeline, *w.settings, w.windows});
    opened.resize(1100, 700);
    opened.show();
    QApplication::processEvents();
    StatusBar* ticked = w.window->statusBar();
    StatusBar* fresh = opened.statusBar();
    ASSERT_TRUE(ticked->isVisible());
    EXPECT_EQ(ticked->figures(), fresh->figures());
    EXPECT_EQ(ticked->figures().total, 9);
    EXPECT_EQ(ticked->figures().restricted, 1);
    EXPECT_EQ(ticked->texts(ticked->currentLayout()), fresh->texts(fresh->currentLayout()));
    EXPECT_EQ(ticked->size(), fresh->size());
    // What the new window's footer measured goes, as with a new locale: it
    // draws from nothing but the figures.
    QEvent anew(QEvent::LocaleChange);
    QApplication::sendEvent(fresh, &anew);
    EXPECT_EQ(ticked->sizeHint(), fresh->sizeHint());
    EXPECT_EQ(ticked->grab().toImage(), fresh->grab().toImage());
}

// --- The palette ------------------------------------------------------------------

struct PaletteRig {
    test::MonitorRig rig;
    ZentrolNavigation nav;
    int settingsOpened = 0;
    std::unique_ptr<CommandPaletteView> palette;

    explicit PaletteRig(std::vector<ProcessRow> rows = {mainWindowRow(300, "node", 42), mainWindowRow(301, "postgres", 7)})
    {
        MonitorSnapshot s = rig.snapshot(0.3, std::move(rows));
        s.includesProcesses = true;
        rig.monitor->apply(s);
        nav.setShowPalette(true);
        palette = std::make_unique<CommandPaletteView>(*rig.monitor, nav, [this] { ++settingsOpened; });
    }
    void type(const QString& text) { QTest::keyClicks(palette->field(), text); }
    void key(Qt::Key k) { QTest::keyClick(palette->field(), k); }
};

TEST(CommandPalette, EmptyQueryListsSixDestinationsAndReturnGoesThere)
{
    PaletteRig p;
    ASSERT_EQ(p.palette->results().size(), 6u);
    for (const PaletteResult& r : p.palette->results())
        EXPECT_TRUE(std::holds_alternative<PaletteAction::Go>(r.action.value)) << r.title;
    p.key(Qt::Key_Down);
    EXPECT_EQ(p.palette->highlighted(), 1);
    p.key(Qt::Key_Return);
    EXPECT_EQ(p.nav.section(), ZentrolSection::processes);
    EXPECT_FALSE(p.nav.showPalette());
    EXPECT_EQ(p.palette->query(), "");
}

TEST(CommandPalette, HighlightStaysInsideTheListAndTypingResetsIt)
{
    PaletteRig p;
    for (int i = 0; i < 10; ++i) p.key(Qt::Key_Down);
    EXPECT_EQ(p.palette->highlighted(), 5);
    for (int i = 0; i < 10; ++i) p.key(Qt::Key_Up);
    EXPECT_EQ(p.palette->highlighted(), 0);
    p.key(Qt::Key_Down);
    p.type("p");
    EXPECT_EQ(p.palette->highlighted(), 0);

    p.palette->setQuery("zzzzqqq nothing");
    EXPECT_TRUE(p.palette->results().empty());
    p.key(Qt::Key_Down);
    EXPECT_EQ(p.palette->highlighted(), -1);
    p.key(Qt::Key_Return);
    EXPECT_TRUE(p.nav.showPalette());  // nothing to run: stays open
    p.key(Qt::Key_Up);
    EXPECT_EQ(p.palette->highlighted(), 0);
}

TEST(CommandPalette, FilterQueryListsMatchingProcessesAndClickingARowInspectsIt)
{
    PaletteRig p;
    p.type("cpu>10");
    ASSERT_EQ(p.palette->results().size(), 1u);
    p.palette->clickRow(0);
    EXPECT_EQ(p.nav.section(), ZentrolSection::processes);
    EXPECT_EQ(p.nav.selection(), 300);
    EXPECT_TRUE(p.nav.showInspector());
    EXPECT_FALSE(p.nav.showPalette());
}

TEST(CommandPalette, PortAndSettingsResults)
{
    PaletteRig p;
    p.type("port 5432");
    ASSERT_FALSE(p.palette->results().empty());
    p.key(Qt::Key_Return);
    EXPECT_EQ(p.nav.section(), ZentrolSection::ports);
    EXPECT_EQ(p.nav.portQuery(), "5432");

    PaletteRig s;
    s.type("go to settings");
    ASSERT_FALSE(s.palette->results().empty());
    s.key(Qt::Key_Return);
    EXPECT_EQ(s.settingsOpened, 1);
    EXPECT_EQ(s.nav.section(), ZentrolSection::overview);
    EXPECT_FALSE(s.nav.showPalette());
}

TEST(CommandPalette, ProcessActionsAskFirstAndUseTheStartTimeOfTheRowShown)
{
    PaletteRig p;
    p.type("kill node");
    ASSERT_FALSE(p.palette->results().empty());
    p.key(Qt::Key_Return);
    const auto& pending = p.palette->confirmation().pending();
    ASSERT_TRUE(pending);
    EXPECT_TRUE(p.nav.showPalette());  // asking, not acting
    EXPECT_EQ(pending->pid, 300);
    EXPECT_EQ(pending->startTime, Date::fromTimeIntervalSince1970(1'700'000'300));
    EXPECT_EQ(pending->title(), "Quit “node”?");
    ASSERT_TRUE(p.palette->confirmation().dialog());
    p.palette->confirmation().dialog()->press(0);  // Cancel
    EXPECT_FALSE(p.palette->confirmation().pending());
    EXPECT_FALSE(p.nav.showPalette());
}

TEST(CommandPalette, AFailedActionStaysOnScreenUntilDismissed)
{
    // No process on this machine has the row's made-up start time, so the
    // confirmed request is refused.
    PaletteRig p;
    p.type("kill postgres");
    p.key(Qt::Key_Return);
    p.palette->confirmation().confirm();
    EXPECT_FALSE(p.palette->confirmation().pending());
    ASSERT_TRUE(p.palette->confirmation().errorMessage());
    ASSERT_TRUE(p.palette->confirmation().errorAlert());
    EXPECT_EQ(p.palette->confirmation().errorAlert()->title(), "Couldn't signal the process");
    EXPECT_TRUE(p.nav.showPalette());
    p.palette->confirmation().errorAlert()->press(0);  // OK
    EXPECT_FALSE(p.palette->confirmation().errorMessage());
    EXPECT_FALSE(p.nav.showPalette());
}

// --- The palette with more results than rows -------------------------------------
// The keys and the pointer move one highlight, the list scrolls to keep it
// in view with the kit's thin bar, and Return acts only on a highlighted row
// on screen.

// A palette over twenty workers, shown, with `query` typed: twelve results
// in a list ten rows tall.
struct ScrollingPalette {
    test::MonitorRig rig;
    ZentrolNavigation nav;
    std::unique_ptr<CommandPaletteView> palette;

    explicit ScrollingPalette(const QString& query)
    {
        std::vector<ProcessRow> rows;
        for (int32_t i = 0; i < 20; ++i) rows.push_back(mainWindowRow(400 + i, "worker" + std::to_string(400 + i), 50.0 - i));
        MonitorSnapshot s = rig.snapshot(0.3, std::move(rows));
        s.includesProcesses = true;
        rig.monitor->apply(s);
        nav.setShowPalette(true);
        palette = std::make_unique<CommandPaletteView>(*rig.monitor, nav, [] {});
        palette->show();
        QTest::keyClicks(palette->field(), query);
        QCoreApplication::processEvents();
    }
    QWidget* list() const { return palette->scrollArea()->widget(); }
    QScrollBar* bar() const { return palette->scrollArea()->verticalScrollBar(); }
    void key(Qt::Key k) { QTest::keyClick(palette->field(), k); }
    // Where row `index` is in the list widget, mid-row.
    QPoint rowMiddle(int index) const { return list()->mapFrom(palette.get(), palette->rowRect(index).center()); }
    // The rows whose middle the list shows.
    std::vector<int> shownRows() const
    {
        std::vector<int> rows;
        for (int i = 0; i < static_cast<int>(palette->results().size()); ++i)
            if (palette->rowShown(i)) rows.push_back(i);
        return rows;
    }
    // The pid a result acts on.
    int32_t pidOf(int index) const
    {
        const PaletteAction& action = palette->results()[static_cast<size_t>(index)].action;
        if (const auto* p = std::get_if<PaletteAction::Process>(&action.value)) return p->pid;
        if (const auto* s = std::get_if<PaletteAction::Signal>(&action.value)) return s->pid;
        return 0;
    }
    // The pointer comes to rest on row `index` as the user moves it there.
    void pointAt(int index) { QTest::mouseMove(list(), rowMiddle(index)); }
    void wheel(int steps)
    {
        QWidget* viewport = palette->scrollArea()->viewport();
        const QPointF at = viewport->mapFromGlobal(QCursor::pos());
        QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120 * steps), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &event);
    }
};

TEST(CommandPaletteScrolling, ElevenDownsKeepTheLastResultInViewAndReturnQuitsTheOneShown)
{
    ScrollingPalette p("kill worker");
    ASSERT_EQ(p.palette->results().size(), CommandPaletteView::resultLimit);
    ASSERT_LT(p.shownRows().size(), p.palette->results().size()) << "more results than rows";
    EXPECT_TRUE(p.bar()->isVisible()) << "the list scrolls";
    EXPECT_GT(p.bar()->maximum(), 0);
    EXPECT_TRUE(qobject_cast<HalvoraScrollStyle*>(p.bar()->style())) << "with the kit's thin bar";
    for (int i = 0; i < 11; ++i) {
        p.key(Qt::Key_Down);
        ASSERT_EQ(p.palette->highlighted(), i + 1);
        ASSERT_TRUE(p.palette->rowShown(i + 1)) << "after " << i + 1 << " presses the highlighted row is in view";
    }
    test::renderLooks(p.palette.get(), "command-palette-scrolled-to-the-end");
    const int32_t shown = p.pidOf(11);
    p.key(Qt::Key_Return);
    const auto& pending = p.palette->confirmation().pending();
    ASSERT_TRUE(pending) << "Return asks to quit the highlighted row";
    EXPECT_EQ(pending->pid, shown) << "the row on screen, and no other";
    p.palette->confirmation().dialog()->press(0);  // Cancel
}

TEST(CommandPaletteScrolling, ThePointerAndTheKeysMoveOneHighlight)
{
    ScrollingPalette p("cpu>1");
    ASSERT_EQ(p.palette->results().size(), CommandPaletteView::resultLimit);
    // The pointer rests on the third row: it is the one highlighted.
    p.pointAt(2);
    EXPECT_EQ(p.palette->highlighted(), 2);
    // Down moves on from where the pointer put it.
    p.key(Qt::Key_Down);
    EXPECT_EQ(p.palette->highlighted(), 3);
    // The wheel scrolls the list under the resting pointer: the row it now
    // rests on is highlighted, and it shows.
    QCursor::setPos(p.list()->mapToGlobal(p.rowMiddle(3)));
    p.wheel(2);
    ASSERT_GT(p.bar()->value(), 0) << "the wheel scrolled";
    const int under = p.palette->highlighted();
    EXPECT_GT(under, 3) << "another row came under the pointer";
    EXPECT_TRUE(p.palette->rowShown(under));
    const int32_t shown = p.pidOf(under);
    p.key(Qt::Key_Return);
    EXPECT_EQ(p.nav.selection(), shown) << "Return inspects the highlighted row, which shows";
    EXPECT_FALSE(p.nav.showPalette());
}

TEST(CommandPaletteScrolling, AHighlightScrolledAwayIsBroughtBackBeforeReturnActs)
{
    ScrollingPalette p("cpu>1");
    ASSERT_EQ(p.palette->results().size(), CommandPaletteView::resultLimit);
    ASSERT_TRUE(p.palette->rowShown(0));
    const int32_t first = p.pidOf(0);
    // The user drags the bar to the end: the first row, still highlighted, scrolls away.
    p.bar()->setValue(p.bar()->maximum());
    QCoreApplication::processEvents();
    ASSERT_FALSE(p.palette->rowShown(0));
    p.key(Qt::Key_Return);
    EXPECT_TRUE(p.nav.showPalette()) << "nothing acted on a row off screen";
    EXPECT_FALSE(p.nav.selection());
    EXPECT_TRUE(p.palette->rowShown(0)) << "the highlighted row came back into view";
    p.key(Qt::Key_Return);
    EXPECT_EQ(p.nav.selection(), first);
}

// A child of the test, listed by the palette with the given start time.
struct PaletteChild {
    pid_t pid = test::forkChild();
    std::optional<LiveProcessIdentity> identity;
    bool reaped = false;
    PaletteChild()
    {
        if (pid == 0) {
            pause();
            _exit(0);
        }
        for (int i = 0; i < 100 && !identity; ++i) identity = LiveProcessIdentity::read(pid);
    }
    ~PaletteChild()
    {
        if (reaped) return;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    ProcessRow row(std::optional<Date> start) const
    {
        ProcessRow r = mainWindowRow(pid, "child", 1);
        r.sample.startTime = start;
        return r;
    }
};

TEST(CommandPalette, ARowWithoutAStartTimeIsRefusedAndNothingIsSent)
{
    PaletteChild child;
    ASSERT_TRUE(child.identity && child.identity->startTime);
    PaletteRig p({child.row(std::nullopt)});
    int sent = 0;
    p.palette->confirmation().setEnvironmentHook([&](SignalEnvironment& env) {
        env.send = [&](int, const SignalTarget&) -> Expected<void, std::string> {
            ++sent;
            return {};
        };
    });
    p.type("force quit child");
    ASSERT_FALSE(p.palette->results().empty());
    p.key(Qt::Key_Return);
    ASSERT_TRUE(p.palette->confirmation().pending());
    EXPECT_FALSE(p.palette->confirmation().pending()->startTime) << "never read live in place of the row's";
    p.palette->confirmation().confirm();
    EXPECT_EQ(p.palette->confirmation().errorMessage(), "The process has exited.");
    EXPECT_EQ(sent, 0);
}

TEST(CommandPalette, QuitReachesTheRealChildAndAReusedIdentityIsRefused)
{
    PaletteChild child;
    ASSERT_TRUE(child.identity && child.identity->startTime);
    const Date start = *child.identity->startTime;
    {
        PaletteRig wrong({child.row(Date::fromTimeIntervalSince1970(start.timeIntervalSince1970() - 100))});
        wrong.type("kill child");
        wrong.key(Qt::Key_Return);
        wrong.palette->confirmation().confirm();
        EXPECT_EQ(wrong.palette->confirmation().errorMessage(),
                  "The process has exited, and its PID now belongs to another process.");
    }
    PaletteRig right({child.row(start)});
    right.type("kill child");
    right.key(Qt::Key_Return);
    right.palette->confirmation().confirm();
    EXPECT_FALSE(right.palette->confirmation().errorMessage());
    int status = 0;
    ASSERT_EQ(waitpid(child.pid, &status, 0), child.pid);
    child.reaped = true;
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

TEST(MainWindow, ClickOnTheDimmedAreaClosesThePaletteAndAClickInsideDoesNot)
{
    WindowRig w;
    w.show();
    w.nav.setShowPalette(true);
    ASSERT_TRUE(w.window->paletteOverlay());
    CommandPaletteView* palette = w.window->palette();
    QTest::mouseClick(palette, Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_TRUE(w.nav.showPalette());
    QTest::mouseClick(w.window->paletteOverlay(), Qt::LeftButton, {}, QPoint(10, w.window->height() - 10));
    EXPECT_FALSE(w.nav.showPalette());
}

// Once the trends are a minute long, a tick that brings the same readings
// draws nothing but the status bar's time: not the lines, their scroll bar,
// the timeline scrubber, the sidebar or anything under them.
TEST(MainWindow, ATickWithTheSameReadingsRepaintsOnlyTheTime)
{
    WindowRig w;
    w.nav.setSection(ZentrolSection::processes);
    w.show();
    std::vector<ProcessRow> rows;
    for (int32_t i = 0; i < 80; ++i) {
        ProcessRow r = mainWindowRow(100 + i, "worker" + std::to_string(i), 80.0 - i);
        r.sample.startTime = Date::fromTimeIntervalSince1970(1'600'000'000);
        rows.push_back(r);
    }
    for (int tick = 0; tick < ProcessMonitor::historyCapacity + 2; ++tick) {
        w.rig.clock.advance(1);
        w.apply(rows);
        QApplication::processEvents();
    }
    auto* section = qobject_cast<ProcessesSection*>(w.window->sectionView());
    ASSERT_TRUE(section);
    ASSERT_TRUE(section->list().verticalScrollBar()->isVisible());
    ASSERT_TRUE(w.window->findChild<TimelineScrubber*>()->isVisible());

    class PaintCounter : public QObject {
    public:
        std::map<std::string, int> painted;

    protected:
        bool eventFilter(QObject* object, QEvent* event) override
        {
            if (event->type() == QEvent::Paint) ++painted[object->metaObject()->className()];
            return false;
        }
    } counter;
    qApp->installEventFilter(&counter);
    for (int tick = 0; tick < 3; ++tick) {
        w.rig.clock.advance(1);
        w.apply(rows);
        QApplication::processEvents();
    }
    qApp->removeEventFilter(&counter);
    EXPECT_EQ(counter.painted, (std::map<std::string, int>{{"zentrol::StatusBar", 3}}));
}

}  // namespace
}  // namespace zentrol
