// The alerts and Optimize inside the main window, driven as a person would:
// the Timeline badge counts unseen alerts until the Timeline shows them, the
// Timeline section lists them in its Noticed panel, "Alert When…" on a real
// process opens the limit sheet for its app, and the toolbar's Optimize
// opens the flow over the window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QScrollBar>
#include <QStandardPaths>
#include <QPointer>
#include <QTest>

#include <cmath>

#include "Zentrol/Alerts/AlertLogStore.h"
#include "Zentrol/Alerts/AlertSettingsViews.h"
#include "Zentrol/Alerts/AlertsUI.h"
#include "Zentrol/Alerts/NoticedPanel.h"
#include "Zentrol/Alerts/OptimizeFlowView.h"
#include "Zentrol/Alerts/OptimizeService.h"
#include "Zentrol/Live/AppWindows.h"
#include "Zentrol/MainWindow/MainToolbar.h"
#include "Zentrol/Overview/OverviewStyle.h"
#include "Zentrol/Overview/UsingTheMostPanel.h"
#include "Zentrol/MainWindow/MainWindow.h"
#include "Zentrol/MainWindow/ZentrolSidebar.h"
#include "Zentrol/ProcessList/ProcessListView.h"
#include "Zentrol/ProcessList/ProcessesSection.h"
#include "Zentrol/Overview/AppsBehindList.h"
#include "Zentrol/Overview/BarRow.h"
#include "Zentrol/Overview/OverviewPanels.h"
#include "Zentrol/Timeline/RangeInsightsPanel.h"
#include "Zentrol/Timeline/TimelineScrubber.h"
#include "Zentrol/Timeline/TimelineSectionView.h"
#include "core/system/ZentrolFormat.h"
#include "Zentrol/Views/SignalConfirmation.h"
#include "halvora/HalvoraButton.h"
#include "halvora/HalvoraLabel.h"
#include "halvora/SoftSegmented.h"
#include "platform/linux/PlistSettingsStore.h"
#include "platform/linux/ProcessStartTime.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/MonitorFakes.h"
#include "tests/ui/PrivateBus.h"
#include "tests/ui/UiTestSupport.h"
#include "tests/ui/overview/OverviewRig.h"

namespace zentrol {
namespace {

// A main window on the monitor of fakes with a real alert log file and the
// one Optimize model, as the app builds it.
struct AlertsWindowRig {
    test::MonitorRig rig;
    test::TempDir dir;
    PlistSettingsStore settings{dir.file("settings.plist")};
    AlertLogStore log{settings, dir.file("alerts.jsonl"), rig.clock};
    test::FakeSleeper resumes;  // the automatic resumes' waits, fired by hand
    OptimizeService optimize{*rig.monitor, &resumes};
    AppWindows windows;
    ZentrolNavigation nav;
    std::unique_ptr<MainWindow> window;

    // `currentUID`: the user the monitor runs as (a real child is the test's own).
    explicit AlertsWindowRig(uint32_t currentUID = 1000) : rig({}, nullptr, nullptr, currentUID)
    {
        while (!log.isLoaded()) QApplication::processEvents();
        SectionContext context{*rig.monitor, nav, *rig.timeline, settings, windows, &log, &optimize};
        window = std::make_unique<MainWindow>(context);
        test::activate(window.get());
        QApplication::processEvents();
    }

    // Opens the Processes section and right-clicks the process's row: the
    // menu that opens, or none when the row or the menu is missing.
    QMenu* openRowMenu(int32_t pid, ProcessListView*& list)
    {
        nav.setSection(ZentrolSection::processes);
        QApplication::processEvents();
        auto* section = qobject_cast<ProcessesSection*>(window->sectionView());
        if (!section) return nullptr;
        list = &section->list();
        for (size_t i = 0; i < list->visibleLines().size(); ++i) {
            if (list->visibleLines()[i].node->id() != pid) continue;
            const QPoint at = list->lineRect(static_cast<int>(i)).center().toPoint();
            QContextMenuEvent click(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
            QApplication::sendEvent(list->viewport(), &click);
            return qobject_cast<QMenu*>(QApplication::activePopupWidget());
        }
        return nullptr;
    }

    void fire(AlertKind kind, const std::string& app, double value, double secondsAgo)
    {
        AlertFiring f;
        f.kind = kind;
        f.pid = 4100;
        f.name = app;
        f.app = app;
        f.value = value;
        f.sustainedSeconds = 240;
        log.append(f, rig.clock.now().addingTimeInterval(-secondsAgo));
    }
    QString timelineBadge() const { return window->sidebar()->row(ZentrolSection::timeline)->badge(); }
    TimelineSectionView* timelineSection() const { return qobject_cast<TimelineSectionView*>(window->sectionView()); }
};

TEST(MainWindowAlerts, TimelineBadgeCountsUnseenAlertsUntilTheTimelineShowsThem)
{
    AlertsWindowRig w;
    EXPECT_EQ(w.timelineBadge(), "") << "no badge at 0";
    w.fire(AlertKind::cpu, "firefox-esr", 142, 600);
    EXPECT_EQ(w.timelineBadge(), "1");
    w.fire(AlertKind::memoryGrowth, "code", 820'000'000, 120);
    EXPECT_EQ(w.timelineBadge(), "2") << "follows each append at once";

    // Marked seen elsewhere (another window's panel): the badge goes.
    w.log.markSeen();
    EXPECT_EQ(w.timelineBadge(), "");
    w.fire(AlertKind::cpu, "firefox-esr", 171, 60);
    w.fire(AlertKind::thermal, "macOS", 2, 30);
    EXPECT_EQ(w.timelineBadge(), "2");

    // The user clicks Timeline: its Noticed panel shows the log and marks it seen.
    SidebarSectionRow* timeline = w.window->sidebar()->row(ZentrolSection::timeline);
    QTest::mouseClick(timeline, Qt::LeftButton, {}, timeline->rect().center());
    ASSERT_EQ(w.nav.section(), ZentrolSection::timeline);
    EXPECT_EQ(w.log.unseenCount(), 0);
    EXPECT_EQ(w.timelineBadge(), "");
    // While it is on screen a new alert is seen as it arrives.
    w.fire(AlertKind::cpu, "Slack", 120, 5);
    EXPECT_EQ(w.timelineBadge(), "");
    // Elsewhere in the window the count builds up again; the marker survives restarts.
    w.nav.setSection(ZentrolSection::overview);
    w.fire(AlertKind::cpu, "Slack", 130, 1);
    EXPECT_EQ(w.timelineBadge(), "1");
    EXPECT_GT(w.settings.doubleValue(AlertLogStore::seenUntilKey), 0);
}

TEST(MainWindowAlerts, TimelineSectionListsTheLogInItsNoticedPanelUnderTheRangeInsights)
{
    AlertsWindowRig w;
    w.fire(AlertKind::cpu, "firefox-esr", 142, 3000);
    w.fire(AlertKind::memoryGrowth, "code", 820'000'000, 900);
    w.nav.setSection(ZentrolSection::timeline);
    QApplication::processEvents();
    TimelineSectionView* section = w.timelineSection();
    ASSERT_TRUE(section);
    NoticedPanel* panel = section->noticed();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->isVisible());
    std::vector<std::string> apps;
    for (NoticedRow* row : panel->findChildren<NoticedRow*>()) apps.push_back(row->group().app);
    EXPECT_EQ(apps, (std::vector<std::string>{"code", "firefox-esr"})) << "newest first";

    auto* insights = section->widget()->findChild<RangeInsightsPanel*>();
    ASSERT_TRUE(insights);
    EXPECT_GT(panel->y(), insights->y() + insights->height() - 1);
    EXPECT_EQ(panel->width(), insights->width()) << "the column's full width";

    // A third alert shows up in the open panel.
    w.fire(AlertKind::cpu, "Slack", 120, 10);
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(panel->findChildren<NoticedRow*>().size(), 3u);
}

TEST(MainWindowAlerts, AlertWhenOnARealProcessOfAnAppOpensTheSheetForThatApp)
{
    // A real process running from inside an application's bundle folder.
    test::TempDir dir;
    const QString macOS = QString::fromStdString(dir.file("Code.app/Contents/MacOS"));
    ASSERT_TRUE(QDir().mkpath(macOS));
    const QString program = macOS + "/code-helper";
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), program));
    QFile(program).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    test::ChildProcess child({program.toStdString(), "300"});
    ASSERT_TRUE(child.started());

    AlertsWindowRig w(::getuid());
    ProcessRow row;
    row.sample.pid = child.pid();
    row.sample.ppid = ::getpid();
    row.sample.name = "code-helper";
    row.sample.path = program.toStdString();
    row.sample.uid = ::getuid();
    row.sample.residentBytes = 96ull << 20;
    row.sample.startTime = *ProcessStartTime::shared().of(child.pid());
    ProcessRow other = test::userAppRow(4100, "bash", 0.5, 8ull << 20);
    MonitorSnapshot s = w.rig.snapshot(0.2, {row, other});
    s.includesProcesses = true;
    w.rig.monitor->apply(s);
    ASSERT_EQ(w.rig.monitor->insights().appNames().count(child.pid()), 1u);
    const std::string app = w.rig.monitor->insights().appNames().at(child.pid());

    // Right-click the row and choose "Alert When…".
    ProcessListView* shown = nullptr;
    QMenu* menu = w.openRowMenu(child.pid(), shown);
    ASSERT_TRUE(menu);
    ProcessListView& list = *shown;
    QAction* alertWhen = nullptr;
    QStringList titles;
    for (QAction* a : menu->actions()) {
        titles << a->text();
        if (a->text() == "Alert When…") alertWhen = a;
    }
    ASSERT_TRUE(alertWhen) << titles.join(", ").toStdString();
    EXPECT_EQ(titles.indexOf("Alert When…"), titles.indexOf("Copy PID") + 1);
    EXPECT_TRUE(titles.contains("Never Alert About code-helper")) << "the never-alert item names the process itself";
    menu->close();
    alertWhen->trigger();

    ASSERT_TRUE(list.alertWhen());
    EXPECT_EQ(*list.alertWhen(), (AlertWhenTarget{app, AppAlertRule::Metric::memory}));
    AlertWhenSheet* sheet = list.alertWhenSheet();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->metric(), AppAlertRule::Metric::memory);
    QStringList texts;
    for (auto* label : sheet->findChildren<HalvoraLabel*>()) texts << label->text();
    EXPECT_TRUE(texts.contains(QString::fromStdString("Alert when " + app + "…"))) << texts.join(" | ").toStdString();

    // Save stores the limit for the app; closing clears the target.
    sheet->save();
    QApplication::processEvents();
    EXPECT_FALSE(list.alertWhen());
    EXPECT_FALSE(list.alertWhenSheet());
    const auto rules = w.rig.monitor->alertRules().appRulesFor(app);
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_EQ(rules.front().metric, AppAlertRule::Metric::memory);

    // A process outside any app: its own name; Escape closes without storing.
    list.showAlertWhen("bash");
    ASSERT_TRUE(list.alertWhenSheet());
    QTest::keyClick(list.alertWhenSheet(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(list.alertWhen());
    EXPECT_TRUE(w.rig.monitor->alertRules().appRulesFor("bash").empty());
}

// The sheet's pickers while the monitor keeps ticking: a picker's menu stays
// open through ten seconds of ticks (which refresh the sheet's "Now" row)
// and the value picked in it is the one saved. Each picker is opened as a
// person would, from Processes → right-click → Alert When….
TEST(MainWindowAlerts, AlertWhenPickersKeepTheirMenusWhileTicksArrive)
{
    AlertsWindowRig w;
    ProcessRow shell = test::userAppRow(4100, "bash", 30, 64ull << 20);
    auto tick = [&] {
        w.rig.clock.advance(1);
        shell.cpuPercent = shell.cpuPercent.value_or(0) + 1;
        MonitorSnapshot s = w.rig.snapshot(0.2, {shell});
        s.includesProcesses = true;
        w.rig.monitor->apply(s);
    };
    tick();
    ProcessListView* shown = nullptr;
    QMenu* menu = w.openRowMenu(shell.sample.pid, shown);
    ASSERT_TRUE(menu);
    ProcessListView& list = *shown;
    QAction* alertWhen = nullptr;
    for (QAction* a : menu->actions())
        if (a->text() == "Alert When…") alertWhen = a;
    ASSERT_TRUE(alertWhen);
    menu->close();
    alertWhen->trigger();
    QPointer<AlertWhenSheet> sheet = list.alertWhenSheet();
    ASSERT_TRUE(sheet);
    test::activate(sheet);

    const QString halfHour = QString::fromStdString(ZentrolFormat::duration(1800));
    const QString eightGB = QString::fromStdString(ZentrolFormat::bytes(8'589'934'592ull));
    auto picker = [&](const QString& title) -> ChoiceButton* {
        // A rebuilt sheet's new widgets are shown by calls the layout queues.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (auto* button : sheet->findChildren<ChoiceButton*>())
            if (button->isVisible() && button->titles().contains(title)) return button;
        return nullptr;
    };
    // Clicks the picker; ten seconds of ticks arrive while its menu is up
    // (each one handled with all the work it posts, deferred deletions
    // included), then the item is clicked.
    auto pickWhileTicking = [&](ChoiceButton* button, const QString& item) {
        SCOPED_TRACE(item.toStdString());
        QPointer<ChoiceButton> picker(button);
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        QPointer<QMenu> open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_TRUE(open) << "the menu opens without holding up the event loop";
        for (int second = 0; second < 10; ++second) {
            tick();
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        ASSERT_TRUE(picker) << "the ticks left the picker in place";
        ASSERT_TRUE(open && open->isVisible()) << "and its menu open";
        QAction* action = nullptr;
        for (QAction* a : open->actions())
            if (a->text() == item) action = a;
        ASSERT_TRUE(action);
        QTest::mouseClick(open, Qt::LeftButton, {}, open->actionGeometry(action).center());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(open) << "picked, the menu goes";
        EXPECT_EQ(picker->titles().value(picker->current()), item);
    };

    ASSERT_EQ(sheet->metric(), AppAlertRule::Metric::memory);
    ChoiceButton* memory = picker(eightGB);
    ASSERT_TRUE(memory);
    pickWhileTicking(memory, eightGB);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->memory(), 8'589'934'592.0);
    ChoiceButton* duration = picker(halfHour);
    ASSERT_TRUE(duration);
    pickWhileTicking(duration, halfHour);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->duration(), 1800);

    // CPU, chosen on the segmented control, has its own duration picker.
    auto* when = sheet->findChild<SoftSegmented*>();
    ASSERT_TRUE(when);
    when->choose(QStringLiteral("cpu"));
    for (int i = 0; i < 200 && sheet->metric() != AppAlertRule::Metric::cpu; ++i) QTest::qWait(5);
    ASSERT_EQ(sheet->metric(), AppAlertRule::Metric::cpu);
    const QString tenMinutes = QString::fromStdString(ZentrolFormat::duration(600));
    ChoiceButton* cpuDuration = picker(tenMinutes);
    ASSERT_TRUE(cpuDuration);
    pickWhileTicking(cpuDuration, tenMinutes);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->duration(), 600);

    sheet->save();
    QApplication::processEvents();
    const auto rules = w.rig.monitor->alertRules().appRulesFor("bash");
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_EQ(rules.front().metric, AppAlertRule::Metric::cpu);
    EXPECT_EQ(rules.front().durationSeconds, 600);
}

// "Remove Alert" is the destructive button, shown while the metric has a
// stored rule; a rule removed elsewhere hides it in the open sheet.
TEST(MainWindowAlerts, RemoveAlertIsDestructiveAndFollowsTheStoredRules)
{
    AlertsWindowRig w;
    AlertRuleSet rules = w.rig.monitor->alertRules();
    rules.setAppRule({"bash", AppAlertRule::Metric::cpu, 150, 600, true});
    w.rig.monitor->setAlertRules(rules);
    AlertWhenSheet sheet({"bash", AppAlertRule::Metric::cpu}, *w.rig.monitor, nullptr);
    sheet.show();
    QApplication::processEvents();
    ASSERT_TRUE(sheet.removeButton());
    EXPECT_EQ(sheet.removeButton()->kind(), HalvoraButton::Kind::destructive);
    EXPECT_TRUE(sheet.removeButton()->isVisible());
    EXPECT_EQ(sheet.cpu(), 150);
    rules.removeAppRule(AppAlertRule{"bash", AppAlertRule::Metric::cpu, 0, 0, true}.id());
    w.rig.monitor->setAlertRules(rules);
    EXPECT_FALSE(sheet.removeButton()->isVisible());
}

// The CPU tile's "Using the most CPU" pauses through the one Optimize model:
// a later choice for a process replaces an earlier one. The automatic
// resume's wait runs on a clock the test moves.
// Opens the actions menu of the panel's line for `pid` and clicks `item`.
void chooseOnLine(UsingTheMostPanel& panel, int32_t pid, const QString& item)
{
    SCOPED_TRACE(item.toStdString());
    UsageActionRow* line = nullptr;
    for (UsageActionRow* l : panel.lines())
        if (l->isVisible() && l->row().sample.pid == pid) line = l;
    ASSERT_TRUE(line);
    auto* button = line->findChild<HudButton*>();
    ASSERT_TRUE(button);
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_TRUE(menu);
    QAction* action = nullptr;
    for (QAction* a : menu->actions())
        if (a->text() == item) action = a;
    ASSERT_TRUE(action);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
}

TEST(MainWindowAlerts, APauseUntilResumedOutlastsAnEarlierTenMinutePause)
{
    test::ChildProcess child({"/bin/sleep", "300"});
    ASSERT_TRUE(child.started());
    AlertsWindowRig w(::geteuid());
    const ProcessRow row = test::rowOf(child.pid(), "sleeper", 40);
    auto tick = [&] {
        MonitorSnapshot s = w.rig.snapshot(0.4, {row});
        s.includesProcesses = true;
        w.rig.monitor->apply(s);
    };
    tick();
    w.nav.setSection(ZentrolSection::overview);
    w.nav.setFocusedTile(TileKind::cpu);
    QApplication::processEvents();
    auto* panel = w.window->findChild<UsingTheMostPanel*>();
    ASSERT_TRUE(panel);
    auto choose = [&](const QString& item) { chooseOnLine(*panel, child.pid(), item); };
    auto pause = [&](const char* button) {
        SCOPED_TRACE(button);
        choose(QStringLiteral("Pause…"));
        ASSERT_TRUE(test::clickAlertButton(panel->pauseDialog(), button));
        QApplication::processEvents();
    };
    // Moves the clock past every planned resume, firing their waits.
    auto pastTheResumes = [&] {
        while (w.resumes.fire(&w.rig.clock)) {}
        w.rig.clock.advance(700);
        tick();
    };

    pause("Pause for 10 Minutes");
    ASSERT_TRUE(test::reachesState(child.pid(), 'T'));
    ASSERT_EQ(w.optimize.autoResume().count(child.pid()), 1u);
    EXPECT_EQ(w.optimize.autoResume().at(child.pid()), w.rig.clock.now().addingTimeInterval(600));
    ASSERT_EQ(w.resumes.pendingSeconds(), 600);

    choose(QStringLiteral("Resume"));
    ASSERT_TRUE(test::reachesState(child.pid(), 'S'));
    EXPECT_TRUE(w.optimize.autoResume().empty());
    EXPECT_TRUE(w.resumes.waits.empty()) << "resuming withdraws the planned resume";

    pause("Pause Until Resumed");
    ASSERT_TRUE(test::reachesState(child.pid(), 'T'));
    pastTheResumes();
    EXPECT_EQ(test::processState(child.pid()), 'T') << "still stopped past the ten minutes";
    EXPECT_TRUE(w.rig.monitor->isSuspended(child.pid()));

    // Resumed elsewhere (as the process list does, straight through the
    // monitor) after a timed pause: the later open-ended pause holds too.
    ASSERT_TRUE(w.rig.monitor->setSuspended(false, child.pid()));
    ASSERT_TRUE(test::reachesState(child.pid(), 'S'));
    pause("Pause for 10 Minutes");
    ASSERT_TRUE(test::reachesState(child.pid(), 'T'));
    ASSERT_TRUE(w.rig.monitor->setSuspended(false, child.pid()));
    EXPECT_TRUE(w.resumes.waits.empty()) << "a resume anywhere withdraws the planned one";
    pause("Pause Until Resumed");
    ASSERT_TRUE(test::reachesState(child.pid(), 'T'));
    pastTheResumes();
    EXPECT_EQ(test::processState(child.pid()), 'T');

    // A timed pause alone ends by itself at its time.
    choose(QStringLiteral("Resume"));
    ASSERT_TRUE(test::reachesState(child.pid(), 'S'));
    pause("Pause for 10 Minutes");
    ASSERT_TRUE(test::reachesState(child.pid(), 'T'));
    pastTheResumes();
    EXPECT_TRUE(test::reachesState(child.pid(), 'S'));
    EXPECT_FALSE(w.rig.monitor->isSuspended(child.pid()));
}

// The Overview's Pause… asks in the kit's alert, as Suspend… does: both ways
// to pause in red words on the quiet fill, beside Cancel; with two ways to
// pause, Return takes neither.
TEST(MainWindowAlerts, PauseAsksInTheKitsAlertWhereReturnPausesNothing)
{
    test::ChildProcess child({"/bin/sleep", "300"});
    ASSERT_TRUE(child.started());
    AlertsWindowRig w(::geteuid());
    const ProcessRow row = test::rowOf(child.pid(), "sleeper", 40);
    MonitorSnapshot s = w.rig.snapshot(0.4, {row});
    s.includesProcesses = true;
    w.rig.monitor->apply(s);
    w.nav.setSection(ZentrolSection::overview);
    w.nav.setFocusedTile(TileKind::cpu);
    QApplication::processEvents();
    auto* panel = w.window->findChild<UsingTheMostPanel*>();
    ASSERT_TRUE(panel);
    chooseOnLine(*panel, child.pid(), QStringLiteral("Pause…"));

    QPointer<ConfirmationAlert> alert = panel->pauseDialog();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), QStringLiteral("Pause “sleeper”?"));
    HalvoraButton* cancel = test::alertButton(alert, "Cancel");
    ASSERT_TRUE(cancel);
    EXPECT_EQ(cancel->kind(), HalvoraButton::Kind::quiet);
    for (const char* title : {"Pause for 10 Minutes", "Pause Until Resumed"}) {
        SCOPED_TRACE(title);
        HalvoraButton* choice = test::alertButton(alert, title);
        ASSERT_TRUE(choice);
        EXPECT_EQ(choice->kind(), HalvoraButton::Kind::destructive);
        EXPECT_EQ(choice->look().fill, cancel->look().fill);
        EXPECT_GT(choice->look().text.red(), 180);
        EXPECT_LT(choice->look().text.green(), 90);
    }
    test::renderLooks(alert, "overview-pause-alert");
    ASSERT_EQ(alert->focusWidget(), cancel);
    QTest::keyClick(alert->focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_TRUE(!alert || !alert->isVisible()) << "Return answered the alert";
    EXPECT_EQ(test::processState(child.pid()), 'S') << "and paused nothing";
    EXPECT_FALSE(w.rig.monitor->isSuspended(child.pid()));
}

// The Timeline as the window shows it: the scrub track hangs a marker where
// each logged alert of the shown hour fired, the moments row is the
// Overview's slow-moments panel, and the apps at the cursor are bar rows of
// the replayed moment.
TEST(MainWindowAlerts, TheTimelineMarksLoggedAlertsAndListsTheMomentsApps)
{
    AlertsWindowRig w;
    const Date now = w.rig.clock.now();
    std::vector<TimelineSample> series;
    for (int i = 0; i < 60; ++i) {
        TimelineSample sample;
        sample.date = now.addingTimeInterval(-3600 + 60 * (i + 1));
        sample.span = 60;
        sample.cpu = 0.2f + 0.5f * static_cast<float>((i * 7) % 10) / 10;
        sample.cpuPeak = sample.cpu;
        sample.memory = 0.6f;
        series.push_back(sample);
    }
    const SlowMoment slow{now.addingTimeInterval(-1200), 1.2, series[40]};
    w.rig.timeline->applySummary(series, now.addingTimeInterval(-3600), 4'200'000, {slow}, now);
    w.fire(AlertKind::cpu, "firefox-esr", 142, 1800);   // the middle of the hour
    w.fire(AlertKind::thermal, "macOS", 2, 600);        // ten minutes ago
    w.fire(AlertKind::cpu, "Slack", 120, 7200);         // before the shown hour
    w.nav.setSection(ZentrolSection::timeline);
    w.window->resize(1180, 900);
    QApplication::processEvents();

    auto* track = w.window->findChild<ScrubTrack*>();
    ASSERT_TRUE(track);
    const auto markers = track->alertMarkers();
    ASSERT_EQ(markers.size(), 2u) << "the alert before the shown hour has none";
    EXPECT_NEAR(markers[0], track->width() * 0.5, 1);
    EXPECT_NEAR(markers[1], track->width() * (3000.0 / 3600), 1);
    // A new alert gets its marker at once.
    w.fire(AlertKind::memoryGrowth, "code", 820'000'000, 0);
    EXPECT_EQ(track->alertMarkers().size(), 3u);

    TimelineSectionView* section = w.timelineSection();
    ASSERT_TRUE(section && section->slowMoments() && section->cursorApps());
    EXPECT_EQ(section->slowMoments()->title(), QString("What slowed my Mac? \u00B7 1 h"));
    ASSERT_EQ(section->slowMoments()->entries().size(), 1u);
    EXPECT_EQ(section->cursorApps()->title(), "Drag the timeline to see the apps at that moment");

    // Replaying the slow moment: its apps as bar rows, largest first.
    QWidget* entry = section->slowMoments()->entries().front();
    QTest::mouseClick(entry, Qt::LeftButton, {}, entry->rect().center());
    ASSERT_EQ(w.rig.timeline->replayDate(), slow.date);
    TimelineMoment moment;
    moment.date = slow.date;
    moment.sample = slow.sample;
    moment.offenders = TimelineOffenderSnapshot{
        slow.date, 60,
        {TimelineOffender("firefox-esr", 142, 1800ull << 20, 2e6, 1e6), TimelineOffender("code", 61, 2600ull << 20, 0, 4e5),
         TimelineOffender("Xorg", 12, 300ull << 20, 0, 0)}};
    w.rig.timeline->applyMoment(moment, 0);
    QApplication::processEvents();
    EXPECT_EQ(section->cursorApps()->title(), "Apps at the cursor");
    const auto& lists = section->cursorApps()->lists();
    ASSERT_EQ(lists.size(), 3u);
    QStringList byCPU, byMemory, byDisk;
    for (const BarRow* row : lists[0]->rows()) byCPU << row->name();
    for (const BarRow* row : lists[1]->rows()) byMemory << row->name();
    for (const BarRow* row : lists[2]->rows()) byDisk << row->name();
    EXPECT_EQ(byCPU, (QStringList{"firefox-esr", "code", "Xorg"}));
    EXPECT_EQ(byMemory, (QStringList{"code", "firefox-esr", "Xorg"}));
    EXPECT_EQ(byDisk, (QStringList{"firefox-esr", "code"}));
    EXPECT_DOUBLE_EQ(lists[0]->rows().front()->fraction(), 1.0) << "the largest fills its bar";
    EXPECT_EQ(lists[0]->rows().front()->level(), StatusLevel::critical);

    // History switched off: the panel says so.
    w.rig.timeline->goLive();
    w.rig.timeline->applySummary({}, std::nullopt, 0, {}, now);
    w.rig.timeline->setEnabled(false);
    QApplication::processEvents();
    EXPECT_EQ(section->slowMoments()->emptyText(), "History is off (Settings \u25B8 History).");
}

// Pictures of the Timeline with its alert markers and a replayed moment.
TEST(MainWindowAlertsGallery, TimelineWithAlertMarkers)
{
    for (const test::Look& look : test::looks) {
        AlertsWindowRig w;
        const Date now = w.rig.clock.now();
        std::vector<TimelineSample> series;
        for (int i = 0; i < 120; ++i) {
            TimelineSample sample;
            sample.date = now.addingTimeInterval(-3600 + 30 * (i + 1));
            sample.span = 30;
            sample.cpu = 0.15f + 0.35f * static_cast<float>(std::sin(i / 9.0) + 1) / 2;
            sample.cpuPeak = sample.cpu + 0.1f;
            sample.memory = 0.55f + 0.002f * static_cast<float>(i % 40);
            sample.diskRead = 2e6f * static_cast<float>(i % 9);
            sample.diskWrite = 1e6f * static_cast<float>(i % 5);
            sample.networkIn = 3e5f * static_cast<float>(i % 7);
            sample.networkOut = 1e5f * static_cast<float>(i % 4);
            series.push_back(sample);
        }
        const SlowMoment slow{now.addingTimeInterval(-1500), 1.1, series[70]};
        w.rig.timeline->applySummary(series, now.addingTimeInterval(-86400), 6'500'000, {slow}, now);
        w.fire(AlertKind::cpu, "firefox-esr", 142, 2400);
        w.fire(AlertKind::memoryGrowth, "code", 820'000'000, 1500);
        w.fire(AlertKind::thermal, "macOS", 2, 300);
        w.nav.setSection(ZentrolSection::timeline);
        w.rig.timeline->setReplayDate(slow.date);
        TimelineMoment moment;
        moment.date = slow.date;
        moment.sample = slow.sample;
        moment.offenders = TimelineOffenderSnapshot{
            slow.date, 60,
            {TimelineOffender("firefox-esr", 142, 1800ull << 20, 2e6, 1e6),
             TimelineOffender("code", 61, 2600ull << 20, 0, 4e5), TimelineOffender("Xorg", 12, 300ull << 20, 0, 0)}};
        w.rig.timeline->applyMoment(moment, 0);
        test::setEnvironment(w.window.get(), look.dark);
        w.window->resize(1180, 900);
        QApplication::processEvents();
        auto* scroll = w.timelineSection();
        ASSERT_TRUE(scroll);
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        test::saveSnapshot(test::render(w.window.get(), look.ratio),
                           QStringLiteral("timeline-alert-markers-%1.png").arg(look.name));
    }
}

TEST(MainWindowAlerts, OptimizeButtonOpensTheFlowAsASheetThatTheSectionShares)
{
    AlertsWindowRig w;
    ToolbarButton* button = w.window->toolbar()->optimizeButton();
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    ASSERT_TRUE(w.window->showOptimize());
    OptimizeSheet* sheet = w.window->optimizeSheet();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->size(), QSize(560, 560));
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(w.nav.section(), ZentrolSection::overview) << "the sheet leaves the section as it was";
    // Pressing it again while open changes nothing.
    w.window->setShowOptimize(true);
    EXPECT_EQ(w.window->optimizeSheet(), sheet);

    // Escape dismisses it and resets the switch.
    QTest::keyClick(sheet, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(w.window->showOptimize());
    EXPECT_FALSE(w.window->optimizeSheet());

    // The sheet and the section show one service: a phase set while the
    // sheet is closed is what both show next.
    w.optimize.restore({{OptimizeService::PhaseKind::scanning, {}}, std::nullopt, {}, std::nullopt, {}, {}, {}, {}});
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    ASSERT_TRUE(w.window->optimizeSheet());
    QApplication::processEvents();
    auto labelTexts = [](QWidget* root) {
        QStringList texts;
        for (auto* label : root->findChildren<HalvoraLabel*>()) texts << label->text();
        return texts;
    };
    const QString scanning = "Looking for idle apps and runaway processes…";
    EXPECT_TRUE(labelTexts(w.window->optimizeSheet()).contains(scanning));
    w.window->setShowOptimize(false);
    QApplication::processEvents();
    EXPECT_FALSE(w.window->optimizeSheet());
    w.nav.setSection(ZentrolSection::optimize);
    QApplication::processEvents();
    auto* section = dynamic_cast<OptimizeSectionView*>(w.window->sectionView());
    ASSERT_TRUE(section);
    EXPECT_TRUE(labelTexts(section).contains(scanning));
}

// Catches the folders the app opens.
class OpenedFolders : public QObject {
    Q_OBJECT
public:
    OpenedFolders() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    ~OpenedFolders() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

// In the Optimize section, a relaunching agent's advice opens the programs
// started at login, and selects the agent's own file in the file manager.
TEST(MainWindowAlerts, ASuggestionOpensTheLoginItemsAndSelectsTheAgentsFile)
{
    if (QStandardPaths::findExecutable("dbus-daemon").isEmpty()) GTEST_SKIP() << "no dbus-daemon";
    test::PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    test::FileManagerStandIn files(bus);
    ASSERT_TRUE(files.isServing());
    test::TempDir config;
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config.path()));
    OpenedFolders opened;

    AlertsWindowRig w;
    const std::string agent = w.dir.file("org.example.syncthing.desktop");
    OptimizePlan plan;
    plan.suggestions.push_back({"syncthing", "Relaunched 6 times in the last hour by its launch agent.", agent, 4300});
    w.optimize.restore({{OptimizeService::PhaseKind::ready, {}}, plan, {}, std::nullopt, {}, {}, {}, {}});
    w.nav.setSection(ZentrolSection::optimize);
    QApplication::processEvents();
    auto button = [&](const QString& text) -> HalvoraButton* {
        for (auto* b : w.window->sectionView()->findChildren<HalvoraButton*>())
            if (b->text() == text && b->isVisible()) return b;
        return nullptr;
    };
    HalvoraButton* reveal = button("Show Launch Agent");
    ASSERT_TRUE(reveal);
    QTest::mouseClick(reveal, Qt::LeftButton, {}, reveal->rect().center());
    EXPECT_TRUE(test::waitOnBus([&] { return !files.shown.isEmpty(); }, 500));
    EXPECT_EQ(files.shown, QStringList{QUrl::fromLocalFile(QString::fromStdString(agent)).toString()})
        << "the file itself, not its folder";

    HalvoraButton* loginItems = button("Open Login Items");
    ASSERT_TRUE(loginItems);
    QTest::mouseClick(loginItems, Qt::LeftButton, {}, loginItems->rect().center());
    ASSERT_EQ(opened.urls.size(), 1);
    EXPECT_EQ(opened.urls.front().toLocalFile(), QString::fromStdString(config.path()) + "/autostart");

    if (oldConfig.isNull()) qunsetenv("XDG_CONFIG_HOME");
    else qputenv("XDG_CONFIG_HOME", oldConfig);
}

TEST(MainWindowAlertsGallery, TimelineSectionWithTwoAlerts)
{
    AlertsWindowRig w;
    w.fire(AlertKind::cpu, "firefox-esr", 171, 1200);
    w.fire(AlertKind::memoryGrowth, "code", 820'000'000, 900);
    // The badge beside Timeline before it is opened.
    test::renderLooks(w.window->sidebar(), "main-alerts-sidebar");
    EXPECT_EQ(w.timelineBadge(), "2");

    w.nav.setSection(ZentrolSection::timeline);
    QApplication::processEvents();
    TimelineSectionView* section = w.timelineSection();
    ASSERT_TRUE(section && section->noticed());
    section->ensureWidgetVisible(section->noticed(), 0, 16);
    QApplication::processEvents();
    test::renderLooks(w.window.get(), "main-alerts-timeline", {.settleFirst = true});
    test::expectLabelsFit(section);
}

}  // namespace
}  // namespace zentrol

#include "MainWindowAlertsTests.moc"
