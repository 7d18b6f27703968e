// Renders the hardware panels in light and dark at 1x and 2x to
// $ZENTROL_UI_SNAPSHOT_DIR (when set), with fixture data and with what this
// machine really reports, and checks what can be checked without eyes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>

#include <atomic>
#include <limits>

#include "Zentrol/Hardware/AboutThisMacDisclosure.h"
#include "Zentrol/Hardware/BatteryChargeCards.h"
#include "Zentrol/Hardware/BluetoothBatteryStore.h"
#include "Zentrol/Hardware/BluetoothDevicesPanel.h"
#include "Zentrol/Hardware/CoreBarsPanel.h"
#include "Zentrol/Common/PaintedAccessibility.h"
#include "Zentrol/Hardware/DriveHealthPanel.h"
#include "Zentrol/Hardware/DriveHealthStore.h"
#include "Zentrol/Hardware/MemoryPressureViews.h"
#include "Zentrol/Hardware/VolumesPanel.h"
#include "Zentrol/Hardware/HardwarePanels.h"
#include "Zentrol/Live/HardwareStore.h"
#include "Zentrol/Hardware/KeepingAwakeViews.h"
#include "Zentrol/Hardware/PowerAssertionStore.h"
#include "Zentrol/Hardware/SensorsPanel.h"
#include "Zentrol/HelperClient/FanControlPanel.h"
#include "Zentrol/HelperClient/FanCurveEditor.h"
#include "Zentrol/HelperClient/FanController.h"
#include "Zentrol/HelperClient/HelperConnection.h"
#include "Zentrol/HelperClient/HelperManager.h"
#include "Zentrol/Live/ZentrolNavigation.h"
#include "Zentrol/Views/HUDTheme.h"
#include "halvora/HalvoraEnvironment.h"
#include "halvora/HalvoraSymbol.h"
#include "halvora/HalvoraThemeColor.h"
#include "halvora/HalvoraToggle.h"
#include "core/system/SensorFormat.h"
#include "core/system/VolumeList.h"
#include "platform/linux/LinuxSystemReader.h"
#include "platform/sim/InMemorySettingsStore.h"
#include "services/HardwareSampler.h"
#include "services/SensorReader.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/MonitorFakes.h"
#include "tests/ui/UiTestSupport.h"

namespace zentrol {
namespace {

using test::Look;
using test::looks;

// A window in the app's background colour holding one panel at a set width.
class Stage : public QWidget {
public:
    explicit Stage(QWidget* panel, int width = 440)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(16, 16, 16, 16);
        layout->addWidget(panel);
        layout->addStretch();
        panel->setParent(this);
        const int h = panel->hasHeightForWidth() ? panel->heightForWidth(width - 32) : panel->sizeHint().height();
        resize(width, h + 32);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), HalvoraThemeColor::resolve(HalvoraThemeColor::Token::background, this));
    }
};

// The appearance's density for the life of the value.
struct DensityGuard {
    HUDAppearance saved = HUDAppearance::current();
    explicit DensityGuard(HUDDensity density)
    {
        HUDAppearance changed = saved;
        changed.density = density;
        HUDAppearance::setCurrent(changed);
        HalvoraEnvironment::refreshAll();
    }
    ~DensityGuard()
    {
        HUDAppearance::setCurrent(saved);
        HalvoraEnvironment::refreshAll();
    }
};

void hardwareGalleryRenderAll(Stage& stage, const std::string& name)
{
    for (const Look& look : looks) {
        SCOPED_TRACE(look.name);
        test::setEnvironment(&stage, look.dark);
        const QImage image = test::render(&stage, look.ratio);
        EXPECT_FALSE(image.isNull());
        test::saveSnapshot(image, QString::fromStdString("hardware-" + name + "-" + look.name + ".png"));
    }
}

void applyHardware(test::MonitorRig& rig, HardwareSnapshot hardware)
{
    MonitorSnapshot s = rig.snapshot();
    s.system.hardware = std::move(hardware);
    rig.monitor->apply(s);
}

TEST(HardwareGallery, CoreBarsOfAHybridCPUAndBeforeTheFirstReading)
{
    test::MonitorRig rig;
    auto* waiting = new CoreBarsPanel(rig.monitor->hardware());
    Stage empty(waiting);
    hardwareGalleryRenderAll(empty, "corebars-measuring");

    CPUDetail detail;
    detail.topology = CoreTopology::resolve(12, 8, 4, std::nullopt);
    ASSERT_EQ(detail.topology.kinds.size(), 12u);
    for (size_t i = 0; i < 12; ++i)
        EXPECT_EQ(detail.topology.kinds[i], i < 4 ? CoreKind::efficiency : CoreKind::performance) << i;
    EXPECT_EQ(detail.topology.summary(), "8 P · 4 E");
    detail.perCore = std::vector<double>{0.12, 0.05, 0.3, 0.0, 0.92, 0.61, 0.44, 0.2, 1.3, 0.75, 0.33, 0.08};
    HardwareSnapshot hw;
    hw.cpuDetail = detail;
    applyHardware(rig, hw);
    const auto clusters = CoreCluster::clusters(*detail.perCore, detail.topology);
    ASSERT_EQ(clusters.size(), 2u);
    EXPECT_EQ(clusters[0].kind, CoreKind::performance);
    EXPECT_EQ(clusters[0].bars.size(), 8u);
    EXPECT_EQ(clusters[1].bars.size(), 4u);
    EXPECT_EQ(CoreBarsPanel::barToolTip(clusters[1].bars[0]).toStdString(), "Core 1: 12%");
    auto* panel = new CoreBarsPanel(rig.monitor->hardware());
    Stage hybrid(panel);
    hardwareGalleryRenderAll(hybrid, "corebars-hybrid");

    // This machine, through the real sampler.
    test::MonitorRig live;
    LinuxSystemReader reader;
    HardwareSampler sampler(reader);
    const Date now = live.clock.now();
    sampler.sample(now, SamplerDemand::cpuDetail(), std::nullopt);
    ::usleep(200'000);
    applyHardware(live, sampler.sample(now + 1, SamplerDemand::cpuDetail(), std::nullopt));
    Stage machine(new CoreBarsPanel(live.monitor->hardware()));
    hardwareGalleryRenderAll(machine, "corebars-this-machine");
}

TEST(HardwareGallery, SensorsFromTheHwmonFixtureAndFromThisMachine)
{
    test::MonitorRig rig;
    Stage reading(new SensorsPanel(rig.monitor->hardware()));
    hardwareGalleryRenderAll(reading, "sensors-reading");

    auto fixture = SensorReader::forLinux(test::fixturePath("hwmon/desktop"))->read();
    auto coretemp = SensorReader::forLinux(test::fixturePath("hwmon/coretemp-fan"))->read();
    ASSERT_EQ(coretemp.fans.size(), 1u);
    EXPECT_EQ(SensorsPanel::fanAccessibilityLabel(coretemp.fans[0]).toStdString(), "Fan 1 1500 rpm, 25% of maximum");
    EXPECT_EQ(SensorsPanel::allSensorsHeader(coretemp).toStdString(), "All Sensors (1)");
    HardwareSnapshot hw;
    hw.sensors = fixture;
    applyHardware(rig, hw);
    Stage desktop(new SensorsPanel(rig.monitor->hardware(), true));
    hardwareGalleryRenderAll(desktop, "sensors-desktop-fixture");
    auto* collapsedPanel = new SensorsPanel(rig.monitor->hardware(), false);
    Stage collapsed(collapsedPanel);
    hardwareGalleryRenderAll(collapsed, "sensors-desktop-fixture-collapsed");
    // What assistive technology finds: the hottest figures, each fan row as
    // one element, and the group header as a button that opens the group.
    collapsedPanel->show();
    QStringList names;
    QAccessibleInterface* header = nullptr;
    for (QAccessibleInterface* e : paintedAccessibleChildren(collapsedPanel)) {
        names << e->text(QAccessible::Name);
        if (e->role() == QAccessible::Button) header = e;
    }
    EXPECT_TRUE(names.contains(QStringLiteral("Hottest CPU ") + QString::fromStdString(SensorFormat::temperatureText(
                                                                      fixture.hottest(SensorGroup::cpu)->celsius))))
        << names.join(" / ").toStdString();
    for (const FanReading& fan : fixture.fans) EXPECT_TRUE(names.contains(SensorsPanel::fanAccessibilityLabel(fan)));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->text(QAccessible::Name), SensorsPanel::allSensorsHeader(fixture));
    header->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(collapsedPanel->showAll());
    collapsedPanel->setShowAll(false);

    // Fan rows follow the appearance's density: 27 points, 20 when compact.
    EXPECT_EQ(collapsedPanel->fanRowHeight(), 27);
    const int regular = collapsedPanel->heightForWidth(400);
    {
        DensityGuard density(HUDDensity::compact);
        EXPECT_EQ(collapsedPanel->fanRowHeight(), 20);
        EXPECT_EQ(regular - collapsedPanel->heightForWidth(400), static_cast<int>(fixture.fans.size()) * 7);
        Stage dense(new SensorsPanel(rig.monitor->hardware(), false));
        hardwareGalleryRenderAll(dense, "sensors-desktop-fixture-compact-density");
    }

    test::MonitorRig live;
    HardwareSnapshot real;
    real.sensors = SensorReader::forLinux()->read();
    applyHardware(live, real);
    Stage machine(new SensorsPanel(live.monitor->hardware()));
    hardwareGalleryRenderAll(machine, "sensors-this-machine");
}

class FixedHelperService final : public HelperService {
public:
    explicit FixedHelperService(Status status) : status_(status) {}
    Status status() const override { return status_; }
    Expected<void, Failure> registerService() override { return {}; }
    Expected<void, Failure> unregisterService() override { return {}; }
    Status status_;
};

// The fan block of the sensors card: the controller talks to no helper here,
// so it stays in automatic mode.
struct FanControlRig {
    test::TempDir dir;
    ManualClock clock{Date::fromTimeIntervalSince1970(1'750'000'000)};
    InMemorySettingsStore settings;
    HelperConnection connection{HelperConnection::Options{dir.file("helper.sock"), "/nonexistent", 0, &clock}};
    FixedHelperService service;
    HelperManager manager{service, connection};
    FanController fans{FanController::Dependencies{settings, connection, clock,
                                                   [](std::function<void(SensorSnapshot)>) {}, [] { return true; }}};
    explicit FanControlRig(HelperService::Status status) : service(status) { manager.refresh(); }
};

SensorSnapshot twoFans(std::optional<double> secondMax = 6000)
{
    TemperatureReading cpu;
    cpu.id = "coretemp/temp1";
    cpu.label = "Package id 0";
    cpu.group = SensorGroup::cpu;
    cpu.celsius = 58;
    TemperatureReading nvme = cpu;
    nvme.id = "nvme/temp1";
    nvme.label = "Composite";
    nvme.group = SensorGroup::storage;
    nvme.celsius = 41;
    FanReading a;
    a.index = 0;
    a.rpm = 1500;
    a.minRPM = 1200;
    a.maxRPM = 6000;
    FanReading b = a;
    b.index = 1;
    b.rpm = 2350;
    b.maxRPM = secondMax;
    return SensorSnapshot({cpu, nvme}, {a, b});
}

TEST(HardwareGallery, TheFanControlSitsUnderTheFanRowsOnlyWhileTheHelperIsEnabled)
{
    test::MonitorRig rig;
    HardwareSnapshot hw;
    hw.sensors = twoFans();
    applyHardware(rig, hw);

    FanControlRig off(HelperService::Status::notRegistered);
    auto* plain = new SensorsPanel(rig.monitor->hardware());
    const int withoutFanControl = plain->heightForWidth(408);
    auto* hidden = new SensorsPanel(rig.monitor->hardware());
    hidden->setFanControl(off.fans, off.manager);
    EXPECT_EQ(hidden->heightForWidth(408), withoutFanControl) << "no helper: no title, no hint, nothing";
    delete plain;
    delete hidden;

    FanControlRig on(HelperService::Status::enabled);
    auto* panel = new SensorsPanel(rig.monitor->hardware(), true);
    panel->setFanControl(on.fans, on.manager);
    EXPECT_GE(panel->minimumSizeHint().width(), panel->fanControl()->minimumSizeHint().width() + 24)
        << "the mode picker is never cut";
    Stage stage(panel, 560);
    stage.show();
    QTest::qWait(20);
    ASSERT_TRUE(panel->fanControl());
    EXPECT_EQ(panel->fanControl()->usableFans().size(), 2u);
    EXPECT_GT(panel->heightForWidth(408), withoutFanControl);
    EXPECT_EQ(panel->fanControl()->statusText(), "macOS controls the fans.");
    const QRect fanBlock = panel->fanControl()->geometry();
    EXPECT_GT(fanBlock.height(), 0);
    EXPECT_LE(fanBlock.bottom(), panel->height() - 12) << "inside the card's padding";
    hardwareGalleryRenderAll(stage, "sensors-with-fan-control");

    // A fan without a usable maximum is not offered; the block stays for the other.
    HardwareSnapshot oneUsable;
    oneUsable.sensors = twoFans(std::nullopt);
    applyHardware(rig, oneUsable);
    EXPECT_EQ(panel->fanControl()->usableFans().size(), 1u);
}

TEST(HardwareGallery, TheAwakeHeadlineNamesTheAppOnlyOnBattery)
{
    test::MonitorRig rig;
    ProcessRow editor;
    editor.sample.pid = 10;
    editor.sample.name = "editor";
    editor.sample.path = "/opt/editor/editor";
    editor.sample.uid = 1000;
    editor.sample.startTime = Date::fromTimeIntervalSince1970(1'700'000'000);
    rig.apps.apps = {{10, "Video Editor", RunningApplication::ActivationPolicy::regular, {}, {1}}};
    const auto tick = [&](bool onAC) {
        MonitorSnapshot s = rig.snapshot(0.1, {editor});
        s.includesProcesses = true;
        s.system.power = PowerStatus{};
        s.system.power->percent = 0.64;
        s.system.power->isOnACPower = onAC;
        s.readings = s.readings.unionWith(HostReadings::power());
        rig.monitor->apply(s);
    };
    tick(true);
    Date now = rig.clock.now();
    PowerAssertion video{10, "PreventUserIdleDisplaySleep", PowerAssertionEffect::preventsDisplaySleep, "Rendering video", {}};
    // Polls (while the line holds demand) read the same assertion again.
    PowerAssertionStore store([video] { return std::vector<PowerAssertion>{video}; }, [&] { return now; },
                              [](int32_t) -> std::optional<Date> { return std::nullopt; });
    store.apply({video});
    now = now + 3900;
    store.apply({video});
    ZentrolNavigation navigation;

    auto* button = new AwakeHeadlineButton(store, *rig.monitor, rig.timeline.get(), &navigation);
    Stage stage(button, 520);
    stage.show();
    EXPECT_FALSE(button->text()) << "on AC power there is no line";
    EXPECT_FALSE(button->isHoldingDemand()) << "and no polling";

    tick(false);
    ASSERT_TRUE(button->text());
    EXPECT_EQ(button->text()->toStdString(), "Video Editor is keeping your Mac awake (1 h 05 min).");
    EXPECT_TRUE(button->isHoldingDemand());
    stage.resize(520, button->sizeHint().height() + 32);
    hardwareGalleryRenderAll(stage, "awake-headline");

    rig.timeline->setReplayDate(now);
    EXPECT_FALSE(button->text()) << "no line while a moment is replayed";
    EXPECT_TRUE(button->isHoldingDemand()) << "but the demand stays while on battery";
    rig.timeline->setReplayDate(std::nullopt);
    QTest::qWait(20);  // the layout follows the line's return
    ASSERT_GT(button->height(), 0);

    navigation.setSection(ZentrolSection::processes);
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(40, button->height() / 2));
    EXPECT_EQ(navigation.section(), ZentrolSection::overview);
    EXPECT_EQ(navigation.focusedTile(), TileKind::battery);
    stage.hide();
    EXPECT_FALSE(button->isHoldingDemand()) << "a hidden window holds no demand";
    store.endDemand();
}

TEST(HardwarePanels, EachTileGetsItsPanelsInOrder)
{
    test::MonitorRig rig;
    FanControlRig fans(HelperService::Status::enabled);
    QWidget parent;
    const auto names = [&](TileKind kind) {
        std::vector<std::string> out;
        for (QWidget* w : makeHardwarePanels(kind, {*rig.monitor, rig.settings, nullptr, nullptr, &fans.fans, &fans.manager},
                                             &parent))
            out.push_back(w->metaObject()->className());
        return out;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(names(TileKind::cpu), V{"zentrol::CoreBarsPanel"});
    EXPECT_EQ(names(TileKind::memory), V{"zentrol::SwapPanel"});
    EXPECT_EQ(names(TileKind::disk), V{"zentrol::VolumesPanel"}) << "no drive-health store, no drive panel";
    EXPECT_EQ(names(TileKind::thermal), V{"zentrol::SensorsPanel"});
    EXPECT_EQ(names(TileKind::battery), V{"zentrol::KeepingAwakePanel"}) << "no power reading, no charge cards";
    EXPECT_TRUE(names(TileKind::network).empty());
    EXPECT_TRUE(names(TileKind::gpu).empty());
    auto* sensors = parent.findChild<SensorsPanel*>();
    ASSERT_TRUE(sensors);
    EXPECT_TRUE(sensors->fanControl()) << "the fan control sits in the sensors card";
}

// The symbol among `symbols` that heads the line of `list` whose detail
// reads `detail`: its icon column (16 points, left of the texts) compared,
// shape for shape, with each symbol drawn alone.
QString symbolHeading(QWidget* list, const QString& detail, const QStringList& symbols)
{
    std::optional<qreal> baseline;
    for (const test::PaintedText& text : test::paintedTexts(list))
        if (text.text == detail) baseline = text.at.y();
    if (!baseline) return QStringLiteral("no line reads “%1”").arg(detail);
    QImage painted(list->size(), QImage::Format_ARGB32);
    painted.fill(Qt::transparent);
    list->render(&painted, QPoint(), QRegion(), QWidget::DrawChildren);
    // A system holder's icon is drawn faint.
    const auto inked = [](const QImage& image, int x, int y) { return image.valid(x, y) && qAlpha(image.pixel(x, y)) > 16; };
    QString best;
    int bestScore = std::numeric_limits<int>::min();
    for (const QString& symbol : symbols) {
        QImage alone(16, 16, QImage::Format_ARGB32);
        alone.fill(Qt::transparent);
        {
            QPainter p(&alone);
            p.setRenderHint(QPainter::Antialiasing);
            HalvoraSymbol::paint(p, symbol, QRectF(0, 0, 16, 16), 11, Qt::black);
        }
        // The icon sits beside the name, its top about 21 points above the
        // detail's baseline; the line above lies further up.
        for (int top = static_cast<int>(*baseline) - 28; top <= static_cast<int>(*baseline) - 14; ++top) {
            int score = 0;
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x) {
                    const bool mine = inked(alone, x, y), there = inked(painted, x, top + y);
                    score += mine && there ? 1 : (mine != there ? -1 : 0);
                }
            if (score > bestScore) {
                bestScore = score;
                best = symbol;
            }
        }
    }
    return best;
}

TEST(HardwareGallery, KeepingAwakeWithHoldersAndOnThisMachine)
{
    test::MonitorRig rig;
    ProcessRow editor;
    editor.sample = {};
    editor.sample.pid = 10;
    editor.sample.name = "editor";
    editor.sample.path = "/opt/editor/editor";
    editor.sample.uid = 1000;
    editor.sample.startTime = Date::fromTimeIntervalSince1970(1'700'000'000);
    ProcessRow daemon = editor;
    daemon.sample.pid = 20;
    daemon.sample.name = "backupd";
    daemon.sample.path = "/usr/sbin/backupd";
    daemon.sample.uid = 0;
    rig.apps.apps = {{10, "Video Editor", RunningApplication::ActivationPolicy::regular, {}, {1}}};
    MonitorSnapshot s = rig.snapshot(0.1, {editor, daemon});
    s.includesProcesses = true;
    rig.monitor->apply(s);

    Date now = rig.clock.now();
    PowerAssertionStore store([] { return std::vector<PowerAssertion>{}; }, [&] { return now; },
                              [](int32_t) -> std::optional<Date> { return std::nullopt; });
    Stage checking(new KeepingAwakePanel(store, rig.monitor.get(), nullptr));
    hardwareGalleryRenderAll(checking, "awake-checking");
    test::expectPainted(&checking, {"Keeping this Mac awake", "Nothing is keeping your Mac awake."});

    PowerAssertion video{10, "PreventUserIdleDisplaySleep", PowerAssertionEffect::preventsDisplaySleep, "Rendering video", {}};
    PowerAssertion backup{20, "PreventUserIdleSystemSleep", PowerAssertionEffect::preventsSystemSleep, "Backing up “Documents”", {}};
    store.apply({video, backup});
    now = now + 3900;
    store.apply({video, backup});
    Stage holders(new KeepingAwakePanel(store, rig.monitor.get(), nullptr));
    hardwareGalleryRenderAll(holders, "awake-holders");
    // The app by its name with a way to quit it, the daemon without; each
    // with what it prevents, why, and for how long (65 minutes).
    test::expectPainted(&holders, {"Video Editor", "Prevents display sleep · Rendering video",
                                   "Prevents system sleep · Backing up “Documents”", "1 h 05 min"},
                        {"Nothing is keeping your Mac awake."});
    EXPECT_EQ(test::paintedStrings(&holders).count("Quit…"), 1) << "only the user's app can be quit";
    // A screen for what keeps the display awake, a moon for the system.
    auto* list = holders.findChild<KeepingAwakeList*>();
    ASSERT_NE(list, nullptr);
    const QStringList symbols{"display", "moon.zzz"};
    EXPECT_EQ(symbolHeading(list, "Prevents display sleep · Rendering video", symbols).toStdString(), "display");
    EXPECT_EQ(symbolHeading(list, "Prevents system sleep · Backing up “Documents”", symbols).toStdString(), "moon.zzz");
    auto* compact = new KeepingAwakeList(store, rig.monitor.get(), nullptr, true);
    Stage compactStage(compact, 320);
    hardwareGalleryRenderAll(compactStage, "awake-compact");
    test::expectPainted(&compactStage, {"Video Editor", "Prevents display sleep · Rendering video", "1 h 05 min"}, {"Quit…"});
    auto* chip = new PreventsSleepChip(store, 10);
    Stage chipStage(chip, 200);
    hardwareGalleryRenderAll(chipStage, "awake-chip");
    test::expectPainted(&chipStage, {"Prevents sleep"});

    // This machine: no logind on a system bus here.
    PowerAssertionStore real(&PowerAssertionStore::readAssertions);
    real.apply(PowerAssertionStore::readAssertions());
    Stage machine(new KeepingAwakePanel(real, rig.monitor.get(), nullptr));
    hardwareGalleryRenderAll(machine, "awake-this-machine");
    test::expectPainted(&machine, {"Keeping this Mac awake"});
}

VolumeInfo hardwareGalleryVolume(const char* path, const char* name, const char* fs, double totalGB, double freeGB, bool root,
                  bool internal, std::optional<double> freeWithoutPurgeableGB = {})
{
    const auto bytes = [](double gb) { return static_cast<uint64_t>(gb * 1e9); };
    return VolumeInfo(path, name, fs, bytes(totalGB), bytes(freeGB),
                      freeWithoutPurgeableGB ? std::optional<uint64_t>(bytes(*freeWithoutPurgeableGB)) : std::nullopt, true,
                      internal, !internal, !internal, root);
}

PlistValue::Dictionary plist(std::initializer_list<std::pair<const char*, PlistValue>> entries)
{
    PlistValue::Dictionary d;
    for (const auto& [k, v] : entries) d[k] = v;
    return d;
}

PlistValue::Dictionary volumePlist(const char* id, const char* store, bool isVirtual = false)
{
    PlistValue::Array stores;
    if (store) stores.push_back(PlistValue::dictionary(plist({{"APFSPhysicalStore", PlistValue::string(store)}})));
    return plist({{"DeviceIdentifier", PlistValue::string(id)},
                  {"VirtualOrPhysical", PlistValue::string(isVirtual ? "Virtual" : "Physical")},
                  {"APFSPhysicalStores", PlistValue::array(stores)}});
}

TEST(HardwareGallery, VolumesAndDriveHealthFromFixturesAndFromThisMachine)
{
    test::MonitorRig rig;
    InMemorySettingsStore settings;
    std::map<std::string, PlistValue::Dictionary> answers;
    answers["/"] = volumePlist("nvme0n1p2", "nvme0n1p2");
    answers["/home"] = volumePlist("nvme0n1p3", "nvme0n1p3");
    answers["/media/me/STICK"] = volumePlist("sda1", "sda1");
    answers["/mnt/pool"] = volumePlist("md0", nullptr, true);
    PlistValue::Dictionary nvme = plist({{"DeviceIdentifier", PlistValue::string("nvme0n1")},
                                         {"MediaName", PlistValue::string("Samsung SSD 980 PRO 1TB")},
                                         {"SMARTStatus", PlistValue::string("Verified")},
                                         {"Internal", PlistValue::boolean(true)},
                                         {"SolidState", PlistValue::boolean(true)},
                                         {"BusProtocol", PlistValue::string("PCI-Express")}});
    nvme["SMARTDeviceSpecificKeysMayVaryNotGuaranteed"] = PlistValue::dictionary(
        plist({{"PERCENTAGE_USED", PlistValue::integer(72)},
               {"POWER_ON_HOURS_0", PlistValue::integer(47)},
               {"DATA_UNITS_WRITTEN_0", PlistValue::integer(40'000'000)},
               {"TEMPERATURE", PlistValue::integer(311)},
               {"AVAILABLE_SPARE", PlistValue::integer(100)},
               {"AVAILABLE_SPARE_THRESHOLD", PlistValue::integer(10)}}));
    answers["nvme0n1"] = nvme;
    answers["sda"] = plist({{"DeviceIdentifier", PlistValue::string("sda")},
                            {"MediaName", PlistValue::string("SanDisk Ultra")},
                            {"Internal", PlistValue::boolean(false)},
                            {"BusProtocol", PlistValue::string("USB")}});
    DriveHealthStore drives([&](const std::string& a) -> std::optional<PlistValue::Dictionary> {
        const auto it = answers.find(a);
        return it == answers.end() ? std::nullopt : std::optional(it->second);
    }, settings, [](const DriveHealthStore::Notice&) {});

    HardwareSnapshot hw;
    hw.volumes = std::vector<VolumeInfo>{hardwareGalleryVolume("/", "Debian", "ext4", 994, 8.2, true, true),
                                         hardwareGalleryVolume("/home", "home", "btrfs", 1200, 402.5, false, true, 380.1),
                                         hardwareGalleryVolume("/media/me/STICK", "STICK", "vfat", 64, 12.4, false, false),
                                         hardwareGalleryVolume("/mnt/pool", "pool", "", 4000, 3100, false, true)};
    hw.volumesComplete = true;
    Stage waitingVolumes(new VolumesPanel(rig.monitor->hardware(), &drives));
    hardwareGalleryRenderAll(waitingVolumes, "volumes-reading");
    Stage waitingDrives(new DriveHealthPanel(rig.monitor->hardware(), drives));
    hardwareGalleryRenderAll(waitingDrives, "drives-reading");

    applyHardware(rig, hw);
    std::vector<std::string> paths;
    for (const auto& v : *hw.volumes) paths.push_back(v.path);
    drives.apply(DriveHealthStore::read(paths, [&](const std::string& a) -> std::optional<PlistValue::Dictionary> {
                     const auto it = answers.find(a);
                     return it == answers.end() ? std::nullopt : std::optional(it->second);
                 }),
                 paths);
    EXPECT_EQ(drives.level("/mnt/pool"), DriveHealthLevel::notReported);
    EXPECT_EQ(DriveHealthChip::text(*drives.level("/mnt/pool")).toStdString(), "Not Reported");
    auto* volumesPanel = new VolumesPanel(rig.monitor->hardware(), &drives);
    EXPECT_FALSE(volumesPanel->ejectButtonRect("/")) << "the startup volume is never ejected";
    Stage volumes(volumesPanel);
    EXPECT_TRUE(volumesPanel->ejectButtonRect("/media/me/STICK"));
    EXPECT_EQ(VolumesPanel::purgeableNote(hw.volumes->at(1)).toStdString(), " (22.4 GB purgeable)");
    hardwareGalleryRenderAll(volumes, "volumes-fixture");
    auto* drivePanel = new DriveHealthPanel(rig.monitor->hardware(), drives);
    const auto listed = drivePanel->listedDrives();
    ASSERT_EQ(listed.size(), 2u) << "two volumes on one disk list the drive once";
    EXPECT_EQ(listed[0].id, "nvme0n1");
    Stage drivesStage(drivePanel);
    hardwareGalleryRenderAll(drivesStage, "drives-fixture");
    // Each drive reads as one element and each figure as its own, with the
    // help text a pointer would show.
    QStringList driveNames, driveHelp;
    for (const PaintedElement& e : drivePanel->paintedElements()) {
        driveNames << e.name;
        driveHelp << e.description;
    }
    EXPECT_EQ(driveNames, (QStringList{"Samsung SSD 980 PRO 1TB, Internal · PCI-Express · SSD, Verified", "72%, Wear",
                                       "20.48 TB, Written", "47 h, Powered On", "38°, Temperature",
                                       "SanDisk Ultra, External · USB, Not Reported, Not available on this drive."}));
    EXPECT_EQ(driveHelp.mid(0, 5),
              (QStringList{"S.M.A.R.T. status: Verified", "Share of rated endurance used (NVMe “Percentage Used”)",
                           "Data written over the drive’s life", "47 hours", "Drive’s own temperature sensor"}));
    EXPECT_EQ(driveHelp[5], "This drive doesn’t report S.M.A.R.T. status");
    NVMeHealth oneHour;
    oneHour.powerOnHours = 1;
    EXPECT_EQ(DriveHealthPanel::cells(oneHour)[2].toolTip, "1 hours");
    EXPECT_EQ(DriveHealthPanel::cells(NVMeHealth{})[2].toolTip, "Not reported");
    QStringList volumeNames;
    for (const PaintedElement& e : volumesPanel->paintedElements()) volumeNames << e.name;
    EXPECT_TRUE(volumeNames.contains("Eject STICK"));
    EXPECT_TRUE(volumeNames.contains("Drive health Not Reported"));
    EXPECT_FALSE(volumeNames.contains("Eject Debian")) << "the startup volume has no eject button";

    // This machine: its own volumes, and lsblk/smartctl for the drives.
    test::MonitorRig live;
    LinuxSystemReader reader;
    HardwareSnapshot real;
    real.volumes = VolumeList::listed(reader.volumes(true), false);
    real.volumesComplete = true;
    applyHardware(live, real);
    DriveHealthStore liveDrives(&DriveHealthStore::linuxDiskutil, settings,
                                [](const DriveHealthStore::Notice&) {});
    std::vector<std::string> livePaths;
    for (const auto& v : *real.volumes) livePaths.push_back(v.path);
    liveDrives.apply(DriveHealthStore::read(livePaths, &DriveHealthStore::linuxDiskutil), livePaths);
    Stage liveVolumes(new VolumesPanel(live.monitor->hardware(), &liveDrives));
    hardwareGalleryRenderAll(liveVolumes, "volumes-this-machine");
    Stage liveDrivesStage(new DriveHealthPanel(live.monitor->hardware(), liveDrives));
    hardwareGalleryRenderAll(liveDrivesStage, "drives-this-machine");
}

TEST(HardwareGallery, MemoryPressureSwapAndChargeHistory)
{
    test::MonitorRig rig;
    const Date start = rig.clock.now() + -86400.0;
    std::vector<TimelineSample> series;
    for (int i = 0; i < 288; ++i) {
        TimelineSample s;
        s.date = start + i * 300.0 + 150;
        s.span = 300;
        s.pressure = (i > 100 && i < 112) ? 2 : (i > 200 && i < 204) ? 4 : 1;
        series.push_back(s);
    }
    auto* band = new PressureBandStrip;
    band->setWindow(series, TimelineZoom::day, start);
    EXPECT_EQ(PressureBandStrip::accessibilityText({}, TimelineZoom::day).toStdString(),
              "Memory pressure stayed normal in the last 24 h");
    Stage bandStage(band);
    hardwareGalleryRenderAll(bandStage, "pressure-band");

    for (int i = 0; i < 40; ++i) {
        HardwareSnapshot hw;
        hw.swap = SwapUsage{4'000'000'000, static_cast<uint64_t>(300'000'000 + i * 25'000'000 + (i % 5) * 40'000'000), false};
        applyHardware(rig, hw);
    }
    Stage swap(new SwapPanel(rig.monitor->hardware()));
    hardwareGalleryRenderAll(swap, "swap-fixture");

    // Charge history before any session, and with sessions recorded.
    Stage noSessions(new BatteryChargeCards(rig.monitor->hardware()));
    hardwareGalleryRenderAll(noSessions, "charge-history-empty");
    BatterySessionTracker tracker({{start, start + 4 * 3600, 100, 60, 4 * 3600}}, std::nullopt);
    const auto cards = BatteryChargeCards::cards(tracker);
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_EQ(cards[1].value.toStdString(), "8h 0m");
    EXPECT_EQ(cards[1].caption.toStdString(), "From 1 charge");
    EXPECT_EQ(cards[0].caption.toStdString(), "100% → 60%, awake time");
    rig.settings.set(BatterySessionTracker::settingsKey, PlistValue::data(*tracker.encoded()));
    MonitorSnapshot s = rig.snapshot();
    s.system.power = PowerStatus{};
    s.system.power->percent = 80;
    s.system.power->isOnACPower = true;
    s.readings = s.readings.unionWith(HostReadings::power());
    rig.monitor->apply(s);
    Stage sessions(new BatteryChargeCards(rig.monitor->hardware()));
    hardwareGalleryRenderAll(sessions, "charge-history");
}

TEST(HardwareGallery, AboutThisMacAndBluetoothDevices)
{
    EXPECT_EQ(AboutThisMacDisclosure::chipFromCPUInfo("processor\t: 0\nmodel name\t: Intel(R) Core(TM) i7-1260P  \n"),
              "Intel(R) Core(TM) i7-1260P");
    EXPECT_FALSE(AboutThisMacDisclosure::chipFromCPUInfo("model name\t:  \t\n")) << "only blanks is no value";
    EXPECT_EQ(AboutThisMacDisclosure::systemFromOSRelease("NAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\n"),
              "Debian GNU/Linux 12");
    EXPECT_EQ(AboutThisMacDisclosure::systemFromOSRelease("PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n"),
              "Debian GNU/Linux 12 (bookworm)");
    Stage closed(new AboutThisMacDisclosure(false));
    hardwareGalleryRenderAll(closed, "about-collapsed");
    Stage open(new AboutThisMacDisclosure(true));
    hardwareGalleryRenderAll(open, "about-this-machine");

    // The last row's value, cut short in a narrow card, shows in full as its tooltip.
    AboutThisMacDisclosure narrow(true);
    narrow.resize(160, narrow.sizeHint().height());
    narrow.show();
    const QPoint lastRow(100, narrow.height() - AboutThisMacDisclosure::padding - 4);
    QHelpEvent help(QEvent::ToolTip, lastRow, narrow.mapToGlobal(lastRow));
    QApplication::sendEvent(&narrow, &help);
    EXPECT_EQ(QToolTip::text().toStdString(), AboutThisMacDisclosure::facts().system);
    QToolTip::hideText();

    InMemorySettingsStore settings;
    const std::vector<BluetoothBatteryDevice> devices{
        {"04:4b:ed:aa:bb:cc", "Keyboard K380", BluetoothDeviceKind::keyboard, {{std::nullopt, 9}}},
        {"11:22:33:44:55:66", "Sam’s Buds", BluetoothDeviceKind::headphones, {{"L", 80}, {"R", 75}, {"Case", 22}}},
        {"aa:bb:cc:dd:ee:ff", "MX Master 3S", BluetoothDeviceKind::mouse, {{std::nullopt, 64}}}};
    // A shown panel makes the store read again: the registry keeps answering.
    BluetoothBatteryStore store([devices] { return devices; }, {}, settings, {});
    store.publish(devices, std::nullopt);
    auto* fullPanel = new BluetoothDevicesPanel(store, settings);
    Stage full(fullPanel);
    full.show();
    QTest::qWait(50);
    ASSERT_EQ(store.devices().size(), 3u);
    hardwareGalleryRenderAll(full, "bluetooth-fixture");
    auto* compactPanel = new BluetoothDevicesPanel(store, settings, true);
    Stage compact(compactPanel, 300);
    hardwareGalleryRenderAll(compact, "bluetooth-compact");

    // The compact density of the appearance settings tightens the rows.
    const int regular = compactPanel->sizeHint().height();
    {
        DensityGuard density(HUDDensity::compact);
        EXPECT_EQ(fullPanel->rowHeight(), 20);
        EXPECT_EQ(regular - compactPanel->sizeHint().height(), 3 * 7) << "three rows, 27 → 20 points each";
        Stage dense(new BluetoothDevicesPanel(store, settings, true), 300);
        hardwareGalleryRenderAll(dense, "bluetooth-compact-density");
        Stage denseCard(new BluetoothDevicesPanel(store, settings));
        hardwareGalleryRenderAll(denseCard, "bluetooth-fixture-compact-density");
    }
    EXPECT_EQ(fullPanel->rowHeight(), 27);

    BluetoothBatteryStore real([] { return BluetoothBatteryStore::linuxRegistry(); }, &BluetoothBatteryStore::linuxProfiler, settings, {});
    bool done = false;
    real.refresh(true, [&] { done = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 15000));
    EXPECT_TRUE(real.devices().empty()) << "no Bluetooth here";
    auto* none = new BluetoothDevicesPanel(real, settings);
    EXPECT_EQ(none->sizeHint().height(), 0) << "nothing at all without devices";
}

// "Notify when low": turning it on asks for permission to post (each time)
// and starts the background watch; turning it off stops it and asks nothing.
TEST(HardwareGallery, TheBluetoothSwitchAsksToNotifyAndWatches)
{
    InMemorySettingsStore settings;
    const std::vector<BluetoothBatteryDevice> devices{
        {"04:4b:ed:aa:bb:cc", "Keyboard K380", BluetoothDeviceKind::keyboard, {{std::nullopt, 40}}}};
    std::atomic<int> reads{0};  // counted on the store's reading thread
    BluetoothBatteryStore store(
        [&] {
            ++reads;
            return devices;
        },
        {}, settings, {});
    store.publish(devices, std::nullopt);
    int asked = 0;
    BluetoothDevicesPanel panel(store, settings, false, [&] { ++asked; });
    panel.resize(360, panel.sizeHint().height());
    HalvoraToggle* toggle = panel.notifySwitch();
    ASSERT_TRUE(toggle);
    toggle->click();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(settings.exactBool(BluetoothLowBatteryTracker::defaultsKey), true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return reads == 1; }, 5000)) << "the background watch reads at once";
    toggle->click();
    EXPECT_EQ(asked, 1) << "turning it off asks nothing";
    EXPECT_EQ(settings.exactBool(BluetoothLowBatteryTracker::defaultsKey), false);
    toggle->click();
    EXPECT_EQ(asked, 2) << "every time it is turned on";
    EXPECT_TRUE(QTest::qWaitFor([&] { return reads == 2; }, 5000)) << "and the watch starts again";
}

}  // namespace
}  // namespace zentrol
