#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "MonitorFakes.h"
#include "RecordingStatusBarHost.h"
#include "UiTestSupport.h"
#include "Zentrol/Live/ZentrolNavigation.h"
#include "Zentrol/MenuBar/MenuBarController.h"
#include "Zentrol/MenuBar/MenuBarGlyph.h"
#include "Zentrol/MenuBar/MenuBarPanels.h"
#include "Zentrol/MenuBar/MenuBarPopover.h"
#include "halvora/SoftCapsuleButton.h"

namespace zentrol::test {
namespace {

struct MenuBarRig {
    explicit MenuBarRig(const std::function<void(InMemorySettingsStore&)>& prepare = {}) : monitor(prepare) {}

    MenuBarController& make()
    {
        controller = std::make_unique<MenuBarController>(MenuBarController::Dependencies{
            *monitor.monitor, *monitor.timeline, navigation, monitor.settings, host, monitor.demands, monitor.clock,
            nullptr, [this] { return lastAlert; }, [this](bool accessory) { policies.push_back(accessory); },
            [this] { return contrast; }});
        return *controller;
    }
    RecordingStatusBarHost::Item* item(const std::string& id) const
    {
        for (auto* i : host.created)
            if (i->name == "zentrol.statusItem." + id) return i;
        return nullptr;
    }
    void settle() { QCoreApplication::processEvents(); }

    MonitorRig monitor;
    ZentrolNavigation navigation;
    RecordingStatusBarHost host;
    std::optional<Date> lastAlert;
    bool contrast = false;
    std::vector<bool> policies;
    std::unique_ptr<MenuBarController> controller;
};

void detailed(InMemorySettingsStore& s, std::initializer_list<MenuBarMetric> metrics)
{
    (void)s.setString(SettingsKeys::menuBarLayout, "detailed");
    for (MenuBarMetric m : metrics) (void)s.setBool(visibleKey(m), true);
}

TEST(MenuBarController, MasterSwitchOffHidesEverythingAndAsksForNothing)
{
    MenuBarRig rig([](InMemorySettingsStore& s) {
        detailed(s, {MenuBarMetric::cpu, MenuBarMetric::memory});
        (void)s.setBool(SettingsKeys::showDockIcon, false);
    });
    auto& c = rig.make();
    ASSERT_EQ(c.items().size(), 3u) << "cpu, memory and the dashboard";
    EXPECT_EQ(rig.policies.back(), true) << "items shown and the Dock icon off: tray only";
    EXPECT_TRUE(rig.monitor.monitor->menuBarNeedsSampling());

    ASSERT_TRUE(c.toggleDropdown());
    EXPECT_EQ(c.popoverItem(), MenuBarItemID::metric(MenuBarMetric::cpu)) << "the first visible item";

    (void)rig.monitor.settings.setBool(SettingsKeys::showMenuBarExtra, false);
    rig.settle();
    EXPECT_EQ(c.items().size(), 3u) << "items are hidden, never removed";
    for (const auto* i : rig.host.created) EXPECT_FALSE(i->visible) << i->name;
    EXPECT_FALSE(c.popoverItem()) << "the popover of a hidden item closes";
    EXPECT_TRUE(rig.monitor.monitor->menuBarMetrics().empty());
    EXPECT_FALSE(rig.monitor.monitor->menuBarDashboard());
    EXPECT_FALSE(rig.monitor.monitor->menuBarNeedsSampling());
    EXPECT_EQ(rig.policies.back(), false) << "no item: the task-bar entry stays, whatever the preference";
    EXPECT_FALSE(c.toggleDropdown());
}

TEST(MenuBarController, LayoutsDecideWhichItemsShow)
{
    struct Case {
        const char* layout;
        std::vector<std::string> visible;
        std::set<MenuBarMetric> needed;
    };
    const std::vector<Case> cases{
        {"compact", {"dashboard"}, {MenuBarMetric::cpu, MenuBarMetric::memory}},
        {"iconOnly", {"dashboard"}, {}},
        {"detailed", {"network", "gpu", "dashboard"}, {MenuBarMetric::network, MenuBarMetric::gpu}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout);
        MenuBarRig rig([&](InMemorySettingsStore& s) {
            (void)s.setString(SettingsKeys::menuBarLayout, c.layout);
            (void)s.setBool(visibleKey(MenuBarMetric::network), true);
            (void)s.setBool(visibleKey(MenuBarMetric::gpu), true);
        });
        rig.make();
        std::vector<std::string> shown;
        for (const auto* i : rig.host.created)
            if (i->visible) shown.push_back(i->name.substr(std::string("zentrol.statusItem.").size()));
        EXPECT_EQ(shown, c.visible);
        EXPECT_EQ(rig.monitor.monitor->menuBarMetrics(), c.needed);
    }
}

TEST(MenuBarController, AnAlertKeepsTheBadgeElevatedForTenMinutes)
{
    MenuBarRig rig;
    rig.lastAlert = rig.monitor.clock.now() + (-60.0);
    auto& c = rig.make();
    EXPECT_EQ(c.badgeLevel(), StatusLevel::elevated);
    rig.lastAlert = rig.monitor.clock.now() + (-601.0);
    c.alertPosted();
    EXPECT_EQ(c.badgeLevel(), StatusLevel::normal);
    EXPECT_TRUE(rig.item("dashboard")->toolTip.startsWith("Zentrol, CPU —, memory —, all normal"))
        << rig.item("dashboard")->toolTip.toStdString();
}

// Tray icons carry no overlay, so the badge is drawn into the dashboard's
// image: over the mascot in the compact layout, at the trailing edge otherwise.
TEST(MenuBarController, TheBadgeSitsOnTheMascotInCompactAndAtTheEdgeOtherwise)
{
    for (const char* layout : {"compact", "iconOnly", "detailed"}) {
        SCOPED_TRACE(layout);
        MenuBarRig rig([&](InMemorySettingsStore& s) { (void)s.setString(SettingsKeys::menuBarLayout, layout); });
        rig.lastAlert = rig.monitor.clock.now() + (-60.0);
        rig.make();
        const MenuBarImage& image = rig.item("dashboard")->image;
        const bool compact = std::string(layout) == "compact";
        const double centre = compact ? 14.5 : image.size.width() - 2 - 3.5;
        const QColor ring = colorAt(image.image, QPointF(centre, 3.75));  // on the ring's top stroke
        EXPECT_GT(ring.alpha(), 150);
        EXPECT_GT(ring.red(), 200) << "the elevated colour, not the mascot's ink";
        EXPECT_LT(ring.blue(), 120);
        const QColor inside = colorAt(image.image, QPointF(centre, 3 + 3.5));
        EXPECT_FALSE(inside.red() > 200 && inside.blue() < 120 && inside.alpha() > 150) << "a ring, not a dot";
    }
}

TEST(MenuBarController, AContrastChangeRedrawsTheDashboardOnly)
{
    MenuBarRig rig([](InMemorySettingsStore& s) { detailed(s, {MenuBarMetric::cpu}); });
    auto& c = rig.make();
    const int dashboard = rig.item("dashboard")->images, cpu = rig.item("cpu")->images;
    c.contrastChanged();
    EXPECT_EQ(rig.item("dashboard")->images, dashboard) << "nothing changed";
    rig.contrast = true;
    c.contrastChanged();
    EXPECT_EQ(rig.item("dashboard")->images, dashboard + 1);
    EXPECT_EQ(rig.item("cpu")->images, cpu);
}

TEST(MenuBarController, ItemsRedrawOnlyWhenTheirContentChanges)
{
    MenuBarRig rig([](InMemorySettingsStore& s) { detailed(s, {MenuBarMetric::cpu}); });
    auto& c = rig.make();
    auto* cpu = rig.item("cpu");
    ASSERT_TRUE(cpu);
    const int first = cpu->images;
    ASSERT_TRUE(rig.monitor.answer(0.42));
    rig.settle();
    EXPECT_EQ(cpu->images, first + 1);
    EXPECT_EQ(cpu->toolTip, "CPU 42%, Normal");

    (void)rig.monitor.settings.setString("zentrol.some.other.key", "x");
    rig.settle();
    EXPECT_EQ(cpu->images, first + 1) << "a key the menu bar does not read redraws nothing";
    c.redrawAll();
    EXPECT_EQ(cpu->images, first + 1) << "same reading, same image";

    (void)rig.monitor.settings.setString("zentrol.appearance.palette", "monochrome");
    rig.settle();
    EXPECT_EQ(cpu->images, first + 2) << "a palette change redraws every item";
    (void)rig.monitor.settings.setString(styleKey(MenuBarMetric::cpu), "nonsense");
    rig.settle();
    EXPECT_EQ(cpu->images, first + 2) << "an unknown style reads as both, the stored default";
}

// The compact tray icon changes with its figures, which come back often:
// figures drawn lately give back that drawing, and forgotten ones are drawn
// anew, pixel for pixel the same.
TEST(MenuBarController, CompactIconsOfFiguresShownLatelyAreNotDrawnAgain)
{
    const MenuBarDrawOptions options;
    const auto draw = [&](int cpu, int memory) {
        return MenuBarGlyph::compactImage(cpu, memory, ThermalLevel::nominal, options, false, 2);
    };
    const MenuBarImage first = draw(17, 42);
    EXPECT_NE(draw(18, 42).image, first.image);
    EXPECT_EQ(draw(17, 42).image.cacheKey(), first.image.cacheKey()) << "the same drawing";
    EXPECT_NE(MenuBarGlyph::compactImage(17, 42, ThermalLevel::serious, options, false, 2).image, first.image);
    EXPECT_NE(MenuBarGlyph::compactImage(17, 42, ThermalLevel::nominal, options, true, 2).image, first.image);
    for (int cpu = 0; cpu < 40; ++cpu) (void)draw(cpu, 1);
    const MenuBarImage redrawn = draw(17, 42);
    EXPECT_NE(redrawn.image.cacheKey(), first.image.cacheKey()) << "forgotten after many others";
    EXPECT_EQ(redrawn.image, first.image);
    EXPECT_EQ(redrawn.size, first.size);
    EXPECT_EQ(redrawn.isTemplate, first.isTemplate);
}

TEST(MenuBarController, PerCoreStyleHoldsTheCPUDetailDemandWhileShown)
{
    MenuBarRig rig([](InMemorySettingsStore& s) {
        detailed(s, {MenuBarMetric::cpu});
        (void)s.setString(styleKey(MenuBarMetric::cpu), "perCore");
    });
    rig.make();
    EXPECT_TRUE(rig.monitor.demands.unionOfAll().contains(SamplerDemand::cpuDetail()));
    (void)rig.monitor.settings.setString(styleKey(MenuBarMetric::cpu), "ring");
    rig.settle();
    EXPECT_FALSE(rig.monitor.demands.unionOfAll().contains(SamplerDemand::cpuDetail()));
    (void)rig.monitor.settings.setString(styleKey(MenuBarMetric::cpu), "perCore");
    rig.settle();
    EXPECT_TRUE(rig.monitor.demands.unionOfAll().contains(SamplerDemand::cpuDetail()));
    (void)rig.monitor.settings.setBool(SettingsKeys::showMenuBarExtra, false);
    rig.settle();
    EXPECT_FALSE(rig.monitor.demands.unionOfAll().contains(SamplerDemand::cpuDetail()));
}

TEST(MenuBarController, ClicksOpenSwitchAndCloseThePopover)
{
    MenuBarRig rig([](InMemorySettingsStore& s) { detailed(s, {MenuBarMetric::cpu, MenuBarMetric::memory}); });
    auto& c = rig.make();
    rig.item("cpu")->onClick();
    ASSERT_EQ(c.popoverItem(), MenuBarItemID::metric(MenuBarMetric::cpu));
    EXPECT_TRUE(rig.monitor.monitor->visibleSurfaces().contains("menubar-cpu"));
    EXPECT_TRUE(c.popover()->findChild<MenuBarMetricPanel*>());

    rig.item("memory")->onClick();
    EXPECT_EQ(c.popoverItem(), MenuBarItemID::metric(MenuBarMetric::memory)) << "another item switches";
    rig.settle();
    EXPECT_FALSE(rig.monitor.monitor->visibleSurfaces().contains("menubar-cpu"));
    EXPECT_TRUE(rig.monitor.monitor->visibleSurfaces().contains("menubar-memory"));

    rig.item("memory")->onClick();
    EXPECT_FALSE(c.popoverItem()) << "a second click closes";
    rig.settle();
    EXPECT_TRUE(rig.monitor.monitor->visibleSurfaces().empty());

    // A click outside closes the popover; the same press on the item must not reopen it.
    rig.item("cpu")->onClick();
    c.popover()->hide();
    rig.monitor.clock.advance(0.1);
    rig.item("cpu")->onClick();
    EXPECT_FALSE(c.popoverItem());
    rig.monitor.clock.advance(0.3);
    rig.item("cpu")->onClick();
    EXPECT_EQ(c.popoverItem(), MenuBarItemID::metric(MenuBarMetric::cpu));
    EXPECT_TRUE(c.toggleDropdown());
    EXPECT_FALSE(c.popoverItem());
}

TEST(MenuBarController, ReturnInAMetricPopoverOpensItsTile)
{
    MenuBarRig rig([](InMemorySettingsStore& s) { detailed(s, {MenuBarMetric::disk}); });
    auto& c = rig.make();
    rig.item("disk")->onClick();
    ASSERT_TRUE(c.popover()->isVisible());
    QTest::keyClick(c.popover(), Qt::Key_Return);
    EXPECT_EQ(rig.navigation.section(), ZentrolSection::overview);
    EXPECT_EQ(rig.navigation.focusedTile(), TileKind::disk);
}

TEST(MenuBarController, AWronglyCasedStoredLayoutIsSettledAtStart)
{
    MenuBarRig rig([](InMemorySettingsStore& s) {
        (void)s.setString(SettingsKeys::menuBarLayout, "Detailed");
        (void)s.setBool(visibleKey(MenuBarMetric::disk), true);
    });
    rig.make();
    EXPECT_EQ(rig.monitor.settings.stringValue(SettingsKeys::menuBarLayout), "detailed");

    MenuBarRig compact([](InMemorySettingsStore& s) { (void)s.setString(SettingsKeys::menuBarLayout, "Detailed"); });
    compact.make();
    EXPECT_EQ(compact.monitor.settings.stringValue(SettingsKeys::menuBarLayout), "Detailed")
        << "a compact inference stores nothing";
}

TEST(MenuBarController, DashboardPopoverSwapsToADetailAndBack)
{
    MenuBarRig rig;
    auto& c = rig.make();
    rig.item("dashboard")->onClick();
    auto* panel = c.popover()->findChild<DashboardPanel*>();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(rig.monitor.monitor->visibleSurfaces().contains("menubar-dashboard"));
    EXPECT_EQ(panel->footer()->primaryButton()->text(), "Open Zentrol");
    panel->tileClicked(TileKind::memory);
    EXPECT_EQ(panel->detail(), MenuBarMetric::memory);
    EXPECT_EQ(panel->footer()->primaryButton()->text(), "Open Memory");
    QTest::keyClick(c.popover(), Qt::Key_Escape);
    EXPECT_FALSE(panel->detail());
    EXPECT_TRUE(c.popover()->isVisible()) << "Escape in a detail goes back to the grid";

    panel->tileClicked(TileKind::thermal);
    EXPECT_FALSE(panel->detail()) << "the thermal tile opens the main window instead";
    EXPECT_EQ(rig.navigation.focusedTile(), TileKind::thermal);
}

}  // namespace
}  // namespace zentrol::test
