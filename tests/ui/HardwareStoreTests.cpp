// The hardware store's health announcements, the battery sessions it saves
// and the report "Copy Diagnosis" copies.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QWidget>

#include "Zentrol/Live/ProcessMonitor.h"
#include "Zentrol/Live/HardwareStore.h"
#include "Zentrol/Hardware/HealthAnnouncing.h"
#include "core/system/BatterySessionTracker.h"
#include "tests/ui/MonitorFakes.h"

namespace zentrol {
namespace {

PowerStatus battery(double percent, bool onAC)
{
    PowerStatus p;
    p.percent = percent;
    p.isOnACPower = onAC;
    return p;
}

struct StoreRig {
    test::MonitorRig rig;
    bool active = true;
    StoreRig()
    {
        rig.monitor->hardware().setActiveCheck([this] { return active; });
    }
    HardwareStore& store() { return rig.monitor->hardware(); }
    // One tick `seconds` after the last, busy or idle.
    void tick(double seconds, double cpu, std::optional<PowerStatus> power = std::nullopt)
    {
        rig.clock.advance(seconds);
        MonitorSnapshot s = rig.snapshot(cpu);
        s.system.power = power;
        s.readings = s.readings.unionWith(HostReadings::power());
        rig.monitor->apply(s);
    }
};

TEST(HardwareStore, AnnouncesANewSentenceOnlyWhileAHealthViewIsShownAndTheAppIsActive)
{
    StoreRig r;
    QSignalSpy said(&r.store(), &HardwareStore::announcement);
    r.tick(1, 0.1);
    r.store().setAnnouncing(true, r.rig.clock.now());
    EXPECT_EQ(r.store().announcingSurfaces(), 1);
    r.tick(1, 0.1);
    EXPECT_EQ(said.count(), 0) << "the calm sentence on screen when the view came is not read out";

    // A busy CPU settles after 30 s and is read out at the first tick then.
    for (int i = 0; i < 40 && said.count() == 0; ++i) r.tick(2, 0.99);
    ASSERT_EQ(said.count(), 1);
    EXPECT_EQ(said[0][0].toString().toStdString(), r.store().health().sentence);
    EXPECT_NE(r.store().health().sentence, "All calm.");
    for (int i = 0; i < 10; ++i) r.tick(2, 0.99);
    EXPECT_EQ(said.count(), 1) << "the same sentence is never read out twice";

    r.active = false;
    for (int i = 0; i < 40; ++i) r.tick(3, 0.05);
    EXPECT_EQ(r.store().health().sentence, "All calm.");
    EXPECT_EQ(said.count(), 1) << "nothing is read out while another app is in front";
}

TEST(HardwareStore, TheAnnouncingCountFollowsTheViewsAndNeverDropsBelowZero)
{
    StoreRig r;
    const Date now = r.rig.clock.now();
    r.store().setAnnouncing(true, now);
    r.store().setAnnouncing(true, now);
    EXPECT_EQ(r.store().announcingSurfaces(), 2);
    r.store().setAnnouncing(false, now);
    EXPECT_EQ(r.store().announcingSurfaces(), 1);
    r.store().setAnnouncing(false, now);
    r.store().setAnnouncing(false, now);
    EXPECT_EQ(r.store().announcingSurfaces(), 0);
}

TEST(HardwareStore, AHealthViewCountsWhileShownAndNotAfterItGoes)
{
    StoreRig r;
    auto* first = new QWidget;
    auto* second = new QWidget;
    new HealthAnnouncing(*r.rig.monitor, first);
    auto* counting = new HealthAnnouncing(*r.rig.monitor, second);
    EXPECT_EQ(r.store().announcingSurfaces(), 0) << "hidden views do not count";
    first->show();
    second->show();
    EXPECT_EQ(r.store().announcingSurfaces(), 2);
    EXPECT_TRUE(counting->isCounted());
    second->hide();
    EXPECT_EQ(r.store().announcingSurfaces(), 1);
    delete first;
    EXPECT_EQ(r.store().announcingSurfaces(), 0) << "a view that goes while shown stops counting";
    delete second;
    EXPECT_EQ(r.store().announcingSurfaces(), 0);
}

TEST(HardwareStore, BatterySessionsAreSavedAtOnceThenEveryFiveMinutes)
{
    StoreRig r;
    const auto stored = [&] { return r.rig.settings.object(BatterySessionTracker::settingsKey).has_value(); };
    r.tick(1, 0.1, std::nullopt);
    EXPECT_FALSE(stored()) << "no power reading, nothing to record";
    PowerStatus noPercent;
    r.tick(1, 0.1, noPercent);
    EXPECT_FALSE(stored()) << "a status without a percentage records nothing";

    r.tick(1, 0.1, battery(0.9, false));
    EXPECT_TRUE(stored()) << "the first reading after launch saves at once";
    (void)r.rig.settings.remove(BatterySessionTracker::settingsKey);
    r.tick(299, 0.1, battery(0.85, false));
    EXPECT_FALSE(stored());
    r.tick(1, 0.1, battery(0.84, false));
    EXPECT_TRUE(stored()) << "five minutes after the last save";
}

TEST(HardwareStore, TheReadingsReportListsWhatIsPresent)
{
    StoreRig r;
    r.tick(1, 0.5);
    const std::string report = r.store().readingsReport(*r.rig.monitor, "All calm.", r.rig.clock.now());
    SCOPED_TRACE(report);
    EXPECT_EQ(report.rfind("Zentrol — Mac health, ", 0), 0u);
    EXPECT_NE(report.find("\nAll calm.\n\n"), std::string::npos);
    EXPECT_NE(report.find("CPU      50%\n"), std::string::npos);
    EXPECT_NE(report.find("Memory   "), std::string::npos);
    EXPECT_NE(report.find(", pressure normal\n"), std::string::npos);
    EXPECT_NE(report.find("Thermal  Nominal\n"), std::string::npos);
    EXPECT_EQ(report.find("Battery"), std::string::npos) << "no power reading, no Battery line";
    EXPECT_EQ(report.find("Top apps"), std::string::npos) << "no app rows, no Top apps";
    EXPECT_EQ(report.back(), '\n');

    r.tick(1, 0.5, battery(0.5, false));
    const std::string withBattery = r.store().readingsReport(*r.rig.monitor, "x", r.rig.clock.now());
    EXPECT_NE(withBattery.find("\nBattery  "), std::string::npos) << withBattery;
}

TEST(HardwareStore, CopyDiagnosisPutsTheLiveReportWithTheShownTextOnTheClipboard)
{
    StoreRig r;
    r.tick(1, 0.5);
    HardwareStore::copyDiagnosis(*r.rig.monitor, "At 14:05: CPU was busy.");
    const QString text = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(text.contains("\nAt 14:05: CPU was busy.\n\nCPU      50%\n")) << text.toStdString();
}

}  // namespace
}  // namespace zentrol
