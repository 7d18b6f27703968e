// Where the hardware cards sit: the Overview's tile details, the health
// headline's keeping-awake line, the menu-bar battery detail. The readings
// come from fixtures (hwmon trees, plists, Bluetooth device lists) so the
// cards show their filled-in states; a second rig keeps what a machine
// without battery, fans or Bluetooth shows. Renders go to
// $ZENTROL_UI_SNAPSHOT_DIR when it is set.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QTranslator>

#include <map>
#include <mutex>

#include "Zentrol/Live/ProcessMonitor.h"
#include "Zentrol/Live/ZentrolNavigation.h"
#include "Zentrol/Hardware/AboutThisMacDisclosure.h"
#include "Zentrol/Hardware/BatteryChargeCards.h"
#include "Zentrol/Hardware/BluetoothBatteryStore.h"
#include "Zentrol/Hardware/BluetoothDevicesPanel.h"
#include "Zentrol/Hardware/CoreBarsPanel.h"
#include "Zentrol/Hardware/DriveHealthPanel.h"
#include "Zentrol/Hardware/DriveHealthStore.h"
#include "Zentrol/Hardware/HardwareServices.h"
#include "Zentrol/Live/HardwareStore.h"
#include "Zentrol/Hardware/KeepingAwakeViews.h"
#include "Zentrol/Hardware/MemoryPressureViews.h"
#include "Zentrol/Hardware/PowerAssertionStore.h"
#include "Zentrol/Hardware/SensorsPanel.h"
#include "Zentrol/Hardware/VolumesPanel.h"
#include "Zentrol/HelperClient/FanController.h"
#include "Zentrol/HelperClient/HelperConnection.h"
#include "Zentrol/HelperClient/HelperManager.h"
#include "Zentrol/MenuBar/MenuBarPanels.h"
#include "Zentrol/Overview/OverviewStyle.h"
#include "Zentrol/Overview/OverviewTile.h"
#include "Zentrol/Overview/OverviewView.h"
#include "Zentrol/Overview/TileDetailView.h"
#include "Zentrol/Overview/UsingTheMostPanel.h"
#include "Zentrol/Live/TimelineModel.h"
#include "core/system/BatterySessionTracker.h"
#include "platform/sim/InMemorySettingsStore.h"
#include "services/SensorReader.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/MonitorFakes.h"
#include "tests/ui/UiTestSupport.h"

namespace zentrol::test {
namespace {

class FixedHelper final : public HelperService {
public:
    Status status() const override { return Status::enabled; }
    Expected<void, Failure> registerService() override { return {}; }
    Expected<void, Failure> unregisterService() override { return {}; }
};

PlistValue::Dictionary dict(std::initializer_list<std::pair<const char*, PlistValue>> entries)
{
    PlistValue::Dictionary d;
    for (const auto& [k, v] : entries) d[k] = v;
    return d;
}

VolumeInfo volume(const char* path, const char* name, const char* fs, double totalGB, double freeGB, bool root,
                  bool internal)
{
    const auto bytes = [](double gb) { return static_cast<uint64_t>(gb * 1e9); };
    return VolumeInfo(path, name, fs, bytes(totalGB), bytes(freeGB), std::nullopt, true, internal, !internal, !internal,
                      root);
}

// The Overview on a monitor fed by hand, with the app's hardware models:
// drive health and Bluetooth batteries on fixture readers, the fan control
// on a helper that is enabled but never answers.
struct HardwareRig {
    MonitorRig rig;
    ZentrolNavigation nav;
    TimelineState history;
    TempDir dir;
    HelperConnection connection{HelperConnection::Options{dir.file("helper.sock"), "/nonexistent", 0, &rig.clock}};
    FixedHelper service;
    HelperManager manager{service, connection};
    FanController fans{FanController::Dependencies{rig.settings, connection, rig.clock,
                                                   [](std::function<void(SensorSnapshot)>) {}, [] { return true; }}};
    std::map<std::string, PlistValue::Dictionary> disks;
    // The fixture registry's devices, which the store reads on its own queue.
    std::mutex devicesLock;
    std::vector<BluetoothBatteryDevice> devices;
    HardwareServices services;
    std::unique_ptr<OverviewContext> context;

    HardwareRig()
    {
        manager.refresh();
        history.windowEnd = rig.clock.now();
        const auto disk = [this](const std::string& id) -> std::optional<PlistValue::Dictionary> {
            const auto it = disks.find(id);
            return it == disks.end() ? std::nullopt : std::optional(it->second);
        };
        services.drives = std::make_unique<DriveHealthStore>(
            disk, rig.settings, [](const DriveHealthStore::Notice&) {});
        services.bluetooth = std::make_unique<BluetoothBatteryStore>(
            [this] {
                const std::lock_guard lock(devicesLock);
                return devices;
            },
            nullptr, rig.settings, nullptr);
        context = std::make_unique<OverviewContext>(OverviewContext{*rig.monitor, nav, *rig.timeline, rig.settings,
                                                                    [this] { return history; }, &services, &fans,
                                                                    &manager});
    }

    // Puts `list` in the registry and has the store show it at once.
    void showDevices(std::vector<BluetoothBatteryDevice> list)
    {
        {
            const std::lock_guard lock(devicesLock);
            devices = list;
        }
        services.bluetooth->publish(std::move(list), std::nullopt);
    }

    void apply(HardwareSnapshot hardware, std::optional<PowerStatus> power = std::nullopt)
    {
        MonitorSnapshot s = rig.snapshot(0.42);
        s.system.hardware = std::move(hardware);
        if (power) {
            s.system.power = power;
            s.readings = s.readings.unionWith(HostReadings::power());
        }
        rig.monitor->apply(s);
        rig.clock.advance(2);
    }

    // A laptop with a hybrid CPU, a fan, swap in use, three volumes on two
    // drives, a battery on its own power and two Bluetooth devices.
    void fillWithFixtures()
    {
        disks["/"] = dict({{"DeviceIdentifier", PlistValue::string("nvme0n1p2")},
                           {"VirtualOrPhysical", PlistValue::string("Physical")}});
        disks["/home"] = dict({{"DeviceIdentifier", PlistValue::string("nvme0n1p3")},
                               {"VirtualOrPhysical", PlistValue::string("Physical")}});
        disks["/media/me/STICK"] = dict({{"DeviceIdentifier", PlistValue::string("sda1")},
                                         {"VirtualOrPhysical", PlistValue::string("Physical")}});
        disks["nvme0n1"] = dict({{"DeviceIdentifier", PlistValue::string("nvme0n1")},
                                 {"MediaName", PlistValue::string("Samsung SSD 980 PRO 1TB")},
                                 {"SMARTStatus", PlistValue::string("Verified")},
                                 {"Internal", PlistValue::boolean(true)},
                                 {"SolidState", PlistValue::boolean(true)}});
        disks["sda"] = dict({{"DeviceIdentifier", PlistValue::string("sda")},
                             {"MediaName", PlistValue::string("SanDisk Ultra")},
                             {"Internal", PlistValue::boolean(false)}});
        showDevices({{"04:4b:ed:aa:bb:cc", "Keyboard K380", BluetoothDeviceKind::keyboard, {{std::nullopt, 18}}},
                     {"11:22:33:44:55:66", "Sam’s Buds", BluetoothDeviceKind::headphones, {{"L", 80}, {"R", 75}}}});

        const Date start = rig.clock.now() + -4 * 3600.0;
        BatterySessionTracker tracker({{start, start + 3 * 3600, 100, 55, 3 * 3600}}, std::nullopt);
        rig.settings.set(BatterySessionTracker::settingsKey, PlistValue::data(*tracker.encoded()));

        PowerStatus battery;
        battery.percent = 64;
        battery.isOnACPower = false;
        battery.watts = 7.9;
        for (int i = 0; i < 30; ++i) {
            HardwareSnapshot hw;
            CPUDetail cpu;
            cpu.topology = CoreTopology::resolve(12, 8, 4, std::nullopt);
            std::vector<double> load;
            for (int c = 0; c < 12; ++c) load.push_back(std::fmod(0.13 * c + 0.03 * i, 1.0));
            cpu.perCore = load;
            hw.cpuDetail = cpu;
            hw.sensors = SensorReader::forLinux(fixturePath("hwmon/coretemp-fan"))->read();
            hw.swap = SwapUsage{4'000'000'000, static_cast<uint64_t>(600'000'000 + i * 20'000'000), false};
            hw.volumes = std::vector<VolumeInfo>{volume("/", "Debian", "ext4", 994, 182.2, true, true),
                                                 volume("/home", "home", "btrfs", 1200, 402.5, false, true),
                                                 volume("/media/me/STICK", "STICK", "vfat", 64, 12.4, false, false)};
            hw.volumesComplete = true;
            apply(hw, battery);
        }
        std::vector<std::string> paths{"/", "/home", "/media/me/STICK"};
        services.drives->apply(DriveHealthStore::read(paths, [this](const std::string& id) {
            const auto it = disks.find(id);
            return it == disks.end() ? std::nullopt : std::optional(it->second);
        }), paths);

        // An hour of history with a stretch of memory pressure.
        history.series.clear();
        const Date end = rig.clock.now();
        for (int i = 0; i < 360; ++i) {
            TimelineSample s;
            s.date = end.addingTimeInterval(-3600 + i * 10);
            s.span = 10;
            s.cpu = static_cast<float>(0.3 + 0.2 * std::sin(i / 17.0));
            s.memory = static_cast<float>(0.6 + 0.1 * std::sin(i / 40.0));
            s.pressure = i > 200 && i < 230 ? 2 : i > 300 && i < 306 ? 4 : 1;
            history.series.push_back(s);
        }
        history.windowEnd = end;
    }
};

std::vector<std::string> classNames(const std::vector<QWidget*>& widgets)
{
    std::vector<std::string> names;
    for (const QWidget* w : widgets) names.push_back(w->metaObject()->className());
    return names;
}

// The y of a widget inside the detail page.
int pageY(const QWidget* widget, const TileDetailView* detail) { return widget->mapTo(detail, QPoint(0, 0)).y(); }

void shoot(QWidget* widget, const QString& name, QSize size)
{
    widget->resize(size);
    advanceClock(0.5);
    for (bool dark : {false, true}) {
        setEnvironment(widget, dark, false, true);
        for (qreal scale : {1.0, 2.0}) {
            const QImage image = render(widget, scale);
            EXPECT_FALSE(image.isNull());
            saveSnapshot(image, QString("%1-%2-%3x.png").arg(name, dark ? "dark" : "light").arg(scale));
        }
    }
}

TEST(OverviewHardware, EachTileDetailHostsItsHardwareCardsInPlace)
{
    HardwareRig h;
    h.fillWithFixtures();
    OverviewView view(*h.context);
    setEnvironment(&view, false, false, true);
    view.resize(1000, 1400);
    view.show();

    using V = std::vector<std::string>;
    const struct {
        TileKind kind;
        V panels;
    } cases[] = {
        {TileKind::cpu, {"zentrol::CoreBarsPanel"}},
        {TileKind::memory, {"zentrol::SwapPanel"}},
        {TileKind::disk, {"zentrol::VolumesPanel", "zentrol::DriveHealthPanel"}},
        {TileKind::network, {}},
        {TileKind::gpu, {}},
        {TileKind::thermal, {"zentrol::SensorsPanel"}},
        {TileKind::battery, {"zentrol::BatteryChargeCards", "zentrol::BluetoothDevicesPanel", "zentrol::KeepingAwakePanel"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.kind)));
        view.openTile(c.kind);
        TileDetailView* detail = view.detail();
        ASSERT_TRUE(detail);
        ASSERT_EQ(detail->reading().kind, c.kind);
        EXPECT_EQ(classNames(detail->hardwarePanels()), c.panels);
        QTest::qWait(1);
        // The cards sit between the charts and the apps card, in order, and are shown.
        int last = -1;
        for (QWidget* panel : detail->hardwarePanels()) {
            EXPECT_TRUE(panel->isVisible()) << panel->metaObject()->className();
            EXPECT_GT(pageY(panel, detail), last);
            last = pageY(panel, detail);
        }
        if (detail->usage() && !detail->hardwarePanels().empty()) {
            EXPECT_GT(pageY(detail->usage(), detail), last) << "the apps card comes after the hardware cards";
        }
        EXPECT_EQ(detail->pressureBand() != nullptr, c.kind == TileKind::memory);
        EXPECT_EQ(detail->aboutThisMac() != nullptr, c.kind == TileKind::cpu);
        if (detail->aboutThisMac()) {
            EXPECT_FALSE(detail->aboutThisMac()->isExpanded()) << "the disclosure starts closed";
            EXPECT_GT(pageY(detail->aboutThisMac(), detail), pageY(detail->usage(), detail)) << "it ends the page";
        }
        view.closeDetail();
        EXPECT_FALSE(view.detail());
    }

    view.openTile(TileKind::thermal);
    auto* sensors = view.detail()->findChild<SensorsPanel*>();
    ASSERT_TRUE(sensors);
    EXPECT_TRUE(sensors->fanControl()) << "the fan control sits in the sensors card";
    EXPECT_EQ(view.detail()->pageTitle().toStdString(), "Thermal & Fans");

    // The disclosure is built closed again after it was opened.
    view.openTile(TileKind::cpu);
    view.detail()->aboutThisMac()->setExpanded(true);
    view.closeDetail();
    view.openTile(TileKind::cpu);
    EXPECT_FALSE(view.detail()->aboutThisMac()->isExpanded());

    // A replayed moment shows no hardware card; ending the replay brings them back.
    view.openTile(TileKind::battery);
    EXPECT_EQ(h.services.bluetooth->viewers(), 2) << "the page and its shown panel keep the devices read";
    h.history.replayDate = h.history.series[210].date;
    h.history.replayMoment = TimelineMoment{};
    h.history.replayMoment->sample = h.history.series[210];
    view.refresh();
    EXPECT_TRUE(view.detail()->hardwarePanels().empty());
    EXPECT_EQ(h.services.bluetooth->viewers(), 0) << "a replay reads no devices";
    h.history.replayDate.reset();
    h.history.replayMoment.reset();
    view.refresh();
    EXPECT_EQ(view.detail()->hardwarePanels().size(), 3u);
    view.closeDetail();
    EXPECT_EQ(h.services.bluetooth->viewers(), 0);
}

TEST(OverviewHardware, ClickingATileOpensItsCards)
{
    HardwareRig h;
    h.fillWithFixtures();
    OverviewView view(*h.context);
    setEnvironment(&view, false, false, true);
    view.resize(1000, 1000);
    view.show();
    view.refresh();
    for (OverviewTile* tile : view.grid()->tiles()) {
        const TileKind kind = tile->reading().kind;
        SCOPED_TRACE(std::string(rawValue(kind)));
        QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
        EXPECT_EQ(h.nav.focusedTile(), kind);
        ASSERT_TRUE(view.detail());
        if (kind == TileKind::disk) {
            EXPECT_TRUE(view.detail()->findChild<DriveHealthPanel*>());
        }
        if (kind == TileKind::battery) {
            EXPECT_TRUE(view.detail()->findChild<KeepingAwakePanel*>());
        }
        view.closeDetail();
        EXPECT_FALSE(h.nav.focusedTile());
    }
}

TEST(OverviewHardware, AMachineWithoutBatteryFansOrBluetoothShowsWhatItLacks)
{
    HardwareRig h;  // nothing read yet, no power source, no devices
    OverviewView view(*h.context);
    setEnvironment(&view, false, false, true);
    view.resize(1000, 1400);
    view.show();

    view.openTile(TileKind::battery);
    EXPECT_EQ(classNames(view.detail()->hardwarePanels()), (std::vector<std::string>{
                                                               "zentrol::BluetoothDevicesPanel", "zentrol::KeepingAwakePanel"}))
        << "no power reading, no charge cards";
    auto* devices = view.detail()->findChild<BluetoothDevicesPanel*>();
    EXPECT_FALSE(devices->isVisible()) << "no device, no room taken";
    EXPECT_EQ(h.services.bluetooth->viewers(), 1) << "yet the store keeps looking";
    shoot(&view, "overview-hw-battery-none", QSize(1000, 1100));

    // A device turning up shows the card.
    h.showDevices({{"aa:bb:cc:dd:ee:ff", "MX Master 3S", BluetoothDeviceKind::mouse, {{std::nullopt, 64}}}});
    EXPECT_TRUE(devices->isVisible());

    // The first power reading brings the charge cards.
    PowerStatus status;
    status.percent = 90;
    status.isOnACPower = true;
    h.apply({}, status);
    view.refresh();
    EXPECT_TRUE(view.detail()->findChild<BatteryChargeCards*>());

    view.openTile(TileKind::thermal);
    EXPECT_EQ(view.detail()->pageTitle().toStdString(), "Thermal") << "no fan, plain title";
    shoot(&view, "overview-hw-thermal-none", QSize(1000, 900));
    view.openTile(TileKind::cpu);
    shoot(&view, "overview-hw-cpu-none", QSize(1000, 1300));
    view.openTile(TileKind::memory);
    EXPECT_FALSE(view.detail()->findChild<SwapPanel*>()->isVisible()) << "no swap in use, no card";
}

TEST(OverviewHardware, TheHeadlineCarriesTheAwakeLineAndCopiesTheDiagnosis)
{
    HardwareRig h;
    h.fillWithFixtures();
    OverviewView view(*h.context);
    setEnvironment(&view, false, false, true);
    view.resize(1000, 900);
    view.show();
    view.refresh();
    QTest::qWait(1);
    ASSERT_TRUE(view.awakeLine());
    EXPECT_TRUE(view.awakeLine()->isHoldingDemand()) << "on battery the line keeps the assertions read";
    EXPECT_GT(view.awakeLine()->y(), view.headline()->y());
    EXPECT_EQ(view.awakeLine()->height(), 0) << "nothing named yet";

    ASSERT_TRUE(view.headline()->copyButton());
    QApplication::clipboard()->clear();
    QTest::mouseClick(view.headline()->copyButton(), Qt::LeftButton);
    const QString report = QApplication::clipboard()->text();
    EXPECT_TRUE(report.startsWith("Zentrol — Mac health, ")) << report.toStdString();
    EXPECT_TRUE(report.contains(view.headline()->sentence())) << report.toStdString();
    EXPECT_TRUE(report.contains("Battery")) << report.toStdString();

    // A replayed moment says when.
    h.history.replayDate = h.history.series[210].date;
    h.history.replayMoment = TimelineMoment{};
    h.history.replayMoment->sample = h.history.series[210];
    view.refresh();
    EXPECT_TRUE(view.headline()->sentence().startsWith("At ")) << view.headline()->sentence().toStdString();
    h.history.replayDate.reset();
    h.history.replayMoment.reset();
    view.refresh();
    view.hide();
    EXPECT_FALSE(view.awakeLine()->isHoldingDemand());
}

// Marks every text of the app's own table, so a test sees which texts were looked up.
class MarkingTranslator final : public QTranslator {
public:
    explicit MarkingTranslator(int copies = 1) : copies_(copies) {}
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        if (QByteArrayView(context) != "Zentrol") return {};
        QStringList copies;
        for (int i = 0; i < copies_; ++i) copies << QString::fromUtf8(source);
        return QStringLiteral("«") + copies.join(' ') + QStringLiteral("»");
    }

private:
    int copies_;
};

// Eight percent on battery for longer than the 30 s a condition needs to show.
void drainBattery(HardwareRig& h)
{
    PowerStatus low;
    low.percent = 8;
    low.isOnACPower = false;
    for (int i = 0; i < 20; ++i) h.apply(HardwareSnapshot{}, low);
}

TEST(OverviewHardware, TheHeadlineLooksUpItsSentenceHelpAndHint)
{
    HardwareRig h;
    OverviewView view(*h.context);
    view.refresh();
    EXPECT_EQ(view.headline()->toolTip(), view.headline()->sentence()) << "all calm: no tile to name";
    EXPECT_EQ(view.headline()->accessibleDescription(), "");

    drainBattery(h);
    view.refresh();
    const QString sentence = view.headline()->sentence();
    ASSERT_EQ(h.rig.monitor->hardware().health().tile(), TileKind::battery) << sentence.toStdString();
    EXPECT_EQ(view.headline()->toolTip(), sentence + " Show Battery details.");
    EXPECT_EQ(view.headline()->accessibleDescription(), "Shows Battery details");

    MarkingTranslator marks;
    QCoreApplication::installTranslator(&marks);
    view.refresh();
    EXPECT_EQ(view.headline()->sentence(), sentence) << "the copied report keeps the text as written";
    EXPECT_EQ(view.headline()->shownSentence(), "«" + sentence + "»");
    EXPECT_EQ(view.headline()->accessibleName(), "«" + sentence + "»");
    EXPECT_EQ(view.headline()->toolTip(), "«" + sentence + " Show Battery details.»");
    EXPECT_EQ(view.headline()->accessibleDescription(), "«Shows Battery details»");
    AwakeHolder editor{"Video Editor", 10, false, PowerAssertionEffect::preventsDisplaySleep, {"Rendering video"}};
    EXPECT_EQ(KeepingAwakeList::detailText(editor, false), "«Prevents display sleep · Rendering video»")
        << "the keeping-awake detail line is looked up whole";
    // The cards' composed texts are looked up whole too.
    EXPECT_EQ(SensorsPanel::fanAccessibilityLabel(FanReading{0, 1500, 0, 6000}), "«Fan 1 1500 rpm, 25% of maximum»");
    EXPECT_EQ(SensorsPanel::allSensorsHeader(SensorSnapshot{}), "«All Sensors» (0)");
    EXPECT_EQ(VolumesPanel::detailText(volume("/", "Debian", "ext4", 994, 182.2, true, true)),
              "«ext4 · 182.2 GB free of 994.0 GB»");
    QCoreApplication::removeTranslator(&marks);
}

TEST(OverviewHardware, TheHeadlineSelectsTheNamedAppAndWaitsForAReplayedMomentToLoad)
{
    HardwareRig h;
    ProcessRow editor;
    editor.sample.pid = 10;
    editor.sample.name = "editor";
    editor.sample.path = "/opt/editor/editor";
    editor.sample.uid = 1000;
    editor.sample.startTime = Date::fromTimeIntervalSince1970(1'700'000'000);
    editor.cpuPercent = 380;
    h.rig.apps.apps = {{10, "Video Editor", RunningApplication::ActivationPolicy::regular, {}, {1}}};
    for (int i = 0; i < 20; ++i) {
        MonitorSnapshot s = h.rig.snapshot(0.95, {editor});
        s.includesProcesses = true;
        h.rig.monitor->apply(s);
        h.rig.clock.advance(2);
    }
    const HealthDiagnosis live = h.rig.monitor->hardware().health();
    ASSERT_EQ(live.tile(), TileKind::cpu) << live.sentence;
    ASSERT_TRUE(live.focusApp && live.focusApp->rowID) << live.sentence;

    OverviewView view(*h.context);
    view.resize(1000, 900);
    view.show();
    view.refresh();
    std::vector<TileKind> opened;
    QObject::connect(view.headline(), &HealthHeadline::open, [&](TileKind kind) { opened.push_back(kind); });
    const QPoint onSentence(60, view.headline()->height() / 2);
    QTest::mouseClick(view.headline(), Qt::LeftButton, {}, onSentence);
    EXPECT_EQ(opened, std::vector<TileKind>{TileKind::cpu});
    EXPECT_EQ(h.nav.selection(), live.focusApp->rowID) << "live, the app it names is selected first";
    h.nav.setFocusedTile(std::nullopt);  // back to the overview's headline
    QTest::qWait(1);

    // A replay whose moment is still loading keeps the live line.
    h.history.replayDate = h.rig.clock.now() + -600.0;
    view.refresh();
    EXPECT_EQ(view.headline()->sentence().toStdString(), live.sentence);

    // A moment with nothing recorded says so, calmly, and opens nothing.
    h.history.replayMoment = TimelineMoment{*h.history.replayDate, std::nullopt, std::nullopt};
    view.refresh();
    EXPECT_EQ(view.headline()->sentence(), "Nothing was recorded at this moment.");
    QTest::mouseClick(view.headline(), Qt::LeftButton, {}, onSentence);
    EXPECT_EQ(opened.size(), 1u);
    h.history.replayDate.reset();
    h.history.replayMoment.reset();
    view.hide();
}

TEST(OverviewHardware, TheMenuBarHealthRowOpensTheConditionsTileAndIsOffWhenCalm)
{
    HardwareRig h;
    int opened = 0;
    const MenuBarPanelContext context{*h.rig.monitor, *h.rig.timeline, h.nav, nullptr, h.rig.clock, {},
                                      [&] { ++opened; }};
    std::unique_ptr<QWidget> calmPanel(makeMetricPanel(MenuBarMetric::cpu, context));
    auto* calm = calmPanel->findChild<QWidget*>("healthSentence");
    ASSERT_TRUE(calm);
    EXPECT_FALSE(calm->isEnabled());
    EXPECT_EQ(calm->accessibleDescription(), "");
    EXPECT_EQ(calm->toolTip().toStdString(), h.rig.monitor->hardware().health().sentence);
    h.nav.setSection(ZentrolSection::network);
    calmPanel->show();
    QTest::mouseClick(calm, Qt::LeftButton);
    EXPECT_EQ(opened, 0) << "all calm names nothing to open";
    EXPECT_EQ(h.nav.section(), ZentrolSection::network);

    drainBattery(h);
    const std::string sentence = h.rig.monitor->hardware().health().sentence;
    EXPECT_TRUE(calm->isEnabled()) << "the row follows the store's diagnosis";
    EXPECT_EQ(calm->toolTip().toStdString(), sentence);
    EXPECT_EQ(calm->accessibleName().toStdString(), sentence);
    EXPECT_EQ(calm->accessibleDescription(), "Opens Zentrol on the details");
    QTest::mouseClick(calm, Qt::LeftButton);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(h.nav.section(), ZentrolSection::overview);
    EXPECT_EQ(h.nav.focusedTile(), TileKind::battery);
    shoot(calmPanel.get(), "menubar-health-row-battery-low", calmPanel->sizeHint());

    // A sentence too long for one line wraps onto a second within the row.
    MarkingTranslator longer(4);
    QCoreApplication::installTranslator(&longer);
    calm->resize(calm->width() - 1, calm->height());
    EXPECT_LE(calm->height(), 40) << "two lines, no more";
    shoot(calmPanel.get(), "menubar-health-row-two-lines", calmPanel->sizeHint());
    QCoreApplication::removeTranslator(&longer);
}

TEST(OverviewHardware, TheMenuBarBatteryDetailListsAwakeHoldersAndDevices)
{
    HardwareRig h;
    const MenuBarPanelContext context{*h.rig.monitor, *h.rig.timeline, h.nav,   nullptr, h.rig.clock, {}, {},
                                      h.services.bluetooth.get(),       &h.rig.settings};
    MenuBarMetricDetail cpu(MenuBarMetric::cpu, context);
    EXPECT_FALSE(cpu.awakeList());
    EXPECT_FALSE(cpu.bluetoothPanel());

    MenuBarMetricDetail battery(MenuBarMetric::battery, context);
    battery.resize(276, battery.sizeHint().height());
    battery.show();
    ASSERT_TRUE(battery.awakeList());
    ASSERT_TRUE(battery.bluetoothPanel());
    const int bare = battery.sizeHint().height();
    EXPECT_EQ(battery.bluetoothPanel()->height(), 0) << "no device, nothing shown";

    h.showDevices({{"aa:bb:cc:dd:ee:ff", "MX Master 3S", BluetoothDeviceKind::mouse, {{std::nullopt, 64}}}});
    EXPECT_GT(battery.sizeHint().height(), bare + 10) << "the devices add their rows under the apps";
    battery.resize(276, battery.sizeHint().height());
    EXPECT_GT(battery.bluetoothPanel()->height(), 0);
    EXPECT_EQ(battery.bluetoothPanel()->geometry().bottom() + 1, battery.height());

    // Without a Bluetooth store the detail leaves the devices out.
    MenuBarPanelContext bare2 = context;
    bare2.bluetooth = nullptr;
    MenuBarMetricDetail noDevices(MenuBarMetric::battery, bare2);
    EXPECT_TRUE(noDevices.awakeList());
    EXPECT_FALSE(noDevices.bluetoothPanel());

    QWidget* panel = makeMetricPanel(MenuBarMetric::battery, context);
    panel->resize(panel->sizeHint());
    shoot(panel, "menubar-battery-devices", panel->sizeHint());
    delete panel;
}

// Each detail page shows the fixture machine's readings: its core
// clusters, swap, volumes and drives, sensors and fan, battery, charge
// history and Bluetooth devices.
TEST(OverviewHardware, DetailPagesShowTheFixtureReadings)
{
    HardwareRig h;
    h.fillWithFixtures();
    OverviewView view(*h.context);
    setEnvironment(&view, false, false, true);
    view.show();
    view.refresh();
    shoot(&view, "overview-hw-page", QSize(1000, 900));
    const struct {
        TileKind kind;
        QStringList shows;
    } pages[] = {
        {TileKind::cpu, {"8 P · 4 E", "Performance", "Efficiency", "About This Mac"}},
        {TileKind::memory, {"Swap used", "1.10 GB of 3.73 GB"}},
        {TileKind::disk,
         {"Debian", "ext4 · 182.2 GB free of 994.0 GB", "btrfs · 402.5 GB free of 1.20 TB", "vfat · 12.4 GB free of 64.0 GB",
          "Samsung SSD 980 PRO 1TB", "SanDisk Ultra", "Verified"}},
        {TileKind::thermal, {"Fan 1", "1500 rpm", "45°"}},
        {TileKind::battery,
         {"Battery 64% · 7.9 W", "3h 0m", "100% → 55%", "Keyboard K380", "Sam’s Buds", "L 80% · R 75%"}},
    };
    for (const auto& page : pages) {
        const QString name = QString::fromLatin1(rawValue(page.kind).data());
        SCOPED_TRACE(name.toStdString());
        view.openTile(page.kind);
        if (page.kind == TileKind::cpu) view.detail()->aboutThisMac()->setExpanded(true);
        shoot(&view, "overview-hw-" + name, QSize(1000, 2000));
        expectPainted(&view, page.shows);
        shoot(&view, "overview-hw-narrow-" + name, QSize(620, 2400));
    }
}

}  // namespace
}  // namespace zentrol::test
