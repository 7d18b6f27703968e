#include "halvora/HalvoraTheme.h"

#include <gtest/gtest.h>

namespace zentrol {
namespace {

TEST(HalvoraTheme, LooksUpByExactIdentifierElseSystem)
{
    EXPECT_EQ(HalvoraTheme::theme("nord").id(), "nord");
    for (const char* other : {"Nord", "", "sepia"}) EXPECT_EQ(HalvoraTheme::theme(other).id(), "system") << other;
    std::vector<std::string> ids;
    for (const auto& t : HalvoraTheme::presets()) ids.push_back(t.id());
    EXPECT_EQ(ids, (std::vector<std::string>{"system", "graphite", "rose-pine", "paper", "solarized-light", "midnight",
                                              "nord", "solarized-dark"}));
}

TEST(HalvoraTheme, SinglePaletteThemesServeBothAppearances)
{
    EXPECT_EQ(HalvoraTheme::nord().palette(false), *HalvoraTheme::nord().dark());
    EXPECT_EQ(HalvoraTheme::paper().palette(true), *HalvoraTheme::paper().light());
    EXPECT_EQ(HalvoraTheme::graphite().palette(true).surface, 0x26262Au);
    EXPECT_EQ(HalvoraTheme::graphite().palette(false).surface, 0xFFFFFFu);
    for (const auto& t : HalvoraTheme::presets()) {
        const bool forces = t.id() != "system" && t.id() != "graphite" && t.id() != "rose-pine";
        EXPECT_EQ(t.forcesAppearance(), forces) << t.id();
        EXPECT_TRUE(t.palette(true).isDark || !t.dark()) << t.id();
    }
}

TEST(HalvoraTheme, SystemPalettesLeaveEveryRoleToThePlatform)
{
    const auto& light = *HalvoraTheme::system().light();
    EXPECT_FALSE(light.isDark);
    EXPECT_FALSE(light.background || light.text || light.accent);
    EXPECT_DOUBLE_EQ(light.separatorOpacity, 0.1);
    EXPECT_TRUE(HalvoraTheme::system().dark()->isDark);
    EXPECT_EQ(HalvoraTheme::system().name(), "Default");
}

TEST(HalvoraPalette, AnAbsentColourDiffersFromAPresentOne)
{
    HalvoraPalette a = *HalvoraTheme::graphite().light();
    HalvoraPalette b = a;
    b.accent.reset();
    EXPECT_NE(a, b);
}

TEST(HalvoraTheme, RosePineNameIsPrecomposed)
{
    EXPECT_EQ(HalvoraTheme::rosePine().name(), "Ros\xC3\xA9 Pine");
    EXPECT_EQ(HalvoraTheme::rosePine().name().size(), 10u);
}

}  // namespace
}  // namespace zentrol
