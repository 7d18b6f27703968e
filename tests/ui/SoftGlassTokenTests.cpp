#include <gtest/gtest.h>

#include "halvora/SoftGlass.h"
#include "halvora/SoftMotion.h"
#include "halvora/SoftShadowOnly.h"
#include "halvora/SoftSurface.h"

namespace zentrol {
namespace {

TEST(SoftGlassTokens, ConcentricRadiusAndColours)
{
    EXPECT_DOUBLE_EQ(SoftGlass::Radius::concentric(22, 6, 8), 16);
    EXPECT_DOUBLE_EQ(SoftGlass::Radius::concentric(22, 20, 8), 8);
    EXPECT_DOUBLE_EQ(SoftGlass::Radius::concentric(22, 14, 8), 8);
    EXPECT_EQ(SoftRGBA::fromHex(0x34C759, 1), (SoftRGBA{52 / 255.0, 199 / 255.0, 89 / 255.0, 1}));
    EXPECT_EQ(SoftRGBA::fromHex(0xFF34C759, 1), SoftRGBA::fromHex(0x34C759, 1));
    EXPECT_NE(SoftRGBA::black(std::nan("")), SoftRGBA::black(std::nan("")));
    EXPECT_EQ(SoftGlass::Palette::card(false), QColor(Qt::white));
    EXPECT_EQ(SoftGlass::Palette::panel(false), QColor(246, 246, 245));
    EXPECT_EQ(SoftGlass::Palette::ink(true), QColor(236, 236, 234));
    EXPECT_EQ(SoftGlass::Palette::positive(true), QColor(48, 209, 88));
    EXPECT_DOUBLE_EQ(SoftGlass::Size::controlLarge, 33);
    EXPECT_DOUBLE_EQ(SoftGlass::Typography::caption, SoftGlass::Typography::keycap);
}

TEST(SoftSurface, ReduceTransparencyWinsThenLiquidGlassNeedsBothSwitches)
{
    EXPECT_EQ(softSurfaceKind(true, true, true), SoftSurfaceKind::solid);
    EXPECT_EQ(softSurfaceKind(false, true, false), SoftSurfaceKind::material);
    EXPECT_EQ(softSurfaceKind(false, false, true), SoftSurfaceKind::material);
    EXPECT_EQ(softSurfaceKind(false, true, true), SoftSurfaceKind::liquidGlass);
    EXPECT_FALSE(softLiquidGlassAvailable());
}

TEST(SoftSurface, StandardHairlines)
{
    const auto contrast = SoftHairline::standard(SoftSurfaceKind::liquidGlass, true, true);
    EXPECT_EQ(contrast, (SoftHairline{1, std::nullopt, SoftRGBA::white(0.28)}));
    EXPECT_EQ(SoftHairline::standard(SoftSurfaceKind::solid, false, false),
              (SoftHairline{0.5, SoftRGBA::black(0.08), std::nullopt}));
    EXPECT_EQ(SoftHairline::standard(SoftSurfaceKind::material, true, false),
              (SoftHairline{0.5, SoftRGBA::white(0.16), SoftRGBA::black(0.30)}));
    EXPECT_EQ(SoftHairline::standard(SoftSurfaceKind::liquidGlass, false, false), (SoftHairline{0.5, {}, {}}));
    EXPECT_NE((SoftHairline{0.5, std::nullopt, {}}), (SoftHairline{0.5, SoftRGBA::black(0), {}}));
}

TEST(SoftSurface, ShadowsAndFillRoles)
{
    for (bool dark : {false, true})
        for (auto e : allSoftElevations) EXPECT_EQ(softShadow(e, dark).isVisible(), e != SoftElevation::flat);
    EXPECT_EQ(softShadow(SoftElevation::floating, true), (SoftShadow{{0.20, 3, 2}, {0.40, 18, 12}}));
    EXPECT_DOUBLE_EQ(softFillOpacity(SoftFillRole::rest, false, false), 0.068);
    EXPECT_NEAR(softFillOpacity(SoftFillRole::track, false, true), 0.11, 1e-12);
    EXPECT_NEAR(softFillOpacity(SoftFillRole::pressed, true, true), 0.22, 1e-12);
    EXPECT_NEAR(SoftGlass::Palette::fill(SoftFillRole::rest, false, true).alphaF(), 0.128, 0.003);
    EXPECT_DOUBLE_EQ(SoftShadowOnly::maskMargin(softShadow(SoftElevation::floating, false)), 70);
}

TEST(SoftMotion, RolesMapToCurvesAndReduceMotionToOneEase)
{
    const auto reduced = SoftMotionCurve::easeInOut(0.15);
    for (auto role : allSoftMotionRoles) EXPECT_EQ(softMotionCurve(role, true), reduced);
    EXPECT_EQ(softMotionCurve(SoftMotionRole::dismiss, false), SoftMotionCurve::easeOut(0.2));
    EXPECT_EQ(softMotionCurve(SoftMotionRole::press, false), SoftMotionCurve::easeOut(0.12));
    EXPECT_EQ(softMotionCurve(SoftMotionRole::selection, false), SoftMotionCurve::springCurve({0.3, 0.85}));
    EXPECT_EQ(softMotionCurve(SoftMotionRole::pop, false), SoftMotionCurve::springCurve({0.3, 0.7}));
    EXPECT_NE(SoftMotionCurve::springCurve({0.2, 0.2}), SoftMotionCurve::easeOut(0.2));
    EXPECT_EQ((SoftSpring{0.3, 0.85}), SoftGlass::Motion::selection);
}

TEST(SoftMotion, ScalesUnderReduceMotion)
{
    EXPECT_DOUBLE_EQ(SoftGlass::Motion::hoverScale(1.05, false), 1.02);
    EXPECT_DOUBLE_EQ(SoftGlass::Motion::hoverScale(0.9, false), 1);
    EXPECT_DOUBLE_EQ(SoftGlass::Motion::hoverScale(1.01, true), 1);
    EXPECT_DOUBLE_EQ(SoftGlass::Motion::hoverScale(std::nan(""), false), 1);
    EXPECT_DOUBLE_EQ(SoftGlass::Motion::appearScaleFor(false), 0.96);
    EXPECT_DOUBLE_EQ(SoftGlass::Motion::pressScaleFor(true), 1);
}

TEST(SoftSpring, SettleDurationIsAtLeastTheResponseAndAtMostAboutThree)
{
    EXPECT_DOUBLE_EQ((SoftSpring{3.5, 0.5}).settleDuration(), 3.5);
    EXPECT_TRUE(std::isnan((SoftSpring{std::nan(""), 0.5}).settleDuration()));
    const double undamped = (SoftSpring{0.3, 0}).settleDuration();
    EXPECT_GE(undamped, 3);
    EXPECT_LT(undamped, 3.011);
    for (SoftSpring s : {SoftSpring{0.1, 1}, SoftSpring{0.4, 0.86}, SoftSpring{2.9, 2}, SoftSpring{0.5, 0.58}})
        EXPECT_GE(s.settleDuration(), s.response);
    // The easing lands on its target and a bouncy spring overshoots it.
    const SoftSpring bouncy{0.5, 0.58};
    EXPECT_DOUBLE_EQ(bouncy.position(0), 0);
    EXPECT_NEAR(bouncy.position(bouncy.settleDuration()), 1, 0.01);
    double peak = 0;
    for (double t = 0; t < 1; t += 0.01) peak = std::max(peak, bouncy.position(t));
    EXPECT_GT(peak, 1.05);
    EXPECT_NEAR((SoftSpring{0.4, 1}).position(2), 1, 1e-3);
    EXPECT_NEAR((SoftSpring{0.4, 1.5}).position(3), 1, 1e-3);
}

}  // namespace
}  // namespace zentrol
