#include <QCoreApplication>
#include <QHBoxLayout>

#include <gtest/gtest.h>

#include "halvora/HalvoraAccent.h"
#include "halvora/HalvoraAppear.h"
#include "halvora/HalvoraButton.h"
#include "halvora/HalvoraContrast.h"
#include "halvora/HalvoraCard.h"
#include "halvora/HalvoraCheckPop.h"
#include "halvora/HalvoraEmptyState.h"
#include "halvora/HalvoraEnvironment.h"
#include "halvora/HalvoraFlat.h"
#include "halvora/HalvoraGlowBackground.h"
#include "halvora/HalvoraLabel.h"
#include "halvora/HalvoraPill.h"
#include "halvora/HalvoraPulseDot.h"
#include "halvora/HalvoraRollingNumber.h"
#include "halvora/HalvoraSectionHeader.h"
#include "halvora/HalvoraSystemColor.h"
#include "halvora/HalvoraToggle.h"
#include "halvora/SoftLayerEffect.h"
#include "tests/ui/UiTestSupport.h"

namespace zentrol {
namespace {

using test::advanceClock;
using test::setEnvironment;

TEST(HalvoraAccent, PresetsAreTheirHexValuesAndWashesFollowTheTable)
{
    EXPECT_EQ(HalvoraAccent::color(0x2457E6), HalvoraAccent::blue().dark);
    EXPECT_EQ(HalvoraAccent::violet().dark, QColor(0x56, 0x36, 0xE6));
    EXPECT_NEAR(HalvoraAccent::violet().wash(false, false).alphaF(), 0.12, 0.005);
    EXPECT_NEAR(HalvoraAccent::violet().wash(true, true).alphaF(), 0.35, 0.005);
    EXPECT_NEAR(HalvoraAccent::violet().wash(false, true).alphaF(), 0.2, 0.005);
    const auto g = HalvoraAccent::pink().gradient({0, 0, 10, 10});
    EXPECT_EQ(g.stops().front().second, g.stops().back().second);
}

TEST(HalvoraFlat, TokensFollowAppearanceAndContrast)
{
    EXPECT_EQ(HalvoraFlat::surface(false), QColor(Qt::white));
    EXPECT_EQ(HalvoraFlat::mutedSurface(false), QColor(0xF4, 0xF4, 0xF5));
    EXPECT_NEAR(HalvoraFlat::hairline(true, true).alphaF(), 0.3, 0.005);
    EXPECT_NEAR(HalvoraFlat::strongHairline(false, false).alphaF(), 0.12, 0.005);
    EXPECT_EQ(HalvoraFlat::controlFill(true, true), QColor(0x52, 0x52, 0x5B));
    const SoftShadow inactive = HalvoraFlat::elevation(true, false);
    EXPECT_FALSE(inactive.isVisible());
    EXPECT_EQ(inactive.ambient.radius, 32);
}

TEST(HalvoraButton, QuietButtonInLightAppearance)
{
    HalvoraButton button("Cancel", HalvoraButton::Kind::quiet);
    setEnvironment(&button, false);
    auto look = button.look();
    EXPECT_EQ(look.fill, QColor(0xF4, 0xF4, 0xF5));
    EXPECT_NEAR(look.border.alphaF(), 0.07, 0.005);
    EXPECT_DOUBLE_EQ(look.borderWidth, 0.5);
    EXPECT_FALSE(look.shadow.isVisible());
    EXPECT_EQ(look.text, HalvoraSystemColor::color(HalvoraSystemColor::Role::label, false));
    button.setPointerInside(true);
    EXPECT_EQ(button.look().fill, QColor(0xE4, 0xE4, 0xE7));
}

TEST(HalvoraButton, ProminentUnderIncreasedContrastInDark)
{
    HalvoraButton button("Save", HalvoraButton::Kind::prominent);
    setEnvironment(&button, true, true);
    button.setPointerInside(true);
    const auto look = button.look();
    EXPECT_EQ(look.fill, HalvoraAccent::violet().dark);  // the default accent
    EXPECT_EQ(look.overlay.alpha(), 0);
    EXPECT_NEAR(look.border.alphaF(), 0.3, 0.005);
    EXPECT_DOUBLE_EQ(look.borderWidth, 1);
    EXPECT_EQ(look.shadow, (SoftShadow{{0.2, 2, 1}, {0.35, 32, 12}}));
}

TEST(HalvoraButton, DisabledProminentHasNoShadowOrHoverAndAccentChangesFill)
{
    QWidget host;
    halvoraAccent(&host, HalvoraAccent::teal());
    auto* button = new HalvoraButton("Go", HalvoraButton::Kind::prominent, &host);
    EXPECT_EQ(button->look().fill, HalvoraAccent::teal().dark);
    button->setEnabled(false);
    button->setPointerInside(true);
    const auto look = button->look();
    EXPECT_DOUBLE_EQ(look.opacity, 0.45);
    EXPECT_FALSE(look.shadow.isVisible());
    EXPECT_EQ(look.overlay.alpha(), 0);
}

// Grabbed against the page it sits on: every flat button paints its own fill
// (a quiet one once painted opaque black, hiding its label in light mode) and
// a label that stands out from it.
TEST(HalvoraButton, EveryStylePaintsItsFillAndAReadableLabel)
{
    using Kind = HalvoraButton::Kind;
    struct Case {
        const char* name;
        Kind kind;
        bool dark;
        bool hovered;
        bool enabled;
        QColor fill;  // opaque, before the disabled fade
    };
    const QColor violet = HalvoraAccent::violet().dark;
    const Case cases[] = {
        {"quiet light", Kind::quiet, false, false, true, QColor(0xF4, 0xF4, 0xF5)},
        {"quiet light hovered", Kind::quiet, false, true, true, QColor(0xE4, 0xE4, 0xE7)},
        {"quiet light disabled", Kind::quiet, false, false, false, QColor(0xF4, 0xF4, 0xF5)},
        {"quiet dark", Kind::quiet, true, false, true, QColor(0x3F, 0x3F, 0x46)},
        {"quiet dark hovered", Kind::quiet, true, true, true, QColor(0x52, 0x52, 0x5B)},
        {"quiet dark disabled", Kind::quiet, true, false, false, QColor(0x3F, 0x3F, 0x46)},
        {"prominent light", Kind::prominent, false, false, true, violet},
        {"prominent light hovered", Kind::prominent, false, true, true, test::over(violet, Qt::white, 0.1)},
        {"prominent light disabled", Kind::prominent, false, false, false, violet},
        {"prominent dark", Kind::prominent, true, false, true, violet},
        {"prominent dark hovered", Kind::prominent, true, true, true, test::over(violet, Qt::white, 0.1)},
        {"destructive light", Kind::destructive, false, false, true, QColor(0xF4, 0xF4, 0xF5)},
        // The hovered quiet fill tinted red and darkened until the kit's red reads on it.
        {"destructive dark hovered", Kind::destructive, true, true, true, QColor(0x30, 0x20, 0x22)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QColor page = c.dark ? QColor(0x1C, 0x1C, 0x1C) : QColor(0xF6, 0xF6, 0xF6);
        test::Backdrop host(page);
        host.resize(160, 80);
        setEnvironment(&host, c.dark);
        auto* button = new HalvoraButton("Cancel", c.kind, &host);
        button->move(20, 20);
        button->resize(button->sizeHint());
        button->setEnabled(c.enabled);
        button->setPointerInside(c.hovered);
        const QImage image = test::render(&host, 1);
        const QColor expected = test::over(page, c.fill, c.enabled ? 1 : 0.45);
        // Left of the label, clear of the hairline.
        const QPointF fillPoint(button->x() + 5.5, button->y() + button->height() / 2.0);
        EXPECT_LE(test::distance(test::colorAt(image, fillPoint), expected), 2)
            << test::colorAt(image, fillPoint).name().toStdString() << " vs " << expected.name().toStdString();
        int strongest = 0;
        for (int x = button->x(); x < button->x() + button->width(); ++x)
            strongest = std::max(strongest, test::distance(image.pixelColor(x, button->y() + button->height() / 2), expected));
        EXPECT_GE(strongest, c.enabled ? 100 : 40) << "the label barely differs from the fill";
    }
}

// A destructive button is a quiet one whose title is the kit's red, reading
// at 4.5:1 on its fill, at rest and under the pointer. Where the red would
// not read on the quiet fill (dark) the fill gives way: darker than the
// quiet one and tinted red, so the title stays the kit's red, never a pink.
TEST(HalvoraButton, DestructiveIsAQuietButtonWithARedTitle)
{
    for (bool dark : {false, true})
        for (bool hovered : {false, true}) {
            SCOPED_TRACE(std::string(dark ? "dark" : "light") + (hovered ? " hovered" : ""));
            HalvoraButton quiet("Clear", HalvoraButton::Kind::quiet);
            HalvoraButton destructive("Clear", HalvoraButton::Kind::destructive);
            setEnvironment(&quiet, dark);
            setEnvironment(&destructive, dark);
            quiet.setPointerInside(hovered);
            destructive.setPointerInside(hovered);
            const HalvoraButton::Look look = destructive.look();
            EXPECT_EQ(look.borderWidth, quiet.look().borderWidth);
            EXPECT_FALSE(look.shadow.isVisible());
            const QColor red = dark ? QColor(0xFF453A) : QColor(0xD70015);
            const QColor title = look.text;
            EXPECT_GE(HalvoraContrast::ratio(title, look.fill), HalvoraContrast::text)
                << title.name().toStdString() << " on " << look.fill.name().toStdString();
            // Red as the eye takes it: the kit's hue, red far above green and blue.
            EXPECT_NEAR(title.hslHueF(), red.hslHueF(), 0.01) << title.name().toStdString();
            EXPECT_GE(title.red() - std::max(title.green(), title.blue()), 150) << title.name().toStdString();
            if (HalvoraContrast::ratio(red, quiet.look().fill) >= HalvoraContrast::text) {
                EXPECT_EQ(look.fill, quiet.look().fill);
                EXPECT_EQ(title, red);
            } else if (dark) {
                EXPECT_EQ(title, red) << "lightened towards pink";
                EXPECT_LT(HalvoraContrast::ratio(look.fill, Qt::black), HalvoraContrast::ratio(quiet.look().fill, Qt::black));
                EXPECT_GT(look.fill.red(), std::max(look.fill.green(), look.fill.blue())) << look.fill.name().toStdString();
            }
        }
}

// Without a title the switch takes no more room than its track, so it
// starts at the row's leading edge.
TEST(HalvoraToggle, WithoutATitleTheTrackStartsAtTheLeadingEdge)
{
    const HalvoraToggle bare{QString()};
    EXPECT_EQ(bare.sizeHint().width(), static_cast<int>(HalvoraToggle::trackWidth) + 1);
    const HalvoraToggle titled(QStringLiteral("Launch at login"));
    EXPECT_GT(titled.sizeHint().width(), HalvoraToggle::trackWidth + 16);
}

TEST(HalvoraButton, PressScalesUnlessMotionIsReduced)
{
    for (bool reduce : {false, true}) {
        HalvoraButton button("Go");
        setEnvironment(&button, false, false, reduce);
        button.setDown(true);
        emit button.pressed();
        advanceClock(1);
        EXPECT_NEAR(button.currentPressScale(), reduce ? 1 : 0.97, 1e-6) << reduce;
    }
}

TEST(HalvoraCard, LiftsOnlyWhenAskedAndNotUnderReduceMotion)
{
    HalvoraCard still(false);
    setEnvironment(&still, false);
    test::hover(&still, true);
    EXPECT_FALSE(still.isRaised());
    EXPECT_NEAR(still.borderColor().alphaF(), 0.07, 0.005);

    HalvoraCard card(true);
    setEnvironment(&card, false);
    test::hover(&card, true);
    advanceClock(1);
    EXPECT_TRUE(card.isRaised());
    EXPECT_NEAR(card.borderColor().alphaF(), 0.12, 0.005);
    EXPECT_NEAR(card.lift(), 2, 1e-6);
    EXPECT_NEAR(SoftLayerEffect::of(&card)->offsetY(), -2, 1e-6);

    HalvoraCard calm(true);
    setEnvironment(&calm, true, true, true);
    test::hover(&calm, true);
    EXPECT_TRUE(calm.isRaised());
    EXPECT_DOUBLE_EQ(calm.lift(), 0);
    EXPECT_NEAR(calm.borderColor().alphaF(), 0.45, 0.005);
    EXPECT_DOUBLE_EQ(calm.borderWidth(), 1);
}

TEST(HalvoraSectionHeader, UpperCasesTheTitleWithTracking)
{
    HalvoraSectionHeader header("recent istanbul files");
    EXPECT_EQ(header.titleLabel()->text(), "RECENT ISTANBUL FILES");
    EXPECT_NEAR(header.titleLabel()->font().letterSpacing(), 0.8, 0.01);
    EXPECT_EQ(header.titleLabel()->font().weight(), QFont::Bold);
}

TEST(HalvoraPill, TintedAndNeutralColours)
{
    HalvoraPill tinted("Live", "bolt.fill", true);
    EXPECT_EQ(tinted.foreground(), HalvoraAccent::violet().dark);
    EXPECT_NEAR(tinted.background().alphaF(), 0.12, 0.005);
    HalvoraPill plain("Idle", {}, false);
    setEnvironment(&plain, false);
    EXPECT_EQ(plain.foreground(), HalvoraSystemColor::color(HalvoraSystemColor::Role::secondaryLabel, false));
    EXPECT_LT(plain.sizeHint().width(), tinted.sizeHint().width() + 20);
}

TEST(HalvoraEmptyState, CentresTileTitleAndMessage)
{
    HalvoraEmptyState empty("tray", "Nothing here", "Alerts you raise will show up in this list.");
    EXPECT_EQ(empty.iconTile()->size(), QSize(64, 64));
    EXPECT_EQ(empty.titleLabel()->font().weight(), QFont::DemiBold);
    EXPECT_TRUE(empty.messageLabel()->hasHeightForWidth());
    EXPECT_EQ(empty.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
}

TEST(HalvoraRollingNumber, RollsUpWhenGrowingAndDownWhenFalling)
{
    HalvoraRollingNumber number(12, [](double v) { return QString::number(v) + "%"; });
    EXPECT_EQ(number.text(), "12%");
    number.setValue(13);
    EXPECT_TRUE(number.rollsUp());
    EXPECT_LT(number.rollProgress(), 1);
    advanceClock(1.5);
    EXPECT_DOUBLE_EQ(number.rollProgress(), 1);
    number.setValue(12);
    EXPECT_FALSE(number.rollsUp());
}

TEST(HalvoraPulseDot, TwiceTheDotAndStillUnderReduceMotion)
{
    HalvoraPulseDot dot(Qt::green, 8);
    EXPECT_EQ(dot.size(), QSize(16, 16));
    dot.show();
    advanceClock(0.7);
    EXPECT_TRUE(dot.isPulsing());
    EXPECT_GT(dot.haloScale(), 0.5);

    QWidget calmHost;
    setEnvironment(&calmHost, false, false, true);
    auto* calm = new HalvoraPulseDot(Qt::green, 8, &calmHost);
    calmHost.show();
    advanceClock(0.7);
    EXPECT_FALSE(calm->isPulsing());
    EXPECT_DOUBLE_EQ(calm->haloScale(), 0.5);
}

TEST(HalvoraCheckPop, PopsOnChangeAndHidesAfterItsHold)
{
    HalvoraCheckPop pop(0, Qt::green);
    pop.show();
    EXPECT_FALSE(pop.isShown());
    pop.setTrigger(1);
    advanceClock(0.8);
    EXPECT_TRUE(pop.isShown());
    EXPECT_GT(pop.progress(), 0.9);
    advanceClock(1.5);
    EXPECT_FALSE(pop.isShown());
    EXPECT_NEAR(pop.progress(), 0, 1e-3);

    // A second change within the hold does not extend it.
    pop.setTrigger(2);
    advanceClock(0.5);
    pop.setTrigger(3);
    advanceClock(0.75);
    EXPECT_FALSE(pop.isShown());
}

TEST(HalvoraAppear, DelaysGrowByIndexUpToTwelve)
{
    EXPECT_DOUBLE_EQ(HalvoraAppear::delay(0), 0);
    EXPECT_DOUBLE_EQ(HalvoraAppear::delay(1), 0.04);
    EXPECT_DOUBLE_EQ(HalvoraAppear::delay(20), 0.48);
    EXPECT_DOUBLE_EQ(HalvoraAppear::delay(-3), 0);

    QWidget list;
    auto* row = new QHBoxLayout(&list);
    auto* item = new QWidget;
    row->addWidget(item);
    auto* appear = halvoraAppear(item, 20);
    EXPECT_DOUBLE_EQ(SoftLayerEffect::of(item)->opacity(), 0);
    EXPECT_DOUBLE_EQ(SoftLayerEffect::of(item)->offsetY(), 10);
    list.show();
    advanceClock(0.4);
    EXPECT_DOUBLE_EQ(appear->progress(), 0);
    advanceClock(1.5);
    EXPECT_DOUBLE_EQ(SoftLayerEffect::of(item)->opacity(), 1);
    EXPECT_DOUBLE_EQ(SoftLayerEffect::of(item)->offsetY(), 0);

    QWidget calm;
    setEnvironment(&calm, false, false, true);
    auto* shownAtOnce = new QWidget(&calm);
    halvoraAppear(shownAtOnce, 3);
    EXPECT_DOUBLE_EQ(SoftLayerEffect::of(shownAtOnce)->opacity(), 1);
}

TEST(HalvoraGlowBackground, LetsClicksThrough)
{
    HalvoraGlowBackground glow;
    EXPECT_TRUE(glow.testAttribute(Qt::WA_TransparentForMouseEvents));
}

}  // namespace
}  // namespace zentrol
