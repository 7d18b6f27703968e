#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPainter>
#include <QVBoxLayout>

#include "MonitorFakes.h"
#include "UiTestSupport.h"
#include "Zentrol/Live/ZentrolNavigation.h"
#include "Zentrol/MenuBar/MenuBarGlyph.h"
#include "Zentrol/MenuBar/MenuBarPanels.h"
#include "Zentrol/MenuBar/MenuBarSettingsViews.h"
#include "Zentrol/Overview/AppsBehindList.h"
#include "Zentrol/Overview/BarRow.h"
#include "Zentrol/Overview/TileReading.h"
#include "Zentrol/Settings/SettingsForm.h"
#include "core/status/MenuBarGeometry.h"
#include "core/system/ZentrolFormat.h"
#include "halvora/HalvoraSymbol.h"
#include "halvora/HalvoraToggle.h"
#include "halvora/HalvoraUpdateViews.h"
#include "halvora/HalvoraUpdater.h"
#include "halvora/SoftCapsuleButton.h"
#include "halvora/SoftSegmented.h"

namespace zentrol::test {
namespace {

constexpr double MiB = 1'048'576;

// A machine in the middle of some work, with a minute of history.
MenuBarSources busyMachine()
{
    MenuBarSources s;
    s.cpu = HostCPUUsage{0.38, 0.12};
    MemorySnapshot m;
    m.pageSize = 4096;
    m.totalBytes = 16ull << 30;
    m.internalPages = (11ull << 30) / 4096;
    s.memory = m;
    s.network = Throughput{3.4 * MiB, 0.6 * MiB};
    s.disk = Throughput{12 * MiB, 48 * MiB};
    s.gpu = 0.23;
    s.power = PowerStatus{76, true, true, 12.34};
    VolumeInfo v;
    v.totalBytes = 500'000'000'000;
    v.availableBytes = 212'000'000'000;
    s.startupVolume = v;
    CPUDetail detail;
    detail.perCore = std::vector<double>{0.9, 0.7, 0.2, 0.5, 0.05, 0.3, 0.65, 0.1};
    detail.topology.kinds = {CoreKind::performance, CoreKind::performance, CoreKind::performance,
                             CoreKind::performance, CoreKind::efficiency,  CoreKind::efficiency,
                             CoreKind::efficiency,  CoreKind::efficiency};
    s.cpuDetail = detail;
    for (int i = 0; i < 40; ++i) {
        SystemHistoryPoint p;
        p.tick = i;
        const double wave = 0.5 + 0.4 * std::sin(i / 4.0);
        p.cpuUser = 0.3 * wave;
        p.cpuSystem = 0.1 * wave;
        p.memoryUsed = 0.6 + 0.1 * wave;
        p.networkIn = 3 * MiB * wave;
        p.networkOut = 0.8 * MiB * (1 - wave);
        p.diskRead = 10 * MiB * wave;
        p.diskWrite = 40 * MiB * (1 - wave);
        p.gpu = 0.2 * wave;
        s.history.push_back(p);
    }
    return s;
}

QImage onPanel(const MenuBarImage& glyph, bool dark)
{
    const QColor panel = dark ? QColor(30, 30, 32) : QColor(236, 236, 238);
    const QColor ink = dark ? Qt::white : Qt::black;
    const QImage drawn = glyph.tinted(ink);
    const qreal dpr = drawn.devicePixelRatio();
    QImage out(QSize(static_cast<int>((glyph.size.width() + 8) * dpr), static_cast<int>((glyph.size.height() + 6) * dpr)),
               QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(dpr);
    out.fill(panel);
    QPainter p(&out);
    p.drawImage(QPointF(4, 3), drawn);
    return out;
}

// Every metric in every style it offers, on light and dark panels, stacked in one sheet per scale.
TEST(MenuBarGallery, GlyphsOfEveryMetricAndStyle)
{
    const MenuBarSources sources = busyMachine();
    for (qreal dpr : {1.0, 2.0}) {
        std::vector<std::pair<QImage, QImage>> rows;
        int width = 0, height = 0;
        for (MenuBarMetric metric : EnumCases<MenuBarMetric>::all) {
            MenuBarReading reading = MenuBarReading::make(metric, sources);
            for (MenuBarItemStyle style : EnumCases<MenuBarItemStyle>::all) {
                if (validated(style, metric) != style) continue;
                for (MenuBarSize size : EnumCases<MenuBarSize>::all) {
                    MenuBarDrawOptions options;
                    options.size = size;
                    const auto glyph = MenuBarGlyph::image(metric, reading, style, MenuBarPalette::standard, options,
                                                           dpr, 60);
                    EXPECT_GE(glyph.size.width(), 8);
                    rows.emplace_back(onPanel(glyph, false), onPanel(glyph, true));
                    width = std::max(width, rows.back().first.width() * 2);
                    height += rows.back().first.height();
                }
            }
        }
        // The levels and the mascot too.
        for (StatusLevel level : allStatusLevels) {
            MenuBarReading r = MenuBarReading::make(MenuBarMetric::cpu, sources);
            r.level = level;
            const auto glyph = MenuBarGlyph::image(MenuBarMetric::cpu, r, MenuBarItemStyle::both,
                                                   MenuBarPalette::standard, {}, dpr, 60);
            rows.emplace_back(onPanel(glyph, false), onPanel(glyph, true));
            height += rows.back().first.height();
        }
        for (ThermalLevel t : allThermalLevels) {
            rows.emplace_back(onPanel(MenuBarGlyph::compactImage(42, t == ThermalLevel::nominal ? std::nullopt
                                                                                                : std::optional(63),
                                                                 t, {}, false, dpr),
                                      false),
                              onPanel(MenuBarGlyph::iconImage(t, dpr), true));
            height += rows.back().first.height();
        }
        QImage sheet(width + 8, height, QImage::Format_ARGB32_Premultiplied);
        sheet.fill(Qt::gray);
        QPainter p(&sheet);
        int y = 0;
        for (const auto& [light, dark] : rows) {
            p.drawImage(QPoint(0, y), light);
            p.drawImage(QPoint(width / 2 + 8, y), dark);
            y += light.height();
        }
        p.end();
        saveSnapshot(sheet, QStringLiteral("menubar-glyphs-%1x.png").arg(dpr));
    }
}

TEST(MenuBarGlyph, WidthsHoldAcrossReadings)
{
    const MenuBarSources sources = busyMachine();
    const MenuBarDrawOptions options;
    const auto both = MenuBarGlyph::image(MenuBarMetric::cpu, MenuBarReading::make(MenuBarMetric::cpu, sources),
                                          MenuBarItemStyle::both, MenuBarPalette::standard, options);
    const auto framed = MenuBarGlyph::image(MenuBarMetric::cpu, MenuBarReading::make(MenuBarMetric::cpu, sources),
                                            MenuBarItemStyle::framed, MenuBarPalette::standard, options);
    EXPECT_EQ(framed.size.width(), both.size.width() + 8);

    MenuBarSources charging = sources, none;
    const auto batteryCharging =
        MenuBarGlyph::image(MenuBarMetric::battery, MenuBarReading::make(MenuBarMetric::battery, charging),
                            MenuBarItemStyle::battery, MenuBarPalette::standard, options);
    const auto batteryNone = MenuBarGlyph::image(MenuBarMetric::battery,
                                                 MenuBarReading::make(MenuBarMetric::battery, none),
                                                 MenuBarItemStyle::battery, MenuBarPalette::standard, options);
    EXPECT_EQ(batteryCharging.size, batteryNone.size) << "the bolt's room is kept either way";

    MenuBarSources busy = sources;
    busy.cpu = HostCPUUsage{0.99, 0.0};
    const auto critical = MenuBarGlyph::image(MenuBarMetric::cpu, MenuBarReading::make(MenuBarMetric::cpu, busy),
                                              MenuBarItemStyle::value, MenuBarPalette::monochrome, options);
    EXPECT_TRUE(critical.isTemplate) << "monochrome stays a template even at a critical level";
    const auto tinted = MenuBarGlyph::image(MenuBarMetric::cpu, MenuBarReading::make(MenuBarMetric::cpu, busy),
                                            MenuBarItemStyle::value, MenuBarPalette::standard, options);
    EXPECT_FALSE(tinted.isTemplate);
    const auto idle = MenuBarGlyph::image(MenuBarMetric::cpu, MenuBarReading::make(MenuBarMetric::cpu, none),
                                          MenuBarItemStyle::value, MenuBarPalette::standard, options);
    EXPECT_EQ(idle.size, tinted.size) << "the value column is reserved for \"100%\"";
}

// Two stacked lines stay apart: no stroke of the upper one (an arrow's tail)
// meets the lower one (an arrow's head), which would read as one "↕".
TEST(MenuBarGlyph, StackedLinesNeverTouch)
{
    const MenuBarSources sources = busyMachine();
    for (MenuBarMetric metric : {MenuBarMetric::network, MenuBarMetric::memory, MenuBarMetric::disk}) {
        for (MenuBarSize size : EnumCases<MenuBarSize>::all) {
            SCOPED_TRACE(std::string(rawValue(metric)) + " " + std::string(rawValue(size)));
            MenuBarDrawOptions options;
            options.size = size;
            const MenuBarGeometry geometry(size);
            const qreal dpr = 4;
            const auto glyph = MenuBarGlyph::image(metric, MenuBarReading::make(metric, sources),
                                                   MenuBarItemStyle::stacked, MenuBarPalette::standard, options, dpr);
            const QString label = QString::fromUtf8(shortLabel(metric).data());
            const double linesLeft =
                MenuBarGlyph::textWidth(label, MenuBarGlyph::labelFont(geometry.labelFontSize, false)) + geometry.gap;
            const int x0 = static_cast<int>(linesLeft * dpr), x1 = glyph.image.width();
            const auto emptyRow = [&](int y) {
                for (int x = x0; x < x1; ++x)
                    if (glyph.image.pixelColor(x, y).alpha() > 24) return false;
                return true;
            };
            bool gap = false;
            for (int y = static_cast<int>(geometry.height * dpr * 0.3); y < geometry.height * dpr * 0.7 && !gap; ++y)
                gap = emptyRow(y);
            EXPECT_TRUE(gap) << "no clear row between the two lines";
        }
    }
}

// The ring's track is faint; its arc, from the top clockwise, is solid.
TEST(MenuBarGlyph, RingArcFollowsTheFraction)
{
    const MenuBarGeometry g;
    const double left = MenuBarGlyph::textWidth(QStringLiteral("MEM"), MenuBarGlyph::labelFont(g.labelFontSize, false)) +
                        g.gap;
    const double cx = left + g.ringDiameter / 2, cy = g.height / 2, r = g.ringDiameter / 2 - g.barWidth / 2;
    const auto inkAt = [&](std::optional<double> fraction, double degreesFromTop) {
        MenuBarReading reading = MenuBarReading::make(MenuBarMetric::memory, MenuBarSources{});
        reading.extras.ringFraction = fraction;
        const auto glyph = MenuBarGlyph::image(MenuBarMetric::memory, reading, MenuBarItemStyle::ring,
                                               MenuBarPalette::standard, {}, 4);
        const double a = (degreesFromTop - 90) * M_PI / 180;
        return colorAt(glyph.image, QPointF(cx + r * std::cos(a), cy + r * std::sin(a))).alpha();
    };
    const struct {
        const char* name;
        std::optional<double> fraction;
        double at;
        bool solid;
    } cases[] = {
        {"0.004: the track only", 0.004, 1, false}, {"0.02: a short arc at the top", 0.02, 3, true},
        {"0.02 ends early", 0.02, 30, false},       {"a half", 0.5, 170, true},
        {"a half, not beyond", 0.5, 200, false},     {"1.3: the whole ring", 1.3, 350, true},
        {"none: the track only", std::nullopt, 90, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int alpha = inkAt(c.fraction, c.at);
        if (c.solid) EXPECT_GT(alpha, 200);
        else EXPECT_LT(alpha, 120);
        EXPECT_GT(alpha, 30) << "the track is always there";
    }
}

TEST(MenuBarGlyph, MascotLidsCloseWithTheThermalLevel)
{
    // The pupil's top sits inside the lid from "fair" on: its ink covers the eye there.
    const auto inkAt = [](ThermalLevel t, QPointF where) {
        const auto icon = MenuBarGlyph::iconImage(t, 4);
        return colorAt(icon.image, where).alpha();
    };
    const QPointF aboveLeftPupil(6.28, 7.4);  // inside the eye, above the pupil
    EXPECT_LT(inkAt(ThermalLevel::nominal, aboveLeftPupil), 40);
    EXPECT_GT(inkAt(ThermalLevel::critical, aboveLeftPupil), 200);
    EXPECT_TRUE(MenuBarGlyph::iconImage(ThermalLevel::fair).isTemplate);
    EXPECT_EQ(MenuBarGlyph::iconImage(ThermalLevel::fair).size, QSizeF(20, 18));
}

// A monitor with figures, apps and a minute of history, for the panels.
struct PanelRig {
    PanelRig()
    {
        // The desktop apps among the rows: they own windows.
        for (int32_t pid : {3100, 3101, 3104}) {
            RunningApplication app;
            app.pid = pid;
            app.windows = {static_cast<uint32_t>(pid)};
            rig.apps.apps.push_back(app);
        }
        for (int i = 0; i < 30; ++i) {
            rig.clock.advance(5);
            MonitorSnapshot s = rig.snapshot(0.3 + 0.2 * std::sin(i / 3.0), rows());
            s.system.network = Throughput{2.5 * MiB, 0.4 * MiB};
            s.system.disk = Throughput{9 * MiB, 31 * MiB};
            s.system.power = PowerStatus{76, true, true, 12.34};
            MemorySnapshot memory;
            memory.pageSize = 4096;
            memory.totalBytes = 16ull << 30;
            memory.internalPages = ((9ull << 30) + static_cast<uint64_t>(i) * (40ull << 20)) / 4096;
            memory.wired = (1ull << 30) / 4096;
            s.system.memory = memory;
            if (rig.source->pending.empty()) rig.monitor->tick(true);
            answerWithTraffic(s);
        }
    }
    // Answers the pending tick with per-process traffic: a browser
    // downloading, an editor syncing, a few quieter apps.
    void answerWithTraffic(MonitorSnapshot snapshot)
    {
        auto pending = std::move(rig.source->pending.front());
        rig.source->pending.pop_front();
        snapshot.includesProcesses = true;
        snapshot.readings = pending.request.readings;
        ProcessNetworkReading reading;
        reading.date = snapshot.date;
        reading.rates = PidMap<Throughput>{{3100, Throughput{2.1 * MiB, 180'000}},
                                           {3101, Throughput{310'000, 42'000}},
                                           {3103, Throughput{12'000, 3'100}},
                                           {3104, Throughput{800, 2'400}},
                                           {3105, Throughput{0, 0}}};
        pending.done(TickResult{std::move(snapshot), ProcessNetworkSampler::Outcome{reading}});
    }
    std::vector<ProcessRow> rows() const
    {
        std::vector<ProcessRow> out;
        // Memory in another order than CPU, so a list ranked by the wrong
        // figure shows.
        const std::vector<std::tuple<const char*, const char*, double, uint64_t>> apps{
            {"firefox-esr", "/usr/lib/firefox-esr/firefox-esr", 38.5, 2400},
            {"code", "/usr/share/code/code", 21.2, 1100},
            {"cc1plus", "/usr/lib/gcc/x86_64-linux-gnu/12/cc1plus", 96.0, 610},
            {"Xorg", "/usr/lib/xorg/Xorg", 4.1, 280},
            {"pipewire", "/usr/bin/pipewire", 1.2, 40},
            {"bash", "/usr/bin/bash", 0.0, 5}};
        int32_t pid = 3100;
        for (const auto& [name, path, cpu, mebibytes] : apps) {
            ProcessRow r;
            r.sample.pid = pid++;
            r.sample.name = name;
            r.sample.path = path;
            r.energyImpact = cpu * 0.7;
            ProcessIORates io;
            io.diskReadBytesPerSec = cpu * 40'000;
            io.diskWriteBytesPerSec = cpu * 90'000;
            r.ioRates = io;
            r.sample.uid = 1000;
            r.sample.residentBytes = mebibytes << 20;
            r.cpuPercent = cpu;
            out.push_back(r);
        }
        return out;
    }
    MenuBarPanelContext context()
    {
        return MenuBarPanelContext{*rig.monitor, *rig.timeline, navigation, nullptr, rig.clock, {}, {}};
    }
    MonitorRig rig;
    ZentrolNavigation navigation;
};

TEST(MenuBarGallery, MetricPanelsInLightAndDark)
{
    PanelRig panel;
    for (MenuBarMetric metric : EnumCases<MenuBarMetric>::all) {
        for (const Look& look : looks) {
            MenuBarMetricPanel widget(metric, panel.context());
            setEnvironment(&widget, look.dark);
            const QImage image = render(&widget, look.ratio);
            EXPECT_EQ(image.width(), static_cast<int>(300 * look.ratio));
            saveSnapshot(image, QStringLiteral("menubar-panel-%1-%2.png").arg(QString::fromUtf8(rawValue(metric).data()),
                                                                             QString::fromUtf8(look.name)));
        }
    }
}

TEST(MenuBarGallery, DashboardGridAndDetailInLightAndDark)
{
    PanelRig panel;
    for (const Look& look : looks) {
        DashboardPanel widget(panel.context());
        setEnvironment(&widget, look.dark);
        saveSnapshot(render(&widget, look.ratio), QStringLiteral("menubar-dashboard-%1.png").arg(look.name));
        // Every tile with its reading, then the busiest apps.
        expectPainted(&widget, {"CPU", "Memory", "11.13", "Disk", "Network", "GPU", "Thermal", "Battery", "Busiest apps",
                                "cc1plus", "firefox-esr"});
        // The busiest apps by CPU, busiest first, each with its share.
        ASSERT_NE(widget.busiestApps(), nullptr);
        // Read as the user reads it: line by line, each from the left.
        std::vector<test::PaintedText> texts = test::paintedTexts(widget.busiestApps());
        std::sort(texts.begin(), texts.end(), [](const auto& a, const auto& b) { return a.at.y() < b.at.y(); });
        for (size_t line = 0, next = 0; line < texts.size(); line = next) {
            while (next < texts.size() && texts[next].at.y() - texts[line].at.y() < 4) ++next;
            std::sort(texts.begin() + line, texts.begin() + next, [](const auto& a, const auto& b) { return a.at.x() < b.at.x(); });
        }
        QStringList read;
        for (const test::PaintedText& text : texts) read << text.text;
        EXPECT_EQ(read.join(QStringLiteral(" | ")).toStdString(),
                  "cc1plus | 96.0% | firefox-esr | 38.5% | code | 21.2% | Xorg | 4.1% | pipewire | 1.2%");
        widget.showDetail(MenuBarMetric::memory);
        QCoreApplication::processEvents();
        widget.adjustSize();
        saveSnapshot(render(&widget, look.ratio), QStringLiteral("menubar-dashboard-memory-%1.png").arg(look.name));
        // The memory tile's detail in the grid's place.
        expectPainted(&widget, {"Memory", "11.13 GB of 16.00 GB · pressure normal", "Apps behind this number", "cc1plus"},
                      {"Busiest apps", "Thermal"});
    }
}

// The dashboard's tiles head each reading with its kind's symbol; an unknown
// name draws nothing and leaves a hole before the title.
TEST(MenuBarPanels, EveryTileKindHasASymbol)
{
    for (TileKind kind : EnumCases<TileKind>::all) {
        SCOPED_TRACE(std::string(rawValue(kind)));
        EXPECT_TRUE(HalvoraSymbol::has(QString::fromUtf8(systemImage(kind).data())));
    }
}

TEST(MenuBarPanels, BreakdownsAndPlaceholders)
{
    MonitorRig empty;
    EXPECT_EQ(MenuBarMetricDetail::breakdown(MenuBarMetric::cpu, *empty.monitor), "");
    EXPECT_EQ(MenuBarMetricDetail::breakdown(MenuBarMetric::gpu, *empty.monitor), "Not reported on this Mac");
    EXPECT_EQ(MenuBarMetricDetail::breakdown(MenuBarMetric::battery, *empty.monitor), "No battery");
    PanelRig panel;
    EXPECT_TRUE(MenuBarMetricDetail::breakdown(MenuBarMetric::cpu, *panel.rig.monitor).startsWith("User "));
    EXPECT_TRUE(MenuBarMetricDetail::breakdown(MenuBarMetric::memory, *panel.rig.monitor).contains(" · pressure normal"));

    MenuBarMetricDetail cpu(MenuBarMetric::cpu, panel.context());
    EXPECT_LE(cpu.appNames().size(), 5);
}

// The popovers list apps as the Overview's busiest apps do: app groups and
// processes of no app alike, disk by read plus write, "Measuring…" before
// the first sample, the recorded apps while a moment is replayed.
TEST(MenuBarPanels, PopoverListsRankEveryProcessAndFollowReplay)
{
    MonitorRig rig;
    ZentrolNavigation navigation;
    const MenuBarPanelContext context{*rig.monitor, *rig.timeline, navigation, nullptr, rig.clock, {}, {}};
    MenuBarMetricDetail cpu(MenuBarMetric::cpu, context);
    MenuBarMetricDetail disk(MenuBarMetric::disk, context);
    DashboardPanel dashboard(context);
    // Popovers off screen wait for the samples until they show.
    for (QWidget* popover : std::initializer_list<QWidget*>{&cpu, &disk, &dashboard}) popover->show();
    ASSERT_TRUE(cpu.appsList() && disk.appsList() && dashboard.busiestApps());
    EXPECT_EQ(cpu.appsList()->emptyText(), "Measuring\u2026");
    EXPECT_EQ(dashboard.busiestApps()->emptyText(), "Measuring\u2026");

    ProcessRow shell = userAppRow(4100, "sh", 99.9, 2ull << 20);
    ProcessRow reader = userAppRow(4101, "dd", 0.8, 1ull << 20);
    ProcessIORates reading;
    reading.diskReadBytesPerSec = 47'700'000;
    reader.ioRates = reading;
    MonitorSnapshot s = rig.snapshot(0.5, {shell, reader});
    s.includesProcesses = true;
    rig.monitor->apply(s);
    EXPECT_EQ(cpu.appNames().value(0), "sh") << "a shell loop belongs to no app and still leads";
    ASSERT_FALSE(dashboard.busiestApps()->rows().empty());
    EXPECT_EQ(dashboard.busiestApps()->rows().front()->name(), "sh");
    ASSERT_EQ(disk.appNames().value(0), "dd");
    EXPECT_EQ(disk.appsList()->rows().front()->valueText(),
              QString::fromStdString(ZentrolFormat::byteRate(47'700'000.0)))
        << "a reader's rate counts";

    // A replayed moment lists what the history recorded then.
    rig.timeline->setReplayDate(rig.clock.now().addingTimeInterval(-600));
    EXPECT_EQ(cpu.appsList()->emptyText(), "No apps were recorded near this moment.");
    TimelineMoment moment;
    moment.date = rig.clock.now().addingTimeInterval(-600);
    moment.offenders = TimelineOffenderSnapshot{moment.date, 60, {TimelineOffender("Photos", 140, 900ull << 20, 3e6, 1e6)}};
    rig.timeline->applyMoment(moment, 0);
    EXPECT_EQ(cpu.appNames(), QStringList{"Photos"});
    EXPECT_EQ(dashboard.busiestApps()->rows().front()->name(), "Photos");
    EXPECT_EQ(disk.appNames(), QStringList{"Photos"});
    rig.timeline->goLive();
    EXPECT_EQ(cpu.appNames().value(0), "sh");
}

// The dashboard's tiles show the Overview's tile readings.
TEST(MenuBarPanels, DashboardTilesShowTheTileReadings)
{
    MonitorRig rig;
    ZentrolNavigation navigation;
    MonitorSnapshot s = rig.snapshot(0.3);
    MemorySnapshot memory;
    memory.pageSize = 4096;
    memory.totalBytes = 16ull << 30;
    memory.internalPages = 8'770'000'000ull / 4096;
    s.system.memory = memory;
    s.system.power = PowerStatus{64, false, false, 7.46};
    s.readings = HostReadings::all();
    rig.monitor->apply(s);
    ASSERT_TRUE(rig.monitor->power());
    DashboardPanel dashboard(MenuBarPanelContext{*rig.monitor, *rig.timeline, navigation, nullptr, rig.clock, {}, {}});
    auto tile = [&](TileKind kind) {
        for (QWidget* w : dashboard.findChildren<QWidget*>())
            if (w->objectName() == QString::fromUtf8(rawValue(kind).data())) return w;
        return static_cast<QWidget*>(nullptr);
    };
    for (TileKind kind : {TileKind::memory, TileKind::thermal, TileKind::battery}) {
        SCOPED_TRACE(std::string(rawValue(kind)));
        QWidget* t = tile(kind);
        ASSERT_TRUE(t);
        const TileReading reading = TileReading::live(kind, *rig.monitor);
        EXPECT_TRUE(t->accessibleName().contains(QString::fromStdString(reading.value) + " " +
                                                 QString::fromStdString(reading.unit)))
            << t->accessibleName().toStdString();
    }
    EXPECT_TRUE(tile(TileKind::memory)->accessibleName().contains(" GB")) << "bytes in use, not a percentage";
    EXPECT_EQ(tile(TileKind::thermal)->toolTip(), "No throttling");
    EXPECT_TRUE(tile(TileKind::battery)->accessibleName().contains("7.5 W"))
        << "watts while they are known: " << tile(TileKind::battery)->accessibleName().toStdString();
}

TEST(MenuBarPanels, FooterButtonsAndMenu)
{
    PanelRig panel;
    int opened = 0;
    MenuBarFooter only(QStringLiteral("Open CPU"), [&] { ++opened; }, QStringLiteral("More"), {}, panel.context());
    EXPECT_FALSE(only.secondaryButton()) << "a second title without an action shows no button";
    only.triggerPrimary();
    EXPECT_EQ(opened, 1);
    MenuBarFooter two(QStringLiteral("Open CPU"), [] {}, QStringLiteral("Second"), [] {}, panel.context());
    EXPECT_TRUE(two.secondaryButton());
    EXPECT_EQ(only.menuTitles(),
              (QStringList{"About Zentrol", "", "Settings…", "Check for Updates…", "Help", "", "Quit Zentrol"}));
    // An update found in the background waits: its item and a divider come before Help.
    HalvoraUpdater::shared().setPendingUpdateVersion(QStringLiteral("2.4"));
    EXPECT_EQ(only.menuTitles(), (QStringList{"About Zentrol", "", "Settings…", "Check for Updates…",
                                              "Update Available (2.4)…", "", "Help", "", "Quit Zentrol"}));
    auto* row = only.findChild<UpdateAvailableRow*>();
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->isVisibleTo(&only)) << "and the footer's row says so";
    HalvoraUpdater::shared().setPendingUpdateVersion(std::nullopt);
    EXPECT_EQ(only.menuTitles(),
              (QStringList{"About Zentrol", "", "Settings…", "Check for Updates…", "Help", "", "Quit Zentrol"}));
    EXPECT_FALSE(row->isVisibleTo(&only));
}

TEST(MenuBarSettings, LayoutPickerAndSizeSection)
{
    InMemorySettingsStore settings;
    MenuBarLayoutPicker picker(settings);
    MenuBarSizeSection size(settings);
    EXPECT_EQ(picker.picker()->selection(), "compact");
    EXPECT_EQ(picker.description(), "The tessel with CPU and memory stacked beside it.");

    picker.picker()->choose(QStringLiteral("detailed"));
    EXPECT_EQ(settings.exactBool(visibleKey(MenuBarMetric::cpu)), true) << "never a detailed bar without items";
    EXPECT_EQ(settings.exactBool(visibleKey(MenuBarMetric::memory)), true);
    EXPECT_EQ(settings.stringValue(SettingsKeys::menuBarLayout), "detailed");

    picker.picker()->choose(QStringLiteral("iconOnly"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(size.isEnabled());
    (void)settings.setString(SettingsKeys::menuBarLayout, "compact");
    (void)settings.setString(SettingsKeys::menuBarSize, "large");
    QCoreApplication::processEvents();
    EXPECT_TRUE(size.isEnabled());
    EXPECT_EQ(size.sizePicker()->selection(), "large");
    size.boldToggle()->click();
    EXPECT_EQ(settings.exactBool(SettingsKeys::menuBarBold), true);

    for (const Look& look : looks) {
        // On a settings window's own background.
        SettingsForm pane;
        pane.setFixedWidth(420);
        pane.addWidget(new MenuBarLayoutPicker(settings));
        pane.addWidget(new MenuBarSizeSection(settings));
        setEnvironment(&pane, look.dark);
        saveSnapshot(render(&pane, look.ratio), QStringLiteral("menubar-settings-%1.png").arg(look.name));
    }
}

}  // namespace
}  // namespace zentrol::test
