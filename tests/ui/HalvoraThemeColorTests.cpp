#include "halvora/HalvoraThemeColor.h"

#include <QWidget>

#include <gtest/gtest.h>

#include "core/common/SettingsKeys.h"
#include "halvora/HalvoraEnvironment.h"
#include "halvora/HalvoraSystemColor.h"
#include "halvora/HalvoraTheme.h"
#include "halvora/HalvoraThemeStore.h"
#include "halvora/HalvoraThemed.h"
#include "platform/sim/InMemorySettingsStore.h"

namespace zentrol {
namespace {

using T = HalvoraThemeColor::Token;
using Role = HalvoraSystemColor::Role;

class HalvoraThemeColorTest : public ::testing::Test {
protected:
    void TearDown() override { HalvoraEnvironment::setApplicationScheme(std::nullopt); }
};

TEST_F(HalvoraThemeColorTest, SystemThemeUsesPlatformColoursInBothAppearances)
{
    const std::pair<T, Role> roles[] = {
        {T::background, Role::windowBackground}, {T::sidebar, Role::underPageBackground},
        {T::surface, Role::controlBackground},   {T::elevated, Role::textBackground},
        {T::text, Role::label},                  {T::textSecondary, Role::secondaryLabel},
        {T::textTertiary, Role::tertiaryLabel},  {T::separator, Role::separator},
        {T::accent, Role::controlAccent},
    };
    for (bool dark : {false, true})
        for (auto [token, role] : roles)
            EXPECT_EQ(HalvoraThemeColor::color(token, HalvoraTheme::system().palette(dark)),
                      HalvoraSystemColor::color(role, dark))
                << rawValue(token) << dark;
}

TEST_F(HalvoraThemeColorTest, PaletteColoursAreOpaqueAndSeparatorUsesTextAtItsOpacity)
{
    const auto& dark = HalvoraTheme::graphite().palette(true);
    EXPECT_EQ(HalvoraThemeColor::color(T::surface, dark), QColor(0x26, 0x26, 0x2A));
    const QColor separator = HalvoraThemeColor::color(T::separator, dark);
    EXPECT_EQ(separator.rgb(), QColor(0xEC, 0xEC, 0xEE).rgb());
    EXPECT_NEAR(separator.alphaF(), 0.1, 0.005);
}

TEST_F(HalvoraThemeColorTest, NordWindowIsHeldDarkAndTintedEvenInLightMode)
{
    InMemorySettingsStore settings;
    HalvoraThemeStore store(settings);
    store.setThemeID("nord");
    store.setMode(HalvoraAppearanceMode::light);
    QWidget window;
    QWidget* child = new QWidget(&window);
    halvoraThemed(&window, store);
    const auto env = HalvoraEnvironment::of(child);
    EXPECT_TRUE(env.isDark());
    EXPECT_EQ(env.themeID, "nord");
    EXPECT_EQ(env.tintColor(), QColor(0x88, 0xC0, 0xD0));
    EXPECT_EQ(HalvoraThemeColor::palette(child), *HalvoraTheme::nord().dark());
    EXPECT_EQ(window.palette().color(QPalette::Window), QColor(0x2E, 0x34, 0x40));

    // A theme with both palettes follows the mode again.
    store.setThemeID("graphite");
    EXPECT_FALSE(HalvoraEnvironment::of(child).isDark());
    EXPECT_EQ(HalvoraEnvironment::of(child).tintColor(), QColor(0x5B, 0x5B, 0x66));
}

// A widget reads what every ancestor set, the nearest last, wherever it
// sits now: one moved under another window follows that window, and one
// whose ancestor drops out of its chain loses what that ancestor set.
TEST_F(HalvoraThemeColorTest, EnvironmentFollowsTheAncestorsAWidgetHasNow)
{
    QWidget outer, other;
    QWidget* middle = new QWidget(&outer);
    QWidget* leaf = new QWidget(middle);
    const auto scheme = [](QWidget* w, HalvoraColorScheme s) {
        HalvoraEnvironment::modify(w, [s](HalvoraEnvironmentOverrides& o) { o.colorScheme = s; });
    };
    HalvoraEnvironment::modify(&outer, [](HalvoraEnvironmentOverrides& o) { o.reduceMotion = true; });
    scheme(&outer, HalvoraColorScheme::dark);
    EXPECT_TRUE(HalvoraEnvironment::of(leaf).isDark());
    EXPECT_TRUE(HalvoraEnvironment::of(leaf).reduceMotion);
    scheme(middle, HalvoraColorScheme::light);
    EXPECT_FALSE(HalvoraEnvironment::of(leaf).isDark()) << "the nearer ancestor wins";
    EXPECT_TRUE(HalvoraEnvironment::of(leaf).reduceMotion) << "what it leaves open comes from further up";

    scheme(&other, HalvoraColorScheme::dark);
    leaf->setParent(&other);
    EXPECT_TRUE(HalvoraEnvironment::of(leaf).isDark());
    EXPECT_EQ(HalvoraEnvironment::of(leaf).reduceMotion, HalvoraEnvironment::process().reduceMotion)
        << "moved away from the window that set it";
    leaf->setParent(nullptr);
    EXPECT_EQ(HalvoraEnvironment::of(leaf).isDark(), HalvoraEnvironment::process().isDark());
    delete leaf;
}

TEST_F(HalvoraThemeColorTest, PaperWinsOverDarkModeAndUnknownIdsShowSystem)
{
    InMemorySettingsStore settings;
    HalvoraThemeStore store(settings);
    store.setMode(HalvoraAppearanceMode::dark);
    store.setThemeID("paper");
    QWidget window;
    halvoraThemed(&window, store);
    EXPECT_FALSE(HalvoraEnvironment::of(&window).isDark());

    store.setThemeID("Nord");
    EXPECT_EQ(HalvoraEnvironment::of(&window).themeID, "system");
    EXPECT_TRUE(HalvoraEnvironment::of(&window).isDark());
}

TEST_F(HalvoraThemeColorTest, ViewsOutsideThemedWindowsReadTheSystemTheme)
{
    QWidget loose;
    EXPECT_EQ(HalvoraEnvironment::of(&loose).themeID, "system");
    // The system theme's light palette: no colours of its own, the platform's stand.
    const HalvoraPalette platform{false,        std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                  std::nullopt, std::nullopt, std::nullopt, std::nullopt, 0.1};
    EXPECT_EQ(HalvoraThemeColor::palette(&loose), platform);
}

TEST_F(HalvoraThemeColorTest, FallbackReplacesOnlyThePlatformColour)
{
    QWidget view;
    EXPECT_EQ(HalvoraThemeColor::resolve(T::accent, Qt::red, &view), QColor(Qt::red));
    HalvoraEnvironment::modify(&view, [](HalvoraEnvironmentOverrides& o) { o.themeID = "rose-pine"; });
    EXPECT_EQ(HalvoraThemeColor::resolve(T::accent, Qt::red, &view), QColor(0x90, 0x7A, 0xA9));
}

TEST_F(HalvoraThemeColorTest, DynamicColoursReadTheRegisteredThemeEachTime)
{
    InMemorySettingsStore settings;
    HalvoraThemeStore store(settings);
    store.setThemeID("graphite");
    EXPECT_EQ(HalvoraThemeColor::dynamicColor(T::surface, true), QColor(0x26, 0x26, 0x2A));
    EXPECT_EQ(HalvoraThemeColor::dynamicColor(T::surface, false), QColor(Qt::white));
    store.setThemeID("system");
    EXPECT_EQ(HalvoraThemeColor::dynamicColor(T::surface, true), HalvoraSystemColor::color(Role::controlBackground, true));
    EXPECT_EQ(HalvoraThemeColor::dynamicColor(T::accent, Qt::red, false), QColor(Qt::red));
}

}  // namespace
}  // namespace zentrol
