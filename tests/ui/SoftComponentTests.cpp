#include <QHBoxLayout>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "halvora/HalvoraEnvironment.h"
#include "halvora/SoftAppear.h"
#include "halvora/SoftCapsuleButton.h"
#include "halvora/SoftDockTextField.h"
#include "halvora/SoftGlassCard.h"
#include "halvora/SoftGlassPanel.h"
#include "halvora/SoftHover.h"
#include "halvora/SoftIconButton.h"
#include "halvora/SoftInputDock.h"
#include "halvora/SoftLayerEffect.h"
#include "halvora/SoftSegmented.h"
#include "tests/ui/UiTestSupport.h"

namespace zentrol {
namespace {

using test::advanceClock;
using test::setEnvironment;

HalvoraEnvironment env(bool dark, bool increased = false, bool reduceTransparency = false)
{
    HalvoraEnvironment e;
    e.colorScheme = dark ? HalvoraColorScheme::dark : HalvoraColorScheme::light;
    e.increasedContrast = increased;
    e.reduceTransparency = reduceTransparency;
    return e;
}

TEST(SoftGlassPanel, ReduceTransparencyGivesASolidSurfaceWhateverTheStyle)
{
    SoftGlassPanel::Style style{22, SoftElevation::panel, SoftGlassMaterial::clear, QColor(Qt::red), true};
    const auto solid = SoftGlassPanel::surface(style, env(false, false, true));
    EXPECT_EQ(solid.kind, SoftSurfaceKind::solid);
    EXPECT_EQ(solid.fill, QColor(0xF6, 0xF6, 0xF5));
    EXPECT_EQ(solid.fill.alpha(), 255);
    EXPECT_FALSE(solid.tintWash);
    EXPECT_TRUE(solid.shadow.isVisible());
    EXPECT_FALSE(solid.shadowCutOut);
    EXPECT_EQ(solid.hairline, (SoftHairline{0.5, SoftRGBA::black(0.08), std::nullopt}));
    EXPECT_EQ(SoftGlassPanel::surface(style, env(true, false, true)).fill, QColor(0x28, 0x28, 0x27));
}

TEST(SoftGlassPanel, MaterialIsTranslucentWithTintWashAndShadowOnly)
{
    HalvoraEnvironment e = env(false);
    e.allowsLiquidGlass = false;
    SoftGlassPanel::Style style{22, SoftElevation::flat, SoftGlassMaterial::clear, QColor(Qt::red), false};
    const auto s = SoftGlassPanel::surface(style, e);
    EXPECT_EQ(s.kind, SoftSurfaceKind::material);
    EXPECT_LT(s.fill.alpha(), SoftGlassPanel::materialFill(SoftGlassMaterial::regular, false).alpha());
    EXPECT_FALSE(s.shadow.isVisible());
    ASSERT_TRUE(s.tintWash);
    EXPECT_NEAR(s.tintWash->alphaF(), 0.08, 0.005);
    EXPECT_TRUE(SoftGlassPanel::surface({22}, env(true)).shadowCutOut);
}

TEST(SoftGlassPanel, AllowsLiquidGlassSwitchReachesChildren)
{
    QWidget hud;
    softGlassAllowsLiquidGlass(&hud, false);
    auto* panel = new SoftGlassPanel({14}, &hud);
    EXPECT_FALSE(HalvoraEnvironment::of(panel).allowsLiquidGlass);
    EXPECT_TRUE(HalvoraEnvironment::of(&hud).isDark() == HalvoraEnvironment::of(panel).isDark());
}

TEST(SoftGlassCard, DefaultsAndAbsentPadding)
{
    SoftGlassCard plain(SoftGlassCard::Style{});
    EXPECT_EQ(plain.contentsMargins(), QMargins(12, 12, 12, 12));
    setEnvironment(&plain, true);
    EXPECT_EQ(plain.fillColor(), QColor(0x2A, 0x2A, 0x29));
    SoftGlassCard bare({14, std::nullopt, QColor(Qt::blue), SoftElevation::card});
    EXPECT_EQ(bare.contentsMargins(), QMargins(0, 0, 0, 0));
    EXPECT_EQ(bare.fillColor(), QColor(Qt::blue));
}

TEST(SoftCapsuleButton, SizesAndProminences)
{
    for (auto [size, height] : {std::pair{SoftCapsuleButton::Size::small, 24}, std::pair{SoftCapsuleButton::Size::regular, 28},
                                std::pair{SoftCapsuleButton::Size::large, 33}})
        EXPECT_EQ(SoftCapsuleButton("Go", SoftCapsuleButton::Prominence::primary, size).sizeHint().height(), height);

    SoftCapsuleButton primary("Primary");
    setEnvironment(&primary, false);
    EXPECT_EQ(primary.look().fill, QColor(0x15, 0x15, 0x15));
    EXPECT_EQ(primary.look().foreground, QColor(Qt::white));
    EXPECT_EQ(primary.look().shadow, (SoftShadow{{0.12, 1.5, 1}, {0.10, 6, 5}}));
    primary.setPointerInside(true);
    advanceClock(0.5);
    EXPECT_EQ(primary.look().fill, QColor(0x26, 0x26, 0x26));

    SoftCapsuleButton secondary("Drop", SoftCapsuleButton::Prominence::secondary, SoftCapsuleButton::Size::regular, "\u21A9");
    setEnvironment(&secondary, true, true);
    EXPECT_TRUE(secondary.look().border);
    EXPECT_GT(secondary.sizeHint().width(), SoftCapsuleButton("Drop", SoftCapsuleButton::Prominence::secondary).sizeHint().width());
    SoftCapsuleButton accent("Accent", SoftCapsuleButton::Prominence::accent);
    setEnvironment(&accent, true, true);
    EXPECT_FALSE(accent.look().border);
}

TEST(SoftCapsuleButton, DisabledNeverHoversAndReduceMotionDimsThePress)
{
    SoftCapsuleButton off("Disabled", SoftCapsuleButton::Prominence::secondary);
    off.setEnabled(false);
    off.setPointerInside(true);
    advanceClock(0.5);
    EXPECT_FALSE(off.hovered());
    EXPECT_DOUBLE_EQ(off.hoverProgress(), 0);
    EXPECT_DOUBLE_EQ(off.look().opacity, 0.45);

    SoftCapsuleButton calm("Go");
    setEnvironment(&calm, false, false, true);
    calm.setDown(true);
    emit calm.pressed();
    advanceClock(0.5);
    EXPECT_DOUBLE_EQ(calm.currentPressScale(), 1);
    EXPECT_DOUBLE_EQ(calm.look().opacity, 0.8);
}

TEST(SoftIconButton, FillShowsOnHoverOrAtRestAndShapeFollowsRadius)
{
    SoftIconButton round("plus", "Attach");
    EXPECT_EQ(round.size(), QSize(28, 28));
    EXPECT_EQ(round.fillRole(), std::nullopt);
    EXPECT_EQ(round.accessibleName(), "Attach");
    EXPECT_EQ(round.toolTip(), "Attach");
    round.setPointerInside(true);
    EXPECT_EQ(round.fillRole(), SoftFillRole::hover);
    SoftIconButton square("square.and.arrow.up", "Share", 28, 8, true);
    EXPECT_EQ(square.fillRole(), SoftFillRole::rest);
    // The whole shape answers clicks, fill or not: a corner of the square
    // does, a corner of the circle does not.
    QSignalSpy squareClicks(&square, &QAbstractButton::clicked);
    QTest::mouseClick(&square, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(squareClicks.count(), 1);
    QSignalSpy roundClicks(&round, &QAbstractButton::clicked);
    QTest::mouseClick(&round, Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(roundClicks.count(), 0);
    QTest::mouseClick(&round, Qt::LeftButton, {}, QPoint(14, 14));
    EXPECT_EQ(roundClicks.count(), 1);
}

TEST(SoftInputDock, InsetSurfaceFollowsTransparencyAndContrast)
{
    const auto normal = SoftInputDock::inset(env(false));
    EXPECT_NEAR(normal.fill.alphaF(), 0.62, 0.005);
    EXPECT_EQ(normal.hairline, SoftHairline::standard(SoftSurfaceKind::material, false, false));
    const auto reduced = SoftInputDock::inset(env(true, false, true));
    EXPECT_EQ(reduced.fill, QColor(0x2A, 0x2A, 0x29));
    EXPECT_EQ(reduced.hairline, (SoftHairline{0.5, SoftRGBA::white(0.09), std::nullopt}));
    const auto contrast = SoftInputDock::inset(env(true, true, true));
    EXPECT_EQ(contrast.hairline, (SoftHairline{1, std::nullopt, SoftRGBA::white(0.28)}));
}

TEST(SoftInputDock, ReturnSubmitsOnceAndKeepsTheText)
{
    int submits = 0;
    auto* leading = new QWidget;
    auto* trailing = new QWidget;
    SoftInputDock dock(SoftInputDock::Surface::panel, 18, "Message\u2026", [&] { ++submits; }, leading, trailing);
    auto* field = qobject_cast<SoftDockTextField*>(dock.field());
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->placeholderText(), "Message\u2026");
    field->setText("hi");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(submits, 1);
    EXPECT_EQ(field->text(), "hi");
    dock.resize(dock.sizeHint());
    dock.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(leading->parentWidget()->height(), 28);
    EXPECT_GE(trailing->x() - (leading->x() + leading->width()), 8);
}

TEST(SoftHover, LiftClampsFillFadesAndDisabledShowsNothing)
{
    QWidget lifted;
    auto* lift = softHover(&lifted, SoftHoverEffect::lift(1.1));
    test::hover(&lifted, true);
    advanceClock(1);
    EXPECT_NEAR(lift->currentScale(), 1.02, 1e-6);

    QWidget shrink;
    auto* small = softHover(&shrink, SoftHoverEffect::lift(0.9));
    test::hover(&shrink, true);
    advanceClock(1);
    EXPECT_DOUBLE_EQ(small->currentScale(), 1);

    QWidget filled;
    setEnvironment(&filled, false, true);
    auto* fill = softHover(&filled, SoftHoverEffect::fill(8), false);
    test::hover(&filled, true);
    advanceClock(1);
    EXPECT_DOUBLE_EQ(fill->fillOpacity(), 0);
    fill->setEnabled(true);  // the pointer is still inside
    advanceClock(1);
    EXPECT_DOUBLE_EQ(fill->fillOpacity(), 1);
    EXPECT_DOUBLE_EQ(fill->currentScale(), 1);
    EXPECT_NEAR(fill->fillColor().alphaF(), 0.16, 0.005);

    QWidget calm;
    setEnvironment(&calm, true, false, true);
    auto* both = softHover(&calm, SoftHoverEffect::liftAndFill(1.02, 4));
    test::hover(&calm, true);
    advanceClock(0.1);
    EXPECT_GT(both->fillOpacity(), 0);
    EXPECT_LT(both->fillOpacity(), 1);
    advanceClock(0.1);
    EXPECT_DOUBLE_EQ(both->fillOpacity(), 1);
    EXPECT_DOUBLE_EQ(both->currentScale(), 1);
}

TEST(SoftAppear, WaitsForItsDelayThenGrowsFromAppearScale)
{
    QWidget host;
    auto* row = new QHBoxLayout(&host);
    auto* card = new QWidget;
    row->addWidget(card);
    auto* appear = softAppear(card, 0.12);
    auto* layer = SoftLayerEffect::of(card);
    EXPECT_DOUBLE_EQ(layer->opacity(), 0);
    EXPECT_DOUBLE_EQ(layer->scale(), 0.96);
    host.show();
    advanceClock(0.1);
    EXPECT_DOUBLE_EQ(appear->progress(), 0);
    advanceClock(1.5);
    EXPECT_DOUBLE_EQ(layer->opacity(), 1);
    EXPECT_DOUBLE_EQ(layer->scale(), 1);
    // Showing again does not replay the entrance.
    host.hide();
    host.show();
    EXPECT_DOUBLE_EQ(layer->opacity(), 1);

    QWidget calm;
    setEnvironment(&calm, false, false, true);
    auto* plain = new QWidget(&calm);
    softAppear(plain, 0);
    EXPECT_DOUBLE_EQ(SoftLayerEffect::of(plain)->scale(), 1);
}

TEST(SoftSegmented, ThirtyTwoHighWithThePillOnTheSelection)
{
    SoftSegmented control("Day", {"Day", "Week", "Month"});
    EXPECT_EQ(control.sizeHint().height(), 32);
    control.resize(control.sizeHint());
    control.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(control.pillRect(), QRectF(control.segment(0)->geometry()));
    EXPECT_FALSE(control.segmentHover(0)->isEnabled());
    EXPECT_TRUE(control.segmentHover(1)->isEnabled());
    EXPECT_EQ(control.segment(0)->height(), 26);

    QSignalSpy writes(&control, &SoftSegmented::selectionWritten);
    control.segment(0)->click();
    EXPECT_EQ(writes.count(), 0);

    control.segment(2)->click();
    EXPECT_EQ(writes.count(), 1);
    advanceClock(0.05);
    const QRectF moving = control.pillRect();
    EXPECT_GT(moving.x(), control.segment(0)->x());
    EXPECT_LT(moving.x(), control.segment(2)->x());
    advanceClock(1);
    EXPECT_EQ(control.pillRect(), QRectF(control.segment(2)->geometry()));
    EXPECT_NEAR(control.labelOpacity(2), 0.88, 1e-9);
    EXPECT_NEAR(control.labelOpacity(0), 0.55, 1e-9);
}

TEST(SoftSegmented, ValueOutsideTheOptionsShowsNoPill)
{
    SoftSegmented control("Year", {"Day", "Week"});
    EXPECT_TRUE(control.pillRect().isEmpty());
    EXPECT_TRUE(control.segmentHover(0)->isEnabled());
    EXPECT_TRUE(control.segmentHover(1)->isEnabled());
    control.choose("Week");
    EXPECT_EQ(control.selection(), "Week");
}

TEST(SoftSegmented, ReduceMotionCrossFadesAndContrastRaisesLabels)
{
    SoftSegmented control("Day", {"Day", "Week"});
    setEnvironment(&control, false, true, true);
    control.resize(control.sizeHint());
    control.show();
    QCoreApplication::processEvents();
    control.choose("Week");
    advanceClock(0.05);
    // No sliding: the pill is already where the new segment is.
    EXPECT_EQ(control.pillRect(), QRectF(control.segment(1)->geometry()));
    advanceClock(0.2);
    EXPECT_NEAR(control.labelOpacity(0), 0.72, 1e-9);
}


// A see-through fill keeps the colour its tokens give: the inset dock is
// white at 0.62 (0.15 in dark) over the panel it sits on, with no shadow
// showing through it (which once turned #FCFCFB into #F7F7F7).
TEST(SoftInputDock, InsetFillIsItsWhiteOverThePanel)
{
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        test::Backdrop page(dark ? QColor(0x1C, 0x1C, 0x1C) : QColor(0xF6, 0xF6, 0xF6));
        page.resize(420, 260);
        setEnvironment(&page, dark);
        auto* panel = new SoftGlassPanel({28, SoftElevation::floating}, &page);
        panel->setGeometry(30, 30, 360, 200);
        auto* dock = new SoftInputDock(SoftInputDock::Surface::inset, 18, "Message", [] {}, nullptr, nullptr, panel);
        dock->setGeometry(12, 12, 336, 120);
        for (qreal dpr : {1.0, 2.0}) {
            const QImage image = test::render(&page, dpr);
            const QColor under = test::colorAt(image, {panel->x() + 180.5, panel->y() + 170.5});
            const QPointF inside(panel->x() + dock->x() + 300.5, panel->y() + dock->y() + 8.5);
            const QColor expected = test::over(under, Qt::white, dark ? 0.15 : 0.62);
            EXPECT_LE(test::distance(test::colorAt(image, inside), expected), 1)
                << test::colorAt(image, inside).name().toStdString() << " vs " << expected.name().toStdString();
            if (!dark) {
                EXPECT_EQ(under.name().toStdString(), "#f6f6f5");
                EXPECT_LE(test::distance(test::colorAt(image, inside), QColor(0xFC, 0xFC, 0xFB)), 1);
            }
        }
    }
}

// In dark the selected pill (white 0.16) and a hovered segment (white 0.12)
// must stay apart: a shadow under the pill once made them #454545 and #464646.
TEST(SoftSegmented, SelectedPillStandsApartFromAHoveredSegment)
{
    for (bool dark : {true, false}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        test::Backdrop page(dark ? QColor(0x1C, 0x1C, 0x1C) : QColor(0xF6, 0xF6, 0xF6));
        page.resize(260, 80);
        setEnvironment(&page, dark);
        auto* control = new SoftSegmented("Day", {"Day", "Week", "Month"}, {}, &page);
        control->move(20, 20);
        control->resize(control->sizeHint());
        page.show();
        test::hover(control->segment(1), true);
        advanceClock(1);
        ASSERT_TRUE(control->segmentHover(1)->isActive());
        for (qreal dpr : {1.0, 2.0}) {
            const QImage image = test::render(&page, dpr);
            auto at = [&](int segment) {
                const QRect r = control->segment(segment)->geometry().translated(control->pos());
                return test::colorAt(image, {r.x() + 5.5, r.center().y() + 0.5});
            };
            const QColor track = test::colorAt(image, {control->x() + 1.5 + control->width() / 2.0, control->y() + 1.5});
            const QColor ink = dark ? QColor(Qt::white) : QColor(Qt::black);
            const QColor selected = dark ? test::over(track, Qt::white, 0.16) : QColor(Qt::white);
            EXPECT_LE(test::distance(at(0), selected), 1) << at(0).name().toStdString();
            EXPECT_LE(test::distance(at(1), test::over(track, ink, dark ? 0.12 : 0.10)), 1) << at(1).name().toStdString();
            EXPECT_GE(test::distance(at(0), at(1)), dark ? 7 : 20);
        }
    }
}

}  // namespace
}  // namespace zentrol
