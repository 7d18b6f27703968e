#include "Zentrol/Alerts/AlertSettingsViews.h"

#include <QApplication>
#include <QPainter>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "Zentrol/Alerts/AlertLogStore.h"
#include "Zentrol/Alerts/AlertNotifier.h"
#include "Zentrol/Alerts/AlertsUI.h"
#include "core/alerts/AlertRuleConfig.h"
#include "core/system/ZentrolFormat.h"
#include "halvora/HalvoraLabel.h"
#include "tests/ui/MonitorFakes.h"
#include "tests/ui/UiTestSupport.h"

namespace zentrol {
namespace {

void feed(test::MonitorRig& rig)
{
    MonitorSnapshot s = rig.snapshot(0.3, {test::userAppRow(4100, "firefox-esr", 23.4, 1'480'000'000),
                                           test::userAppRow(4200, "code", 96.2, 2'100'000'000)});
    s.includesProcesses = true;
    s.system.network = Throughput{1'048'576, 1'048'576};
    rig.monitor->apply(s);
}

TEST(AlertSettings, OptionsAddTheCurrentValueOnce)
{
    EXPECT_EQ(alertOptions({10, 20, 50}, 78), (std::vector<double>{10, 20, 50, 78}));
    EXPECT_EQ(alertOptions({10, 20, 50}, 20), (std::vector<double>{10, 20, 50}));
    EXPECT_EQ(alertOptions({50, 10}, 5), (std::vector<double>{5, 10, 50}));
}

TEST(AlertSettings, SwitchingARuleOnStoresItWholeAndAsksForPermission)
{
    test::MonitorRig rig;
    int asked = 0;
    SystemAlertRulesSections sections(*rig.monitor, [&] { ++asked; });
    sections.write(AlertKind::networkBurst, true, {}, {});
    const auto rule = rig.monitor->alertRules().rule(AlertKind::networkBurst);
    EXPECT_TRUE(rule.isEnabled);
    EXPECT_EQ(rule.threshold, 52'428'800);
    EXPECT_EQ(rule.durationSeconds, 60);
    EXPECT_EQ(asked, 1);
    sections.write(AlertKind::networkBurst, {}, 1.0, {});  // below the range: clamped
    EXPECT_EQ(rig.monitor->alertRules().rule(AlertKind::networkBurst).threshold, 1'048'576);
    EXPECT_EQ(asked, 1) << "thresholds never ask";
    sections.write(AlertKind::networkBurst, false, {}, {});
    EXPECT_EQ(asked, 1) << "switching off never asks";
    EXPECT_EQ(sections.kinds().size(), 6u);
}

TEST(AlertSettings, NowValues)
{
    test::MonitorRig rig;
    EXPECT_EQ(AlertNowValue::valueText(AlertKind::cpu, *rig.monitor), std::nullopt);
    EXPECT_EQ(AlertNowValue::valueText(AlertKind::devIdle, *rig.monitor), "No idle dev servers");
    feed(rig);
    EXPECT_EQ(AlertNowValue::valueText(AlertKind::cpu, *rig.monitor), "96.2% (code)");
    EXPECT_EQ(AlertNowValue::valueText(AlertKind::memoryGrowth, *rig.monitor), std::nullopt);
    EXPECT_EQ(AlertNowValue::valueText(AlertKind::memoryPressure, *rig.monitor), "Normal");
}

TEST(AlertSettings, AlertWhenSavesLoadsAndRemovesOneMetric)
{
    test::MonitorRig rig;
    feed(rig);
    AlertRuleSet rules = rig.monitor->alertRules();
    rules.setAppRule({"CODE", AppAlertRule::Metric::cpu, 150, 600, false});
    rig.monitor->setAlertRules(rules);

    AlertWhenSheet sheet({"code", AppAlertRule::Metric::cpu}, *rig.monitor, nullptr);
    EXPECT_EQ(sheet.cpu(), 150);
    EXPECT_EQ(sheet.duration(), 600);
    EXPECT_TRUE(sheet.existingRule());
    sheet.setMetric(AppAlertRule::Metric::memory);
    EXPECT_FALSE(sheet.existingRule());
    EXPECT_EQ(sheet.duration(), 600) << "kept from the CPU rule";
    EXPECT_EQ(sheet.currentValueText().toStdString(), ZentrolFormat::bytes(uint64_t(2'100'000'000)));
    sheet.setMetric(AppAlertRule::Metric::cpu);
    sheet.save();
    const auto saved = rig.monitor->alertRules().appRulesFor("code");
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].app, "code") << "the stored name becomes the target's";
    EXPECT_TRUE(saved[0].isEnabled);

    AlertWhenSheet gone({"Nothing Here", AppAlertRule::Metric::cpu}, *rig.monitor, nullptr);
    EXPECT_EQ(gone.currentValueText(), "Not running");
    AlertWhenSheet again({"code", AppAlertRule::Metric::cpu}, *rig.monitor, nullptr);
    again.removeAlert();
    EXPECT_TRUE(rig.monitor->alertRules().appRules.empty());
}

void alertSettingsRenderAll(QWidget* widget, const std::string& name)
{
    test::renderLooks(widget, name, {.settleFirst = true, .labelsFit = true});
}

// A settings pane's background behind the sections.
class Pane : public QWidget {
public:
    Pane()
    {
        auto* v = new QVBoxLayout(this);
        v->setContentsMargins(20, 20, 20, 20);
        v->setSpacing(16);
    }
    void add(QWidget* w) { static_cast<QVBoxLayout*>(layout())->addWidget(w); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), AlertsColors::of(this).background);
    }
};

TEST(AlertsGallery, AlertSettings)
{
    test::MonitorRig rig;
    feed(rig);
    AlertRuleSet rules = rig.monitor->alertRules();
    rules.setRule(AlertRuleConfig::clamped(AlertKind::thermal, true, 2, 180));
    rules.setRule(AlertRuleConfig::clamped(AlertKind::networkBurst, true, 78'643'200, 60));
    rules.setRule(AlertRuleConfig::clamped(AlertKind::temperature, true, 95, 120));
    rules.setRule(AlertRuleConfig::clamped(AlertKind::devIdle, true, 4, 5));
    rules.setAppRule({"code", AppAlertRule::Metric::cpu, 150, 600, true});
    rules.setAppRule({"code", AppAlertRule::Metric::memory, 4'294'967'296.0, 300, false});
    rules.setAppRule({"firefox-esr", AppAlertRule::Metric::memory, 3'221'225'472.0, 300, true});
    rig.monitor->setAlertRules(rules);

    Pane pane;
    pane.add(new SystemAlertRulesSections(*rig.monitor, [] {}));
    pane.add(new AppLimitRulesSection(*rig.monitor));
    AlertNotifier notifier(rig.settings, rig.clock, QDBusConnection("not-connected"));
    AlertLogStore log(rig.settings, std::nullopt, rig.clock);
    AlertFiring f;
    f.kind = AlertKind::cpu;
    f.app = "code";
    f.name = "code";
    log.append(f, rig.clock.now());
    pane.add(new AlertTestSection(notifier, log, [] {}));
    pane.resize(560, pane.sizeHint().height());
    alertSettingsRenderAll(&pane, "alert-settings");

    AlertWhenSheet cpu({"code", AppAlertRule::Metric::cpu}, *rig.monitor, nullptr);
    cpu.adjustSize();
    alertSettingsRenderAll(&cpu, "alert-when-cpu");
    AlertWhenSheet memory({"firefox-esr", AppAlertRule::Metric::memory}, *rig.monitor, nullptr);
    memory.adjustSize();
    alertSettingsRenderAll(&memory, "alert-when-memory");
}

}  // namespace
}  // namespace zentrol
