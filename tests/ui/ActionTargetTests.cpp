// Every place that acts on a process keeps the process it showed: a menu, a
// sheet or a confirmation is opened on one of two real busy children, a tick
// lets the other overtake it (or the first one ends), and only then is the
// action chosen. What received the signal is read from the children.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QThreadPool>
#include <QTest>
#include <QUrl>

#include <chrono>
#include <csignal>
#include <thread>

#include "Zentrol/DevServices/DevModels.h"
#include "tests/support/FakeDockerEngine.h"
#include "Zentrol/DevServices/PortsView.h"
#include "Zentrol/DevServices/ProjectsView.h"
#include "Zentrol/Hardware/KeepingAwakeViews.h"
#include "Zentrol/Hardware/PowerAssertionStore.h"
#include "Zentrol/Inspector/InspectorActions.h"
#include "Zentrol/Inspector/GroupDetailView.h"
#include "Zentrol/Inspector/InspectorView.h"
#include "Zentrol/Inspector/ProcessDetailView.h"
#include "Zentrol/App/ZentrolRouter.h"
#include "Zentrol/Live/AppWindows.h"
#include "Zentrol/Live/SharedModels.h"
#include "Zentrol/Live/SectionContext.h"
#include "Zentrol/Live/ZentrolNavigation.h"
#include "Zentrol/MainWindow/CommandPaletteView.h"
#include "Zentrol/ProcessList/ProcessColumnStore.h"
#include "Zentrol/ProcessList/ProcessListView.h"
#include "Zentrol/ProcessList/ProcessesSection.h"
#include "Zentrol/Overview/OverviewContext.h"
#include "Zentrol/Overview/OverviewStyle.h"
#include "Zentrol/Overview/UsingTheMostPanel.h"
#include "Zentrol/Views/SignalConfirmation.h"
#include "halvora/HalvoraButton.h"
#include "halvora/HalvoraThemeStore.h"
#include "platform/linux/PlistSettingsStore.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/UiTestSupport.h"
#include "tests/ui/overview/OverviewRig.h"

namespace zentrol::test {
namespace {

constexpr int confirmButton = 1;

// Held by a test that ends a child and then expects "The process has
// exited.": a test choosing pids hands out the freed ones again at once.
struct EndsProcesses {
    TestLock choosing{"chosen-pids"};
};
const std::string exited = "The process has exited.";

// What the user picks, and what the first child (the one the menu was
// opened on) must show afterwards; the second is never touched.
struct Choice {
    const char* name;
    QString item;          // the menu item; "%1" is the name shown
    bool endFirst = false;  // the first ends before the choice
    std::optional<int> signal;    // how the first ended
    std::optional<char> state;    // the first's state letter
    bool refused = false;         // "The process has exited." shows instead
    bool unreaped = false;        // the first ended is left a zombie, not yet reaped
};

// The confirmation names the first child, the one the user acted on.
void expectTheConfirmationNamesTheFirst(const SignalConfirmation& confirmation, const CrossingChildren& children)
{
    EXPECT_TRUE(confirmation.dialog()->title().contains(QString::fromStdString(children.firstName) + "\u201D"))
        << confirmation.dialog()->title().toStdString();
}

// Once the confirmation is answered: what it says, and the first child as the
// choice leaves it; the second is never touched.
void expectOnlyTheFirstGotTheChoice(const Choice& choice, const SignalConfirmation& confirmation,
                                    const CrossingChildren& children, pid_t first)
{
    if (choice.refused) {
        EXPECT_EQ(confirmation.errorMessage(), exited);
    } else {
        EXPECT_EQ(confirmation.errorMessage(), std::nullopt);
        if (choice.signal) {
            EXPECT_EQ(children.first->endingSignal(), choice.signal);
        }
        if (choice.state) {
            EXPECT_TRUE(reachesState(first, *choice.state));
        }
    }
    EXPECT_TRUE(runsOrSleeps(children.secondPID()))
        << "the second child is " << processState(children.secondPID());
}

// A Quit answered: refused once the first had ended, else the first ends by
// SIGTERM; the second is never touched.
void expectTheFirstQuitUnlessItEnded(bool endFirst, const SignalConfirmation& confirmation,
                                     const CrossingChildren& children)
{
    if (endFirst) {
        EXPECT_EQ(confirmation.errorMessage(), exited);
    } else {
        EXPECT_EQ(confirmation.errorMessage(), std::nullopt);
        EXPECT_EQ(children.first->endingSignal(), SIGTERM);
    }
    EXPECT_TRUE(runsOrSleeps(children.secondPID()));
}

QAction* actionTitled(QMenu* menu, const QString& title)
{
    for (QAction* a : menu->actions())
        if (a->text() == title) return a;
    return nullptr;
}

// --- Overview › Using the most CPU ----------------------------------------------------

struct UsingTheMostRig {
    LiveUserRig rig;
    ZentrolNavigation nav;
    OverviewContext context{*rig.monitor, nav, *rig.timeline, rig.settings, {}};
    CrossingChildren children;
    UsingTheMostPanel panel{context, UsageKind::cpu, 5};

    void tick(bool crossed) { tickWith(children.rows(crossed)); }
    void tickWith(std::vector<ProcessRow> rows)
    {
        rig.apply(std::move(rows));
        panel.refresh();
    }
    // Opens the first line's menu as the user does, by its button.
    QMenu* openFirstLinesMenu()
    {
        UsageActionRow* line = panel.lines().at(0);
        HudButton* button = nullptr;
        for (auto* b : line->findChildren<HudButton*>())
            if (b->accessibleName() == "Actions for " + QString::fromStdString(children.firstName)) button = b;
        if (!button) return nullptr;
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, 5));
        return line->findChild<QMenu*>();
    }
};

TEST(ActionTarget, UsingTheMostMenuKeepsTheProcessItOpenedOn)
{
    const EndsProcesses ending;
    const std::vector<Choice> choices{
        {"quit", "Quit %1\u2026", false, SIGTERM},
        {"force quit", "Force Quit %1\u2026", false, SIGKILL},
        {"pause", "Pause\u2026", false, std::nullopt, 'T'},
        {"pause after it ended", "Pause\u2026", true, std::nullopt, std::nullopt, true},
        {"quit after it ended", "Quit %1\u2026", true, std::nullopt, std::nullopt, true},
        {"pause after it ended, not yet reaped", "Pause\u2026", true, std::nullopt, std::nullopt, true, true},
        {"quit after it ended, not yet reaped", "Quit %1\u2026", true, std::nullopt, std::nullopt, true, true},
    };
    for (const Choice& choice : choices) {
        SCOPED_TRACE(choice.name);
        UsingTheMostRig r;
        r.panel.resize(420, 300);
        r.panel.show();
        r.tick(false);
        ASSERT_GE(r.panel.lines().size(), 2u);
        ASSERT_EQ(r.panel.lines()[0]->row().sample.pid, r.children.firstPID());
        QMenu* menu = r.openFirstLinesMenu();
        ASSERT_TRUE(menu);
        const pid_t first = r.children.firstPID();
        if (choice.endFirst) r.children.endFirst(choice.unreaped);
        r.tick(true);  // the menu stays open while the lines swap
        ASSERT_EQ(r.panel.lines()[0]->row().sample.pid, r.children.secondPID());
        const QString title = choice.item.contains("%1") ? choice.item.arg(QString::fromStdString(r.children.firstName))
                                                         : choice.item;
        QAction* action = actionTitled(menu, title);
        ASSERT_TRUE(action) << choice.item.toStdString();
        action->trigger();

        if (choice.item == "Pause\u2026") {
            ConfirmationAlert* box = r.panel.pauseDialog();
            ASSERT_TRUE(box);
            EXPECT_EQ(box->title().toStdString(), "Pause \u201C" + r.children.firstName + "\u201D?");
            EXPECT_TRUE(box->message().contains("PID " + QString::number(first) + "."));
            if (!choice.endFirst) {
                // The lines swapped; the sheet still names the first.
                renderLooks(box, "action-target-usage-pause");
            }
            r.tick(true);
            ASSERT_TRUE(clickAlertButton(box, "Pause Until Resumed"));
        } else {
            ConfirmationAlert* dialog = r.panel.confirmation()->dialog();
            ASSERT_TRUE(dialog);
            EXPECT_TRUE(dialog->title().contains(QString::fromStdString("\u201C" + r.children.firstName + "\u201D")))
                << dialog->title().toStdString();
            EXPECT_TRUE(dialog->message().contains("PID " + QString::number(first)));
            r.tick(true);
            dialog->press(confirmButton);
        }

        expectOnlyTheFirstGotTheChoice(choice, *r.panel.confirmation(), r.children, first);
    }
}

// Both children are paused; Resume from the menu opened on the first, the
// lines swapped under it, lets only the first run again.
TEST(ActionTarget, ResumeFromAMenuResumesOnlyTheProcessItOpenedOn)
{
    UsingTheMostRig r;
    r.panel.resize(420, 300);
    r.panel.show();
    r.tick(false);
    const pid_t first = r.children.firstPID(), second = r.children.secondPID();
    ASSERT_TRUE(r.rig.monitor->setSuspended(true, first));
    ASSERT_TRUE(r.rig.monitor->setSuspended(true, second));
    ASSERT_TRUE(reachesState(first, 'T') && reachesState(second, 'T'));
    r.tick(false);
    QMenu* menu = r.openFirstLinesMenu();
    ASSERT_TRUE(menu);
    r.tick(true);
    ASSERT_EQ(r.panel.lines()[0]->row().sample.pid, second);
    QAction* resume = actionTitled(menu, "Resume");
    ASSERT_TRUE(resume);
    resume->trigger();
    EXPECT_TRUE(reachesState(first, 'R'));
    EXPECT_EQ(processState(second), 'T') << "the second stays paused";
}

// "Show in Processes" from a line's menu shows the process the menu opened
// on, after the lines swapped under it.
TEST(ActionTarget, ShowInProcessesFromAMenuShowsTheProcessItOpenedOn)
{
    UsingTheMostRig r;
    r.panel.resize(420, 300);
    r.panel.show();
    r.tick(false);
    QMenu* menu = r.openFirstLinesMenu();
    ASSERT_TRUE(menu);
    r.tick(true);
    ASSERT_EQ(r.panel.lines()[0]->row().sample.pid, r.children.secondPID());
    QAction* show = actionTitled(menu, "Show in Processes");
    ASSERT_TRUE(show);
    show->trigger();
    EXPECT_EQ(r.nav.section(), ZentrolSection::processes);
    EXPECT_EQ(r.nav.selection(), std::optional<int32_t>(r.children.firstPID()));
    EXPECT_TRUE(runsOrSleeps(r.children.firstPID()));
    EXPECT_TRUE(runsOrSleeps(r.children.secondPID()));
}

// --- Processes › a row's context menu --------------------------------------------------

struct ProcessListRig {
    MonitorRig rig{{}, nullptr, nullptr, static_cast<uint32_t>(::geteuid())};
    TempDir dir;
    PlistSettingsStore settings{dir.file("settings.plist")};
    ZentrolNavigation navigation;
    AppWindows windows;
    SectionContext context{*rig.monitor, navigation, *rig.timeline, settings, windows};
    ProcessColumnStore columns{settings};
    CrossingChildren children;
    std::unique_ptr<ProcessesSection> section;

    ProcessListRig()
    {
        section = std::make_unique<ProcessesSection>(context, nullptr, &columns);
        section->resize(1000, 600);
        section->show();
    }
    ~ProcessListRig() { rig.monitor->resumeAllSuspended(); }
    ProcessListView& list() { return section->list(); }
    void tick(bool crossed) { tickWith(children.rows(crossed)); }
    void tickWith(std::vector<ProcessRow> rows)
    {
        MonitorSnapshot s = rig.snapshot(0.2, std::move(rows));
        s.includesProcesses = true;
        rig.monitor->apply(s);
        rig.clock.advance(2);
        QApplication::processEvents();
    }
    std::optional<int> lineOf(pid_t pid)
    {
        const auto lines = list().visibleLines();
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].node->id() == pid) return static_cast<int>(i);
        return std::nullopt;
    }
    // Right-clicks the process's line, as the user opens its menu.
    QMenu* openMenuOn(pid_t pid)
    {
        const auto line = lineOf(pid);
        if (!line) return nullptr;
        const QPoint at = list().lineRect(*line).center().toPoint();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, list().viewport()->mapToGlobal(at));
        QApplication::sendEvent(list().viewport(), &event);
        return list().findChild<QMenu*>();
    }
};

QAction* findAction(QMenu* menu, const QString& title)
{
    for (QAction* a : menu->actions()) {
        if (a->text() == title) return a;
        if (a->menu())
            if (QAction* inner = findAction(a->menu(), title)) return inner;
    }
    return nullptr;
}

TEST(ActionTarget, ProcessListMenuKeepsTheProcessItOpenedOn)
{
    const EndsProcesses ending;
    const std::vector<Choice> choices{
        {"quit", "Quit\u2026", false, SIGTERM},
        {"force quit", "Force Quit\u2026", false, SIGKILL},
        {"send a signal", "User Defined 1 (USR1)\u2026", false, SIGUSR1},
        {"suspend", "Suspend\u2026", false, std::nullopt, 'T'},
        {"quit after it ended", "Quit\u2026", true, std::nullopt, std::nullopt, true},
        {"quit after it ended, not yet reaped", "Quit\u2026", true, std::nullopt, std::nullopt, true, true},
        {"suspend after it ended, not yet reaped", "Suspend\u2026", true, std::nullopt, std::nullopt, true, true},
    };
    for (const Choice& choice : choices) {
        SCOPED_TRACE(choice.name);
        ProcessListRig r;
        r.tick(false);
        const pid_t first = r.children.firstPID();
        ASSERT_EQ(r.lineOf(first), 0) << "the busier child first";
        QMenu* menu = r.openMenuOn(first);
        ASSERT_TRUE(menu);
        if (choice.endFirst) r.children.endFirst(choice.unreaped);
        r.tick(true);
        ASSERT_EQ(r.lineOf(r.children.secondPID()), 0) << "the lines re-sorted under the menu";
        QAction* action = findAction(menu, choice.item);
        ASSERT_TRUE(action) << choice.item.toStdString();
        action->trigger();
        SignalConfirmation& confirmation = r.list().confirmation();
        ASSERT_TRUE(confirmation.dialog());
        expectTheConfirmationNamesTheFirst(confirmation, r.children);
        if (choice.item == "Quit\u2026" && !choice.endFirst) {
            // The lines swapped; the menu's line stays selected.
            renderLooks(r.section.get(), "action-target-list-swapped");
        }
        r.tick(false);  // and back, under the confirmation
        r.tick(true);
        confirmation.dialog()->press(confirmButton);
        expectOnlyTheFirstGotTheChoice(choice, confirmation, r.children, first);
        if (choice.unreaped && choice.item == "Suspend\u2026") {
            ASSERT_TRUE(confirmation.errorAlert());
            EXPECT_EQ(confirmation.errorAlert()->message().toStdString(), exited);
            // In each appearance of the app, the alert opened in it.
            for (const Look& look : looks) {
                HalvoraThemeStore::shared().setMode(look.dark ? HalvoraAppearanceMode::dark : HalvoraAppearanceMode::light);
                QCoreApplication::processEvents();
                confirmation.showError(confirmation.errorMessage());
                ASSERT_TRUE(confirmation.errorAlert());
                const QImage image = render(confirmation.errorAlert(), look.ratio);
                EXPECT_FALSE(image.isNull());
                saveSnapshot(image, QString("action-target-list-exited-not-yet-reaped-%1.png").arg(look.name));
            }
            HalvoraThemeStore::shared().setMode(HalvoraAppearanceMode::system);
        }
    }
}

// --- The inspector: its buttons and its More › Send Signal menu ------------------------

ProcessDetailLoader::Readers instantReaders()
{
    return {[](const InspectorDetailsRequest&) { return InspectorDetails{}; },
            [](InspectorDetails previous, const InspectorDetailsRequest&) { return previous; },
            [](const InspectorDetailsRequest&) { return InspectorV3Facts{}; },
            [](const InspectorDetailsRequest&) { return std::optional<CPUTimeSplit>(); }};
}

void settleInspectorReads()
{
    for (int i = 0; i < 20; ++i) {
        QThreadPool::globalInstance()->waitForDone(2000);
        QCoreApplication::processEvents();
    }
}

struct InspectorRig {
    MonitorRig rig{{}, nullptr, nullptr, static_cast<uint32_t>(::geteuid())};
    ZentrolNavigation navigation;
    CrossingChildren children;
    std::unique_ptr<InspectorView> view;

    InspectorRig()
    {
        tick(false);
        view = std::make_unique<InspectorView>(*rig.monitor, navigation);
        view->setReaders(instantReaders());
        view->resize(420, 800);
        view->show();
        navigation.setSelection(children.firstPID());
        settleInspectorReads();
    }
    ~InspectorRig()
    {
        rig.monitor->resumeAllSuspended();
        view.reset();
    }
    void tick(bool crossed)
    {
        MonitorSnapshot s = rig.snapshot(0.2, children.rows(crossed));
        s.includesProcesses = true;
        rig.monitor->apply(s);
        rig.clock.advance(2);
        QApplication::processEvents();
    }
};

TEST(ActionTarget, InspectorActionsKeepTheProcessTheyWereAskedFor)
{
    const EndsProcesses ending;
    const std::vector<Choice> choices{
        {"quit button", "quit", false, SIGTERM},
        {"force quit button", "forceQuit", false, SIGKILL},
        {"suspend button", "suspend", false, std::nullopt, 'T'},
        {"send signal menu", "User Defined 1 (USR1)\u2026", false, SIGUSR1},
        {"send signal menu after it ended", "User Defined 1 (USR1)\u2026", true, std::nullopt, std::nullopt, true},
        {"quit button after it ended", "quit", true, std::nullopt, std::nullopt, true},
        {"quit button after it ended, not yet reaped", "quit", true, std::nullopt, std::nullopt, true, true},
        {"suspend button after it ended, not yet reaped", "suspend", true, std::nullopt, std::nullopt, true, true},
    };
    for (const Choice& choice : choices) {
        SCOPED_TRACE(choice.name);
        InspectorRig r;
        const pid_t first = r.children.firstPID();
        ProcessDetailView* detail = r.view->processDetail();
        ASSERT_TRUE(detail);
        ASSERT_EQ(detail->row().sample.pid, first);
        auto* button = detail->findChild<QAbstractButton*>(choice.item);
        if (button) {
            // A button asks at once; the ticks come under its confirmation.
            button->click();
            if (choice.endFirst) r.children.endFirst(choice.unreaped);
            r.tick(true);
        } else {
            auto* more = detail->findChild<InspectorMoreMenu*>();
            ASSERT_TRUE(more);
            more->click();
            QPointer<QMenu> menu = more->window()->findChild<QMenu*>();
            ASSERT_TRUE(menu);
            if (choice.endFirst) r.children.endFirst(choice.unreaped);
            r.tick(true);
            ASSERT_TRUE(menu) << "the menu stays open over the tick";
            QAction* action = findAction(menu, choice.item);
            ASSERT_TRUE(action) << choice.item.toStdString();
            action->trigger();
        }
        detail = r.view->processDetail();
        ASSERT_TRUE(detail) << "the inspector still shows the first";
        SignalConfirmation& confirmation = detail->confirmation();
        ASSERT_TRUE(confirmation.dialog());
        expectTheConfirmationNamesTheFirst(confirmation, r.children);
        r.tick(false);
        r.tick(true);
        confirmation.dialog()->press(confirmButton);
        expectOnlyTheFirstGotTheChoice(choice, confirmation, r.children, first);
    }
}

// --- The command palette's verbs --------------------------------------------------------

struct PaletteRig {
    LiveUserRig rig;
    ZentrolNavigation navigation;
    CrossingChildren children;
    // Started while the palette is open; its name ranks it above the others.
    std::unique_ptr<ChildProcess> newcomer;
    std::unique_ptr<CommandPaletteView> palette;

    // `byLink`: opened by a "zentrol:" link that types the query, as the
    // widget, a notification or another program would.
    PaletteRig(const QString& query, bool byLink = false)
    {
        // Equal matches rank by name: the first child is listed first.
        children.firstName = "b68spinB";
        children.secondName = "b68spinC";
        rig.monitor->setSurface("main", true);
        tick();
        const auto show = [this](const QString& typed) {
            palette = std::make_unique<CommandPaletteView>(*rig.monitor, navigation, [] {}, typed);
            palette->resize(560, 400);
            palette->show();
        };
        if (byLink) {
            SharedModels::clear();
            SharedModels::set({rig.monitor.get(), rig.timeline.get(), &navigation});
            AppWindows windows;
            ZentrolRouter router(windows, rig.clock);
            router.showPalette = [&](const std::string& typed) { show(QString::fromStdString(typed)); };
            QString encoded = QString::fromUtf8(QUrl::toPercentEncoding(query));
            router.open({"zentrol://palette?q=" + encoded.toStdString()});
            QApplication::processEvents();
            SharedModels::clear();
        } else {
            show(query);
        }
        QApplication::processEvents();
    }
    ~PaletteRig()
    {
        palette.reset();
        rig.monitor->resumeAllSuspended();
    }
    void tick()
    {
        auto rows = children.rows(newcomer != nullptr);
        if (newcomer) rows.push_back(rowOf(newcomer->pid(), "b68spinA", 50));
        rig.apply(std::move(rows));
        QApplication::processEvents();
    }
    std::optional<int> resultOf(pid_t pid) const
    {
        const auto& results = palette->results();
        for (size_t i = 0; i < results.size(); ++i) {
            const auto& value = results[i].action.value;
            if (const auto* p = std::get_if<PaletteAction::Process>(&value); p && p->pid == pid) return static_cast<int>(i);
            if (const auto* s = std::get_if<PaletteAction::Signal>(&value); s && s->pid == pid) return static_cast<int>(i);
        }
        return std::nullopt;
    }
};

// The highlight is put on the first child's result; a process that starts
// meanwhile is listed above it (or the first ends), and Return acts on the
// highlighted result the user picked, never on what moved into its place.
TEST(ActionTarget, PaletteVerbsKeepTheProcessTheyListed)
{
    const EndsProcesses ending;
    const std::vector<Choice> choices{
        {"quit", "quit b68spin", false, SIGTERM},
        {"force quit", "force quit b68spin", false, SIGKILL},
        {"suspend", "suspend b68spin", false, std::nullopt, 'T'},
        {"signal", "signal usr1 b68spin", false, SIGUSR1},
        {"quit after it ended", "quit b68spin", true},
    };
    std::vector<std::pair<Choice, bool>> runs;  // each choice typed, then opened by a link
    for (const bool byLink : {false, true})
        for (const Choice& choice : choices) runs.push_back({choice, byLink});
    for (const auto& [choice, byLink] : runs) {
        SCOPED_TRACE(std::string(choice.name) + (byLink ? ", opened by a link" : ""));
        PaletteRig r(choice.item, byLink);
        ASSERT_TRUE(r.palette);
        EXPECT_EQ(r.palette->query(), choice.item);
        const pid_t first = r.children.firstPID();
        ASSERT_EQ(r.resultOf(first), 0);
        ASSERT_EQ(r.resultOf(r.children.secondPID()), 1);
        ASSERT_EQ(r.palette->highlighted(), 0) << "the first child's result is the one highlighted";
        if (choice.endFirst) {
            r.children.endFirst();
        } else {
            r.newcomer = std::make_unique<ChildProcess>(std::vector<std::string>{"sleep", "300"});
        }
        r.tick();
        if (choice.endFirst) {
            ASSERT_EQ(r.resultOf(r.children.secondPID()), 0) << "the second moved into the first's place";
            QTest::keyClick(r.palette->field(), Qt::Key_Return);
            EXPECT_FALSE(r.palette->confirmation().dialog()) << "Return asked about the process that moved up";
            EXPECT_TRUE(runsOrSleeps(r.children.secondPID()));
            QTest::keyClick(r.palette->field(), Qt::Key_Down);
            EXPECT_EQ(r.palette->highlighted(), static_cast<int>(r.palette->results().size()) - 1)
                << "Down moves to the last row, as after a shortened list";
            continue;
        }
        ASSERT_EQ(r.resultOf(first), 1) << "the newcomer is listed above the first";
        QTest::keyClick(r.palette->field(), Qt::Key_Return);
        SignalConfirmation& confirmation = r.palette->confirmation();
        ASSERT_TRUE(confirmation.dialog());
        expectTheConfirmationNamesTheFirst(confirmation, r.children);
        r.tick();
        confirmation.dialog()->press(confirmButton);
        expectOnlyTheFirstGotTheChoice(choice, confirmation, r.children, first);
        EXPECT_TRUE(runsOrSleeps(r.newcomer->pid()))
            << "the newcomer is neither stopped nor ended, but " << processState(r.newcomer->pid());
    }
}

// A result listed before its process ended and was replaced is refused:
// the palette keeps the start time of the row it listed. Ended is ended
// from the moment it exits, reaped or not, before Return or under the
// confirmation.
TEST(ActionTarget, PaletteRefusesAResultWhoseProcessEndedAfterItWasListed)
{
    const EndsProcesses ending;
    for (const bool underTheConfirmation : {false, true}) {
        for (const bool unreaped : {false, true}) {
            for (const char* verb : {"quit", "suspend"}) {
                SCOPED_TRACE(std::string(verb) + (underTheConfirmation ? ", under the confirmation" : ", before Return") +
                             (unreaped ? ", not yet reaped" : ""));
                PaletteRig r(QString(verb) + " b68spin");
                ASSERT_EQ(r.resultOf(r.children.firstPID()), 0);
                // No tick: the palette still lists it.
                if (!underTheConfirmation) r.children.endFirst(unreaped);
                QTest::keyClick(r.palette->field(), Qt::Key_Return);
                SignalConfirmation& confirmation = r.palette->confirmation();
                ASSERT_TRUE(confirmation.dialog());
                expectTheConfirmationNamesTheFirst(confirmation, r.children);
                if (underTheConfirmation) r.children.endFirst(unreaped);
                confirmation.dialog()->press(confirmButton);
                EXPECT_EQ(confirmation.errorMessage(), exited);
                EXPECT_TRUE(runsOrSleeps(r.children.secondPID()));
            }
        }
    }
}

// --- Keeping awake: a holder's Quit button ----------------------------------------------

TEST(ActionTarget, KeepingAwakeQuitKeepsTheProcessItWasPressedFor)
{
    const EndsProcesses ending;
    for (const bool endFirst : {false, true}) {
        SCOPED_TRACE(endFirst ? "after it ended" : "quit");
        MonitorRig rig{{}, nullptr, nullptr, static_cast<uint32_t>(::geteuid())};
        CrossingChildren children;
        // Programs of the user's own, not the system's.
        const auto tick = [&](bool crossed) {
            auto rows = children.rows(crossed);
            for (auto& row : rows) row.sample.path = "/home/dev/bin/" + row.sample.name;
            MonitorSnapshot s = rig.snapshot(0.2, std::move(rows));
            s.includesProcesses = true;
            rig.monitor->apply(s);
            rig.clock.advance(2);
            QApplication::processEvents();
        };
        tick(false);
        const auto holding = [](pid_t pid, const char* reason) {
            PowerAssertion a;
            a.pid = pid;
            a.type = "PreventUserIdleDisplaySleep";
            a.effect = PowerAssertionEffect::preventsDisplaySleep;
            a.reason = reason;
            return a;
        };
        const pid_t first = children.firstPID();
        PowerAssertionStore store([] { return std::vector<PowerAssertion>{}; });
        store.apply({holding(first, "Rendering"), holding(children.secondPID(), "Playing")});
        ZentrolNavigation nav;
        KeepingAwakeList list(store, rig.monitor.get(), &nav, false);
        list.resize(420, list.sizeHint().height());
        list.show();
        std::optional<size_t> line;
        const auto holders = list.holders();
        for (size_t i = 0; i < holders.size(); ++i)
            if (holders[i].name == children.firstName) line = i;
        ASSERT_TRUE(line);
        const auto quit = list.quitButtonRect(*line);
        ASSERT_TRUE(quit) << "the first child's row offers Quit";
        QTest::mouseClick(&list, Qt::LeftButton, {}, quit->center().toPoint());
        ASSERT_TRUE(list.confirmation() && list.confirmation()->dialog());
        SignalConfirmation& confirmation = *list.confirmation();
        expectTheConfirmationNamesTheFirst(confirmation, children);
        // Under the confirmation the rows swap and the first may end.
        if (endFirst) children.endFirst();
        store.apply({holding(children.secondPID(), "Playing"), holding(first, "Rendering")});
        tick(true);
        confirmation.dialog()->press(confirmButton);
        expectTheFirstQuitUnlessItEnded(endFirst, confirmation, children);
    }
}

// --- Ports and Projects: a server's Stop button ----------------------------------------

// What a scan lists for the two children: a port each and their identities
// as read now; `swapped` lists them the other way round.
PortScanResult scanOf(const CrossingChildren& children, bool swapped)
{
    PortScanResult scan;
    std::vector<std::pair<pid_t, std::string>> listed;
    if (children.first) listed.push_back({children.firstPID(), children.firstName});
    listed.push_back({children.secondPID(), children.secondName});
    if (swapped) std::reverse(listed.begin(), listed.end());
    for (const auto& [pid, name] : listed) {
        const uint16_t port = pid == children.firstPID() ? 30101 : 30102;
        // The start time each server was listed with, as the scan takes it from the rows.
        const auto identity = LiveProcessIdentity::read(pid);
        const std::optional<Date> start = identity ? identity->startTime : std::nullopt;
        scan.sockets.push_back({pid, name, port, SocketProtocol::tcp, "127.0.0.1", false});
        scan.devProcesses.push_back(DevProcess{pid, name, DevServerKind::node, std::nullopt, {port}, 0.0, 50000000, start});
        if (identity) scan.identities[pid] = *identity;
    }
    return scan;
}

QAbstractButton* buttonTitled(QWidget* in, const QString& title)
{
    for (auto* b : in->findChildren<QAbstractButton*>())
        if (b->text() == title || b->toolTip() == title) return b;
    return nullptr;
}

TEST(ActionTarget, PortsAndProjectsStopKeepTheServerItWasPressedFor)
{
    const EndsProcesses ending;
    for (const bool projects : {false, true}) {
        for (const bool endFirst : {false, true}) {
            SCOPED_TRACE(std::string(projects ? "projects" : "ports") + (endFirst ? ", after it ended" : ""));
            MonitorRig rig{{}, nullptr, nullptr, static_cast<uint32_t>(::geteuid())};
            CrossingChildren children;
            rig.monitor->apply([&] {
                MonitorSnapshot s = rig.snapshot(0.2, children.rows(false));
                s.includesProcesses = true;
                return s;
            }());
            ZentrolNavigation nav;
            PortScanner scanner;
            DockerMonitor docker([] { return std::optional<DockerSocketCandidate>(); });
            const pid_t first = children.firstPID();
            const auto publish = [&](bool swapped) {
                scanner.beginScan();
                scanner.publish(scanOf(children, swapped));
            };
            const auto projectsOf = [&](bool swapped) {
                std::vector<DevProject> out;
                for (const auto& p : scanOf(children, swapped).devProcesses)
                    out.push_back(DevProject{"/home/dev/" + p.name, p.name, {p}});
                return out;
            };
            publish(false);
            std::unique_ptr<PortsView> ports;
            std::unique_ptr<ProjectsView> projectsView;
            SignalConfirmation* confirmation = nullptr;
            if (projects) {
                projectsView = std::make_unique<ProjectsView>(*rig.monitor, nav, scanner, docker);
                projectsView->resize(900, 500);
                projectsView->show();
                projectsView->setProjects(projectsOf(false));
                QAbstractButton* stop =
                    buttonTitled(projectsView.get(), QString::fromStdString("Stop " + children.firstName + " (asks first)"));
                ASSERT_TRUE(stop);
                stop->click();
                confirmation = &projectsView->stopConfirmation();
            } else {
                ports = std::make_unique<PortsView>(*rig.monitor, nav, scanner, docker);
                ports->resize(820, 420);
                ports->show();
                ASSERT_EQ(ports->rows().size(), 2u);
                PortRowView* row = nullptr;
                for (auto* r : ports->rows())
                    if (r->socket().pid == first) row = r;
                ASSERT_TRUE(row);
                QAbstractButton* stop = buttonTitled(row, "Stop\u2026");
                ASSERT_TRUE(stop);
                stop->click();
                confirmation = &ports->stopConfirmation();
            }
            ASSERT_TRUE(confirmation->dialog());
            expectTheConfirmationNamesTheFirst(*confirmation, children);
            // Under the confirmation a scan lists them the other way round.
            if (endFirst) children.endFirst();
            publish(true);
            if (projectsView) projectsView->setProjects(projectsOf(true));
            QApplication::processEvents();
            confirmation->dialog()->press(confirmButton);
            expectTheFirstQuitUnlessItEnded(endFirst, *confirmation, children);
        }
    }
}

// --- An app group: its members as shown ------------------------------------------------

// An app of two processes, "B68" and its helper; a third process of the app
// starts under the open menu and joins the group. Quitting the group ends
// the two the menu was opened on and leaves the newcomer alone.
struct AppGroupRig {
    static constexpr const char* bundle = "/Applications/B68.app";
    ChildProcess app{{"sleep", "300"}};
    ChildProcess helper{{"sleep", "300"}};
    ChildProcess newcomer{{"sleep", "300"}};

    ProcessRow member(const ChildProcess& child, const std::string& name, double cpu, std::optional<pid_t> parent) const
    {
        ProcessRow row = rowOf(child.pid(), name, cpu);
        // Only the app's own executable lies in Contents/MacOS: the group is
        // named after the lowest pid there, and pids wrap on a busy machine.
        row.sample.path = std::string(bundle) + (parent ? "/Contents/Helpers/" : "/Contents/MacOS/") + name;
        if (parent) row.sample.ppid = *parent;
        return row;
    }
    // The rows of a tick; with the newcomer once it has joined.
    std::vector<ProcessRow> rows(bool joined) const
    {
        std::vector<ProcessRow> out{member(app, "B68", 60, std::nullopt), member(helper, "B68 Helper", 30, app.pid())};
        if (joined) out.push_back(member(newcomer, "B68 Helper (GPU)", 80, app.pid()));
        return out;
    }
    void check()
    {
        EXPECT_EQ(app.endingSignal(), SIGTERM);
        EXPECT_EQ(helper.endingSignal(), SIGTERM);
        EXPECT_TRUE(runsOrSleeps(newcomer.pid())) << "the newcomer is " << processState(newcomer.pid());
    }
};

TEST(ActionTarget, AnAppGroupsQuitEndsTheMembersItShowed)
{
    {
        SCOPED_TRACE("process list");
        ProcessListRig r;
        r.section->setViewMode(ProcessViewMode::apps);
        AppGroupRig group;
        const auto tick = [&](bool joined) {
            MonitorSnapshot s = r.rig.snapshot(0.2, group.rows(joined));
            s.includesProcesses = true;
            r.rig.monitor->apply(s);
            r.rig.clock.advance(2);
            QApplication::processEvents();
        };
        tick(false);
        ASSERT_EQ(r.rig.monitor->grouping().groups.size(), 1u);
        const int32_t groupID = r.rig.monitor->grouping().groups.front().id;
        ASSERT_EQ(r.rig.monitor->grouping().groups.front().members.size(), 2u);
        QMenu* menu = r.openMenuOn(groupID);
        ASSERT_TRUE(menu);
        tick(true);
        ASSERT_EQ(r.rig.monitor->grouping().groups.front().members.size(), 3u) << "the newcomer joined";
        QAction* quit = findAction(menu, "Quit B68\u2026");
        ASSERT_TRUE(quit);
        quit->trigger();
        SignalConfirmation& confirmation = r.list().confirmation();
        ASSERT_TRUE(confirmation.dialog());
        EXPECT_EQ(confirmation.dialog()->title().toStdString(), "Quit \u201CB68\u201D?");
        confirmation.dialog()->press(confirmButton);
        EXPECT_EQ(confirmation.errorMessage(), std::nullopt);
        group.check();
    }
    {
        SCOPED_TRACE("the app's inspector");
        MonitorRig rig{{}, nullptr, nullptr, static_cast<uint32_t>(::geteuid())};
        AppGroupRig group;
        const auto tick = [&](bool joined) {
            MonitorSnapshot s = rig.snapshot(0.2, group.rows(joined));
            s.includesProcesses = true;
            rig.monitor->apply(s);
            rig.clock.advance(2);
            QApplication::processEvents();
        };
        tick(false);
        ASSERT_EQ(rig.monitor->grouping().groups.size(), 1u);
        ZentrolNavigation navigation;
        InspectorView view(*rig.monitor, navigation);
        view.setReaders(instantReaders());
        view.resize(420, 800);
        view.show();
        navigation.setSelection(rig.monitor->grouping().groups.front().id);
        settleInspectorReads();
        ASSERT_EQ(view.content(), InspectorView::Content::group);
        auto* quit = view.groupDetail()->findChild<QAbstractButton*>("quit");
        ASSERT_TRUE(quit);
        quit->click();
        SignalConfirmation& confirmation = view.groupDetail()->confirmation();
        ASSERT_TRUE(confirmation.dialog());
        EXPECT_EQ(confirmation.dialog()->title().toStdString(), "Quit \u201CB68\u201D?");
        tick(true);  // the newcomer joins under the confirmation
        ASSERT_EQ(rig.monitor->grouping().groups.front().members.size(), 3u);
        ASSERT_TRUE(view.groupDetail());
        ASSERT_TRUE(view.groupDetail()->confirmation().dialog());
        view.groupDetail()->confirmation().dialog()->press(confirmButton);
        EXPECT_EQ(view.groupDetail()->confirmation().errorMessage(), std::nullopt);
        group.check();
    }
    {
        SCOPED_TRACE("using the most CPU");
        UsingTheMostRig r;
        AppGroupRig group;
        const auto tick = [&](bool joined) {
            r.rig.apply(group.rows(joined));
            r.panel.refresh();
        };
        r.panel.resize(420, 300);
        r.panel.show();
        tick(false);
        ASSERT_FALSE(r.panel.lines().empty());
        UsageActionRow* line = r.panel.lines().front();
        ASSERT_EQ(line->row().sample.name, "B68");
        HudButton* button = nullptr;
        for (auto* b : line->findChildren<HudButton*>())
            if (b->accessibleName() == "Actions for B68") button = b;
        ASSERT_TRUE(button);
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, 5));
        QMenu* menu = line->findChild<QMenu*>();
        ASSERT_TRUE(menu);
        tick(true);
        QAction* quit = actionTitled(menu, "Quit B68\u2026");
        ASSERT_TRUE(quit);
        ASSERT_TRUE(quit->isEnabled());
        quit->trigger();
        ConfirmationAlert* dialog = r.panel.confirmation()->dialog();
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->title().toStdString(), "Quit \u201CB68\u201D?");
        dialog->press(confirmButton);
        EXPECT_EQ(r.panel.confirmation()->errorMessage(), std::nullopt);
        group.check();
    }
}

// --- A pid taken by another process under the open menu -------------------------------

// The first child ends under the open menu and a new process takes its pid
// (the kernel hands out the pid the test chooses); the tick lists the
// newcomer at that pid. The choice is refused with the identity check's
// sentence and the newcomer gets nothing.
TEST(ActionTarget, APidTakenByAnotherProcessUnderTheMenuIsRefused)
{
    if (::geteuid() != 0) GTEST_SKIP() << "choosing a pid takes root";
    const TestLock choosing("chosen-pids");
    const std::string reused = "The process has exited, and its PID now belongs to another process.";
    const struct {
        const char* name;
        bool processList;
        QString item;
    } cases[] = {
        {"using the most: pause", false, "Pause\u2026"},
        {"using the most: quit", false, "Quit b68spin\u2026"},
        {"process list: quit", true, "Quit\u2026"},
        {"process list: send a signal", true, "User Defined 1 (USR1)\u2026"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<UsingTheMostRig> usage;
        std::unique_ptr<ProcessListRig> list;
        CrossingChildren* children = nullptr;
        QMenu* menu = nullptr;
        if (c.processList) {
            list = std::make_unique<ProcessListRig>();
            children = &list->children;
            list->tick(false);
            menu = list->openMenuOn(children->firstPID());
        } else {
            usage = std::make_unique<UsingTheMostRig>();
            children = &usage->children;
            usage->panel.resize(420, 300);
            usage->panel.show();
            usage->tick(false);
            menu = usage->openFirstLinesMenu();
        }
        ASSERT_TRUE(menu);
        const pid_t pid = children->firstPID();
        children->endFirst();
        // Start times count clock ticks: the newcomer must start in a later one.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        ProcessUnderPid newcomer(pid);
        if (newcomer.pid() != pid) GTEST_SKIP() << "the pid was taken by another process of the machine";
        ASSERT_TRUE(reachesState(pid, 'S'));
        std::vector<ProcessRow> rows = children->rows(true);
        rows.push_back(rowOf(pid, "tail", 50));
        if (list) list->tickWith(rows);
        else usage->tickWith(rows);

        QAction* action = findAction(menu, c.item);
        ASSERT_TRUE(action) << c.item.toStdString();
        action->trigger();
        SignalConfirmation* confirmation = list ? &list->list().confirmation() : usage->panel.confirmation();
        if (c.item == "Pause\u2026") {
            ConfirmationAlert* box = usage->panel.pauseDialog();
            ASSERT_TRUE(box);
            EXPECT_EQ(box->title().toStdString(), "Pause \u201Cb68spin\u201D?");
            ASSERT_TRUE(clickAlertButton(box, "Pause Until Resumed"));
        } else {
            ASSERT_TRUE(confirmation->dialog());
            EXPECT_TRUE(confirmation->dialog()->title().contains("b68spin\u201D")) << confirmation->dialog()->title().toStdString();
            confirmation->dialog()->press(confirmButton);
        }
        EXPECT_EQ(confirmation->errorMessage(), reused);
        EXPECT_TRUE(runsOrSleeps(pid)) << "the newcomer is neither stopped nor ended, but " << processState(pid);
        EXPECT_TRUE(runsOrSleeps(children->secondPID()));
    }
}

// --- Docker: a container row's menu ----------------------------------------------------

TEST(ActionTarget, ADockerRowsMenuKeepsTheContainerItOpenedOn)
{
    TempDir dir;
    FakeDockerEngine engine(dir.file("d.sock"));
    const std::string web(64, 'a'), db(64, 'b');
    const auto container = [](const std::string& id, const char* service) {
        return R"({"Id":")" + id + R"(","Names":["/demo-)" + service + R"(-1"],"Image":"busybox","State":"running",)"
               R"("Status":"Up 2 minutes","Ports":[],"Labels":{"com.docker.compose.project":"demo",)"
               R"("com.docker.compose.service":")" + service + R"("}})";
    };
    engine.on("GET", "/containers/json?all=1",
              {{FakeDockerEngine::response(200, "[" + container(web, "web") + "," + container(db, "db") + "]")}});
    engine.on("POST", "/containers/" + web + "/stop?t=10", {{FakeDockerEngine::response(204, "")}});
    engine.on("POST", "/containers/" + db + "/stop?t=10", {{FakeDockerEngine::response(204, "")}});
    const DockerSocketCandidate candidate{engine.socketPath(), "Docker Engine", std::nullopt};
    DockerMonitor monitor([candidate] { return std::optional(candidate); });
    DockerContainersSection section(monitor);
    section.resize(640, 300);
    section.show();
    const auto poll = [&] {
        bool polled = false;
        monitor.refresh(true, [&] { polled = true; });
        for (int i = 0; i < 2000 && !polled; ++i) {
            QApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return polled;
    };
    ASSERT_TRUE(poll());
    DockerContainerRow* row = nullptr;
    for (auto* r : section.rows())
        if (r->container().id == web) row = r;
    ASSERT_TRUE(row);
    QAbstractButton* button = row->findChild<QAbstractButton*>();
    ASSERT_TRUE(button);
    button->click();
    QMenu* menu = row->findChild<QMenu*>();
    ASSERT_TRUE(menu);
    // Under the open menu a poll lists them the other way round.
    engine.on("GET", "/containers/json?all=1",
              {{FakeDockerEngine::response(200, "[" + container(db, "db") + "," + container(web, "web") + "]")}});
    ASSERT_TRUE(poll());
    QAction* stop = actionTitled(menu, "Stop\u2026");
    ASSERT_TRUE(stop);
    stop->trigger();
    ConfirmationAlert* alert = section.confirmation();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title().toStdString(), "Stop web?");
    // The kit's alert: Stop in red words on the quiet fill, beside Cancel.
    HalvoraButton* stopButton = alertButton(alert, "Stop");
    HalvoraButton* cancel = alertButton(alert, "Cancel");
    ASSERT_TRUE(stopButton && cancel);
    EXPECT_EQ(stopButton->kind(), HalvoraButton::Kind::destructive);
    EXPECT_EQ(cancel->kind(), HalvoraButton::Kind::quiet);
    EXPECT_EQ(stopButton->look().fill, cancel->look().fill);
    EXPECT_GT(stopButton->look().text.red(), 180);
    EXPECT_LT(stopButton->look().text.green(), 90);
    renderLooks(alert, "docker-stop-alert");
    // Stop is the one action the user chose: Return takes it.
    ASSERT_TRUE(alert->focusWidget());
    QTest::keyClick(alert->focusWidget(), Qt::Key_Return);
    bool sent = false;
    for (int i = 0; i < 2000 && !sent; ++i) {
        for (const auto& request : engine.requests()) sent |= request.starts_with("POST /containers/" + web + "/stop");
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(sent);
    for (const auto& request : engine.requests())
        EXPECT_FALSE(request.starts_with("POST /containers/" + db)) << request;
}

}  // namespace
}  // namespace zentrol::test
