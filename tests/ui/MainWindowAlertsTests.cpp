// The alerts and Optimize inside the main window, driven as a person would:
// the Timeline badge counts unseen alerts until the Timeline shows them, the
// Timeline section lists them in its Noticed panel, "Alert When…" on a real
// process opens the limit sheet for its app, and the toolbar's Optimize
// opens the flow over the window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QScrollBar>
#include <QTest>

#include "Zentrol/Alerts/AlertLogStore.h"
#include "Zentrol/Alerts/AlertSettingsViews.h"
#include "Zentrol/Alerts/NoticedPanel.h"
#include "Zentrol/Alerts/OptimizeFlowView.h"
#include "Zentrol/Alerts/OptimizeService.h"
#include "Zentrol/Live/AppWindows.h"
#include "Zentrol/MainWindow/MainToolbar.h"
#include "Zentrol/MainWindow/MainWindow.h"
#include "Zentrol/MainWindow/ZentrolSidebar.h"
#include "Zentrol/ProcessList/ProcessListView.h"
#include "Zentrol/ProcessList/ProcessesSection.h"
#include "Zentrol/Timeline/RangeInsightsPanel.h"
#include "Zentrol/Timeline/TimelineSectionView.h"
#include "halvora/HalvoraLabel.h"
#include "platform/linux/PlistSettingsStore.h"
#include "platform/linux/ProcessStartTime.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/MonitorFakes.h"
#include "tests/ui/UiTestSupport.h"

namespace zentrol {
namespace {

// A main window on the monitor of fakes with a real alert log file and the
// one Optimize model, as the app builds it.
struct AlertsWindowRig {
    test::MonitorRig rig;
    test::TempDir dir;
    PlistSettingsStore settings{dir.file("settings.plist")};
    AlertLogStore log{settings, dir.file("alerts.jsonl"), rig.clock};
    OptimizeService optimize{*rig.monitor};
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

    w.nav.setSection(ZentrolSection::processes);
    QApplication::processEvents();
    auto* section = qobject_cast<ProcessesSection*>(w.window->sectionView());
    ASSERT_TRUE(section);
    ProcessListView& list = section->list();
    std::optional<int> line;
    for (size_t i = 0; i < list.visibleLines().size(); ++i)
        if (list.visibleLines()[i].node->id() == child.pid()) line = static_cast<int>(i);
    ASSERT_TRUE(line);

    // Right-click the row and choose "Alert When…".
    const QPoint at = list.lineRect(*line).center().toPoint();
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, list.viewport()->mapToGlobal(at));
    QApplication::sendEvent(list.viewport(), &click);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_TRUE(menu);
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
