// Renders the Noticed panel and the Optimize flow in each of its states, in
// light and dark at 1x and 2x, to $ZENTROL_UI_SNAPSHOT_DIR (when set) for a
// person to look at; checks that kit labels get the width their text needs.
#include <gtest/gtest.h>

#include <map>

#include <QApplication>
#include <QTest>

#include "Zentrol/Alerts/AlertLogStore.h"
#include "Zentrol/Alerts/NoticedPanel.h"
#include "Zentrol/Alerts/OptimizeFlowView.h"
#include "Zentrol/Alerts/OptimizeService.h"
#include "halvora/HalvoraButton.h"
#include "halvora/HalvoraLabel.h"
#include "tests/ui/MonitorFakes.h"
#include "Zentrol/Views/SignalConfirmation.h"
#include "tests/ui/UiTestSupport.h"

namespace zentrol {
namespace {

void renderAll(QWidget* widget, const std::string& name)
{
    test::renderLooks(widget, name, {.settleFirst = true, .labelsFit = true});
}

TEST(AlertsGallery, NoticedPanel)
{
    test::MonitorRig rig;
    auto& monitor = *rig.monitor;
    MonitorSnapshot s = rig.snapshot(0.3, {test::userAppRow(4100, "firefox-esr", 23.4, 1'480'000'000),
                                           test::userAppRow(4200, "code", 96, 2'100'000'000)});
    s.includesProcesses = true;
    monitor.apply(s);
    const Date now = rig.clock.now();
    AlertLogStore log(rig.settings, std::nullopt, rig.clock);

    // Empty, with no rule on.
    {
        NoticedPanel panel(log, monitor, monitor.timeline());
        panel.resize(520, 120);
        renderAll(&panel, "noticed-empty");
    }

    auto fire = [&](Date date, AlertKind kind, const char* app, double value, double seconds) {
        AlertFiring f;
        f.kind = kind;
        f.pid = 4100;
        f.name = app;
        f.app = app;
        f.value = value;
        f.sustainedSeconds = seconds;
        log.append(f, date);
    };
    fire(now.addingTimeInterval(-4 * 86400 - 3600), AlertKind::networkBurst, "", 88'000'000, 75);
    fire(now.addingTimeInterval(-3 * 86400 - 7200), AlertKind::memoryPressure, "", 2, 320);
    fire(now.addingTimeInterval(-2 * 86400 - 600), AlertKind::lowDisk, "", 8'400'000'000, 5);
    fire(now.addingTimeInterval(-86400 - 5400), AlertKind::temperature, "", 97, 140);
    fire(now.addingTimeInterval(-86400 - 300), AlertKind::cpu, "code", 188, 300);
    fire(now.addingTimeInterval(-5400), AlertKind::cpu, "firefox-esr", 142, 240);
    fire(now.addingTimeInterval(-3000), AlertKind::cpu, "firefox-esr", 171, 420);
    fire(now.addingTimeInterval(-1200), AlertKind::cpu, "firefox-esr", 155, 180);
    fire(now.addingTimeInterval(-900), AlertKind::memoryGrowth, "code", 820'000'000, 600);
    fire(now.addingTimeInterval(-400), AlertKind::thermal, "", 2, 200);
    fire(now.addingTimeInterval(-120), AlertKind::cpu, "Slack", 120, 200);

    NoticedPanel panel(log, monitor, monitor.timeline());
    panel.resize(520, 380);
    renderAll(&panel, "noticed-three-days");
    EXPECT_EQ(log.unseenCount(), 0) << "showing the panel marks the log seen";
    panel.setShowAll(true);
    panel.resize(520, panel.sizeHint().height());
    renderAll(&panel, "noticed-all-days");
}

OptimizePlan realisticPlan(Date now)
{
    OptimizePlan plan;
    plan.proposals.push_back({OptimizeActionKind::quitIdleApp, "Slack", 4300, now.addingTimeInterval(-8000), {4300, 4301, 4302},
                              {}, "1.6 GB · idle for 2 h · no windows on screen", std::nullopt, 1'700'000'000, true});
    plan.proposals.push_back({OptimizeActionKind::pauseRunaway, "node", 4400, now.addingTimeInterval(-900), {4400}, {},
                              "104% CPU for 2+ min",
                              "Paused, not quit: it keeps its memory and won't respond. Resumes by itself after 10 min.",
                              310'000'000, true});
    plan.proposals.push_back({OptimizeActionKind::quitOrphanedHelpers, "chrome_crashpad_handler", 4500, std::nullopt,
                              {4500, 4501}, {}, "2 copies left after Chrome quit · 48 MB", std::nullopt, 48'000'000, true});
    plan.proposals.push_back({OptimizeActionKind::purgeMemory, "Free inactive memory", 0, std::nullopt, {}, {},
                              "Drops the kernel's file caches.",
                              "Rarely needed: the system frees inactive memory by itself as soon as apps need it, and "
                              "things may feel slower while caches refill. Asks for your administrator password.",
                              std::nullopt, false});
    plan.suggestions.push_back({"syncthing", "Relaunched 6 times in the last hour by its launch agent.",
                                "/home/ada/.config/autostart/syncthing.desktop", 4600});
    plan.skipped.push_back({"firefox-esr", "the app you're using", 1'480'000'000});
    plan.skipped.push_back({"gnome-shell", "needed by your login session", 412'000'000});
    plan.skipped.push_back({"Xorg", "part of the system", std::nullopt});
    return plan;
}

TEST(AlertsGallery, OptimizeFlow)
{
    test::MonitorRig rig;
    auto& monitor = *rig.monitor;
    MonitorSnapshot s = rig.snapshot(0.3, {test::userAppRow(4300, "Slack", 0.4, 1'700'000'000),
                                           test::userAppRow(4400, "node", 104, 310'000'000)});
    s.includesProcesses = true;
    monitor.apply(s);
    OptimizeService service(monitor);
    const Date now = rig.clock.now();

    OptimizeSectionView section(service);
    section.resize(820, 900);
    section.flow()->setThresholdsExpanded(true);
    renderAll(&section, "optimize-idle");
    test::expectPainted(&section, {"Thresholds", "Idle apps larger than", "1.00 GB", "Runaway: CPU above", "80%"});

    service.restore({{OptimizeService::PhaseKind::scanning, {}}, std::nullopt, {}, std::nullopt, {}, {}, {}, {}});
    QApplication::processEvents();
    section.resize(820, 260);
    renderAll(&section, "optimize-scanning");
    test::expectPainted(&section, {"Looking for idle apps and runaway processes…"});

    const OptimizePlan plan = realisticPlan(now);
    service.restore({{OptimizeService::PhaseKind::ready, {}}, plan, plan.defaultSelection(), now, {}, {}, {}, {}});
    QApplication::processEvents();
    section.flow()->setLeftAloneExpanded(true);
    section.resize(820, 1000);
    renderAll(&section, "optimize-ready");
    test::expectPainted(&section, {"Slack", "1.6 GB · idle for 2 h · no windows on screen", "node", "104% CPU for 2+ min", "chrome_crashpad_handler", "Left alone (3)", "firefox-esr", "· the app you're using"});

    const std::vector<OptimizeOutcome> outcomes{
        {plan.proposals[0].id(), OptimizeActionKind::quitIdleApp, "Slack", OptimizeOutcome::Status::done()},
    };
    service.restore({{OptimizeService::PhaseKind::applying, "Pausing node…"}, plan, plan.defaultSelection(), now, outcomes,
                     MemoryMeasurement{9'800'000'000, 0, std::nullopt, MemoryPressure::normal}, std::nullopt, {}});
    QApplication::processEvents();
    section.resize(820, 300);
    renderAll(&section, "optimize-applying");
    test::expectPainted(&section, {"Pausing node…", "Quit Slack"});

    const std::vector<OptimizeOutcome> all{
        outcomes[0],
        {plan.proposals[1].id(), OptimizeActionKind::pauseRunaway, "node", OptimizeOutcome::Status::done()},
        {plan.proposals[2].id(), OptimizeActionKind::quitOrphanedHelpers, "chrome_crashpad_handler",
         OptimizeOutcome::Status::failed("1 couldn't be closed")},
        {plan.proposals[3].id(), OptimizeActionKind::purgeMemory, "Free inactive memory", OptimizeOutcome::Status::cancelled()},
    };
    service.restore({{OptimizeService::PhaseKind::done, {}}, plan, plan.defaultSelection(), now, all,
                     MemoryMeasurement{9'800'000'000, 310'000'000, std::nullopt, MemoryPressure::normal},
                     MemoryMeasurement{8'050'000'000, 120'000'000, std::nullopt, MemoryPressure::normal},
                     {{4400, now.addingTimeInterval(600)}}});
    QApplication::processEvents();
    section.resize(820, 480);
    renderAll(&section, "optimize-done");
    test::expectPainted(&section, {"2 of 4 actions done.", "Memory used 9.13 GB → 7.50 GB (1.63 GB less)", "Quit Slack", "Paused node", "chrome_crashpad_handler: 1 couldn't be closed", "Free inactive memory: cancelled"});

    // The sheet shows the same service, with its own Done.
    OptimizeSheet sheet(service);
    renderAll(&sheet, "optimize-sheet-done");
    test::expectPainted(&sheet, {"2 of 4 actions done.", "Memory used 9.13 GB → 7.50 GB (1.63 GB less)"});
}

TEST(OptimizeFlow, TextsAndConfirmation)
{
    EXPECT_EQ(OptimizeFlowView::applyButtonTitle(0), "Apply");
    EXPECT_EQ(OptimizeFlowView::applyButtonTitle(1), "Apply 1 Action…");
    EXPECT_EQ(OptimizeFlowView::applyButtonTitle(3), "Apply 3 Actions…");
    EXPECT_EQ(OptimizeFlowView::confirmationTitle(1), "Apply 1 action?");
    EXPECT_EQ(OptimizeFlowView::confirmationTitle(2), "Apply 2 actions?");
    const auto plan = realisticPlan(Date::fromTimeIntervalSince1970(1'750'000'000));
    EXPECT_EQ(OptimizeFlowView::confirmationMessage(plan.proposals),
              "Quit Slack, chrome_crashpad_handler. Apps can ask to save first. Pause node. Free inactive memory (asks "
              "for your password).");

    // Apply asks first; cancelling applies nothing.
    test::MonitorRig rig;
    OptimizeService service(*rig.monitor);
    service.restore({{OptimizeService::PhaseKind::ready, {}}, plan, {plan.proposals[1].id()}, std::nullopt, {}, {}, {}, {}});
    OptimizeFlowView flow(service);
    QString asked;
    flow.confirm = [&](const QString& title, const QString&) {
        asked = title;
        return false;
    };
    flow.requestApply();
    EXPECT_EQ(asked, "Apply 1 action?");
    EXPECT_EQ(service.phase().kind, OptimizeService::PhaseKind::ready);
}

// A relaunching login item is advice: the row opens the login items, and its
// launch agent's file when it has one; nothing is changed by the row itself.
TEST(OptimizeFlow, SuggestionsOfferTheLoginItemsAndTheirFile)
{
    test::MonitorRig rig;
    OptimizeService service(*rig.monitor);
    auto plan = realisticPlan(Date::fromTimeIntervalSince1970(1'750'000'000));
    plan.suggestions.push_back({"tracker-miner", "Relaunched 4 times in the last hour.", std::nullopt, std::nullopt});
    service.restore({{OptimizeService::PhaseKind::ready, {}}, plan, {}, std::nullopt, {}, {}, {}, {}});
    OptimizeFlowView flow(service);
    QApplication::processEvents();
    QStringList buttons;
    for (auto* button : flow.findChildren<HalvoraButton*>()) buttons << button->text();
    EXPECT_EQ(buttons.count("Open Login Items"), 2) << "one for each suggestion";
    EXPECT_EQ(buttons.count("Show Launch Agent"), 1) << "only the one with a file";
}

// Without an answer of its own the flow asks in a sheet over itself and
// keeps running its event loop: a rebuild while it asks leaves it standing.
TEST(OptimizeFlow, ApplyAsksInASheetThatSurvivesARebuild)
{
    test::MonitorRig rig;
    OptimizeService service(*rig.monitor);
    const auto plan = realisticPlan(Date::fromTimeIntervalSince1970(1'750'000'000));
    service.restore({{OptimizeService::PhaseKind::ready, {}}, plan, {plan.proposals[1].id()}, std::nullopt, {}, {}, {}, {}});
    OptimizeFlowView flow(service);
    flow.show();
    QApplication::processEvents();
    HalvoraButton* apply = nullptr;
    for (auto* button : flow.findChildren<HalvoraButton*>())
        if (button->text().startsWith("Apply")) apply = button;
    ASSERT_TRUE(apply);
    QTest::mouseClick(apply, Qt::LeftButton, {}, apply->rect().center());
    ASSERT_TRUE(flow.confirmation()) << "asked without blocking the click";
    EXPECT_EQ(flow.confirmation()->title(), "Apply 1 action?");
    // The paused processes change under the sheet: the flow rebuilds its rows.
    emit rig.monitor->suspendedPIDsChanged();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(flow.confirmation());
    // Applying pauses a process: drawn as the kit's destructive choice.
    std::map<QString, HalvoraButton::Kind> drawn;
    for (HalvoraButton* button : flow.confirmation()->findChildren<HalvoraButton*>()) drawn[button->text()] = button->kind();
    HalvoraButton* cancel = test::alertButton(flow.confirmation(), "Cancel");
    EXPECT_EQ(drawn, (std::map<QString, HalvoraButton::Kind>{{"Apply", HalvoraButton::Kind::destructive},
                                                             {"Cancel", HalvoraButton::Kind::quiet}}));
    test::renderLooks(flow.confirmation(), "optimize-apply-confirmation");
    ASSERT_TRUE(cancel);
    QTest::mouseClick(cancel, Qt::LeftButton, {}, cancel->rect().center());
    QApplication::processEvents();
    EXPECT_EQ(service.phase().kind, OptimizeService::PhaseKind::ready) << "cancelled: nothing applied";
}

}  // namespace
}  // namespace zentrol
