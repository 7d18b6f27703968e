#include "halvora/HalvoraThemeColor.h"

#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include "core/common/SettingsKeys.h"
#include "halvora/HalvoraContrast.h"
#include "halvora/HalvoraEnvironment.h"
#include "halvora/HalvoraLabel.h"
#include "halvora/HalvoraSystemColor.h"
#include "halvora/HalvoraTheme.h"
#include "halvora/HalvoraThemeStore.h"
#include "halvora/HalvoraThemed.h"
#include "platform/sim/InMemorySettingsStore.h"
#include "tests/ui/UiTestSupport.h"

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


// A label of each tone, drawn in a window of each built-in theme and
// appearance, shows its own level of the theme as it reads on the theme's
// fills: secondary text in the secondary level, never in the tertiary one,
// and each level reading at 4.5:1 on each fill with room for small type.
TEST_F(HalvoraThemeColorTest, LabelsDrawEachToneInItsThemesOwnLevel)
{
    using Tone = HalvoraLabel::Tone;
    const std::pair<Tone, T> tones[] = {{Tone::primary, T::text}, {Tone::secondary, T::textSecondary},
                                        {Tone::tertiary, T::textTertiary}};
    InMemorySettingsStore settings;
    HalvoraThemeStore store(settings);
    int distinct = 0;
    for (const HalvoraTheme& theme : HalvoraTheme::presets())
        for (const bool dark : {false, true}) {
            if (!(dark ? theme.dark() : theme.light())) continue;
            SCOPED_TRACE(theme.id() + (dark ? " dark" : " light"));
            store.setThemeID(theme.id());
            store.setMode(dark ? HalvoraAppearanceMode::dark : HalvoraAppearanceMode::light);
            const HalvoraPalette& palette = theme.palette(dark);
            QWidget window;
            window.setAutoFillBackground(true);
            auto* column = new QVBoxLayout(&window);
            std::vector<HalvoraLabel*> labels;
            for (const auto& [tone, level] : tones) {
                labels.push_back(new HalvoraLabel(QStringLiteral("IIII"), HalvoraLabel::systemFont(28, QFont::Bold), tone));
                column->addWidget(labels.back());
            }
            halvoraThemed(&window, store);
            window.resize(200, 160);
            const QImage image = test::render(&window, 2);
            const QColor behind = test::colorAt(image, QPointF(2, 2));
            std::vector<QColor> inks;
            for (size_t i = 0; i < labels.size(); ++i) {
                const auto& [tone, level] = tones[i];
                const QColor want = HalvoraThemeColor::readable(level, palette);
                // The middle of a stem of the first I: the ink in full.
                const QRectF box(QPointF(labels[i]->mapTo(&window, QPoint(0, 0))), QSizeF(labels[i]->size()));
                QColor ink = behind;
                for (qreal x = box.left(); x < box.left() + 30; x += 0.5) {
                    const QColor c = test::colorAt(image, QPointF(x, box.center().y()));
                    if (HalvoraContrast::ratio(c, behind) > HalvoraContrast::ratio(ink, behind)) ink = c;
                }
                EXPECT_LE(test::distance(ink, HalvoraContrast::over(behind, want)), 2)
                    << "tone " << int(tone) << " drew " << ink.name().toStdString() << ", its level is "
                    << HalvoraContrast::over(behind, want).name().toStdString();
                for (const T fill : {T::background, T::sidebar, T::surface, T::elevated})
                    EXPECT_GE(HalvoraContrast::ratio(HalvoraContrast::over(HalvoraThemeColor::color(fill, palette), want),
                                                     HalvoraThemeColor::color(fill, palette)),
                              HalvoraContrast::text * HalvoraContrast::smallTextMargin - 0.05)
                        << "tone " << int(tone) << " on " << rawValue(fill);
                inks.push_back(ink);
            }
            // Where the theme's secondary and tertiary levels differ, so do their labels.
            if (test::distance(HalvoraThemeColor::readable(T::textSecondary, palette),
                               HalvoraThemeColor::readable(T::textTertiary, palette)) > 4) {
                ++distinct;
                EXPECT_GT(test::distance(inks[1], inks[2]), 2) << "secondary drawn as tertiary";
            }
        }
    EXPECT_GT(distinct, 0);
}

}  // namespace
}  // namespace zentrol
