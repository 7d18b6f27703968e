#include "halvora/SoftGlassCatalog.h"

#include <QAbstractScrollArea>
#include <QDir>
#include <QScrollBar>

#include <gtest/gtest.h>

#include "halvora/HalvoraEnvironment.h"
#include "halvora/HalvoraScrollBars.h"
#include "halvora/SoftCapsuleButton.h"
#include "halvora/SoftDockTextField.h"
#include "halvora/SoftGlassPanel.h"
#include "halvora/SoftLayerEffect.h"
#include "halvora/SoftSegmented.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/UiTestSupport.h"

namespace zentrol {
namespace {

using test::advanceClock;

QImage renderCatalog(HalvoraColorScheme scheme, const QString& file)
{
    SoftGlassCatalog catalog;
    HalvoraEnvironment::modify(&catalog, [&](HalvoraEnvironmentOverrides& o) { o.colorScheme = scheme; });
    catalog.show();
    advanceClock(1.5);  // the cards' entrance
    const QImage image = test::render(&catalog);
    const QString dir = test::snapshotDir();
    if (!dir.isEmpty()) image.save(QDir(dir).filePath(file));
    return image;
}

TEST(SoftGlassCatalog, RendersInLightAndDarkOnThePageGrey)
{
    test::TempDir temp;
    for (auto [scheme, file, grey] : {std::tuple{HalvoraColorScheme::light, "catalog-light.png", 246},
                                      std::tuple{HalvoraColorScheme::dark, "catalog-dark.png", 28}}) {
        const QImage image = renderCatalog(scheme, file);
        ASSERT_FALSE(image.isNull());
        EXPECT_GE(image.width(), 640);
        EXPECT_GE(image.height(), 760);
        // The page margin, left of every section.
        EXPECT_EQ(qRed(image.pixel(8, 400)), grey) << file;
        EXPECT_TRUE(image.save(QString::fromStdString(temp.file(file))));
    }
}

TEST(SoftGlassCatalog, StartsOnDayWithAnEmptyNoteAndTheCardShown)
{
    SoftGlassCatalog catalog;
    EXPECT_EQ(catalog.segment(), "Day");
    EXPECT_TRUE(catalog.note().isEmpty());
    EXPECT_TRUE(catalog.showsCard());
    catalog.segmentedControl()->choose("Week");
    EXPECT_EQ(catalog.segment(), "Week");
    catalog.noteField()->setText("hello");
    EXPECT_EQ(catalog.note(), "hello");
}

TEST(SoftGlassCatalog, TransitionButtonHidesAndShowsThePanel)
{
    SoftGlassCatalog catalog;
    catalog.show();
    advanceClock(1);
    catalog.transitionButton()->click();
    EXPECT_FALSE(catalog.showsCard());
    EXPECT_EQ(catalog.transitionButton()->text(), "Show");
    advanceClock(0.1);
    auto* layer = SoftLayerEffect::of(catalog.transitionPanel());
    EXPECT_LT(layer->scale(), 1);
    EXPECT_GE(layer->scale(), SoftGlass::Motion::dismissScale);
    advanceClock(0.2);
    EXPECT_FALSE(catalog.transitionPanel()->isVisible());

    catalog.transitionButton()->click();
    EXPECT_TRUE(catalog.showsCard());
    EXPECT_EQ(catalog.transitionButton()->text(), "Hide");
    EXPECT_TRUE(catalog.transitionPanel()->isVisible());
    EXPECT_NEAR(layer->scale(), SoftGlass::Motion::appearScale, 0.005);
    advanceClock(1.5);
    EXPECT_DOUBLE_EQ(layer->scale(), 1);
    EXPECT_DOUBLE_EQ(layer->opacity(), 1);
}


// The page scrolls under the kit's bar: in dark no light trough stands
// beside it (the stock bar painted #F1F1F1 there).
TEST(SoftGlassCatalog, DarkPageScrollsUnderADarkBar)
{
    SoftGlassCatalog catalog;
    HalvoraEnvironment::modify(&catalog, [](HalvoraEnvironmentOverrides& o) { o.colorScheme = HalvoraColorScheme::dark; });
    catalog.resize(720, 700);
    advanceClock(1.5);
    const QImage image = test::render(&catalog, 1);
    test::saveSnapshot(image, "catalog-dark-scrolling.png");
    auto* scroll = catalog.findChild<QAbstractScrollArea*>();
    ASSERT_TRUE(scroll);
    ASSERT_TRUE(scroll->verticalScrollBar()->isVisible());
    int lightest = 0;
    for (int x = image.width() - HalvoraScrollStyle::extent; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y) lightest = std::max(lightest, qGray(image.pixel(x, y)));
    EXPECT_LT(lightest, 0x80);
    EXPECT_EQ(qRed(image.pixel(image.width() - 2, image.height() - 4)), 28);
}

}  // namespace
}  // namespace zentrol
