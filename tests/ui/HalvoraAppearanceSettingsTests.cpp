#include "halvora/HalvoraAppearanceSettings.h"

#include <QCoreApplication>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "HalvoraUI/Theme/ThemeSwatch.h"
#include "halvora/HalvoraEnvironment.h"
#include "halvora/HalvoraLabel.h"
#include "halvora/HalvoraSystemColor.h"
#include "halvora/HalvoraThemeStore.h"
#include "halvora/SoftSegmented.h"
#include "platform/sim/InMemorySettingsStore.h"
#include "tests/ui/UiTestSupport.h"

namespace zentrol {
namespace {

class HalvoraAppearanceSettingsTest : public ::testing::Test {
protected:
    void TearDown() override { HalvoraEnvironment::setApplicationScheme(std::nullopt); }

    ThemeSwatch* swatch(HalvoraAppearanceSettings& pane, const std::string& id)
    {
        for (auto* s : pane.swatches())
            if (s->theme().id() == id) return s;
        return nullptr;
    }
};

TEST_F(HalvoraAppearanceSettingsTest, DarkOnlyThemeDisablesThePickerWithItsSentence)
{
    InMemorySettingsStore settings;
    HalvoraThemeStore store(settings);
    store.setMode(HalvoraAppearanceMode::light);
    HalvoraAppearanceSettings pane(store);
    EXPECT_TRUE(pane.modePicker()->isEnabled());
    EXPECT_TRUE(pane.footer()->isHidden());

    swatch(pane, "midnight")->click();
    EXPECT_EQ(store.themeID(), "midnight");
    EXPECT_EQ(pane.footer()->text(), "Midnight is a dark-only theme.");
    EXPECT_FALSE(pane.footer()->isHidden());
    EXPECT_FALSE(pane.modePicker()->isEnabled());
    EXPECT_EQ(HalvoraEnvironment::applicationScheme(), HalvoraColorScheme::dark);
    EXPECT_TRUE(swatch(pane, "midnight")->isSelected());

    swatch(pane, "graphite")->click();
    EXPECT_TRUE(pane.modePicker()->isEnabled());
    EXPECT_TRUE(pane.footer()->isHidden());
    EXPECT_EQ(HalvoraEnvironment::applicationScheme(), HalvoraColorScheme::light);
    EXPECT_EQ(HalvoraAppearanceSettings::footerText(HalvoraTheme::nord()), "Nord is a dark-only theme.");
    EXPECT_EQ(HalvoraAppearanceSettings::footerText(HalvoraTheme::paper()), "Paper is a light-only theme.");
}

TEST_F(HalvoraAppearanceSettingsTest, PickerWritesTheMode)
{
    InMemorySettingsStore settings;
    HalvoraThemeStore store(settings);
    HalvoraAppearanceSettings pane(store);
    EXPECT_EQ(pane.modePicker()->selection(), "system");
    pane.modePicker()->choose("dark");
    EXPECT_EQ(store.mode(), HalvoraAppearanceMode::dark);
    EXPECT_EQ(pane.modePicker()->selection(), "dark");
}

TEST_F(HalvoraAppearanceSettingsTest, SwatchesShowTheirThemeInItsOwnAppearance)
{
    InMemorySettingsStore settings;
    HalvoraThemeStore store(settings);
    HalvoraAppearanceSettings pane(store);
    HalvoraEnvironment::modify(&pane, [](HalvoraEnvironmentOverrides& o) { o.colorScheme = HalvoraColorScheme::dark; });
    EXPECT_EQ(swatch(pane, "paper")->colors().background, QColor(0xFB, 0xF8, 0xF1));
    const auto system = swatch(pane, "system")->colors();
    EXPECT_EQ(system.background, HalvoraSystemColor::color(HalvoraSystemColor::Role::windowBackground, true));
    EXPECT_EQ(system.accent, HalvoraSystemColor::color(HalvoraSystemColor::Role::controlAccent, true));
}

TEST_F(HalvoraAppearanceSettingsTest, UnknownStoredThemeSelectsNoSwatch)
{
    InMemorySettingsStore settings;
    settings.setString("halvora.theme", "sepia");
    HalvoraThemeStore store(settings);
    HalvoraAppearanceSettings pane(store);
    for (auto* s : pane.swatches()) EXPECT_FALSE(s->isSelected()) << s->theme().id();
    EXPECT_TRUE(pane.footer()->isHidden());
}

TEST_F(HalvoraAppearanceSettingsTest, SwatchesWrapAndStayBetween104And140Wide)
{
    InMemorySettingsStore settings;
    HalvoraThemeStore store(settings);
    for (int width : {240, 500, 1000}) {
        HalvoraAppearanceSettings pane(store);
        pane.resize(width, pane.heightForWidth(width) > 0 ? pane.heightForWidth(width) : 600);
        pane.show();
        QCoreApplication::processEvents();
        int rows = 0;
        int lastY = -1;
        for (auto* s : pane.swatches()) {
            EXPECT_GE(s->width(), HalvoraAppearanceSettings::minimumSwatchWidth) << width;
            EXPECT_LE(s->width(), HalvoraAppearanceSettings::maximumSwatchWidth) << width;
            if (s->y() != lastY) ++rows, lastY = s->y();
        }
        EXPECT_EQ(rows > 1, width < 1000) << width;
    }
}


// The pane once asked for 790 points of height at any width (its grid's
// minimum was one swatch a row). It now fits a settings window, asks for the
// height its width needs, and nothing in it overlaps or leaves the pane.
TEST_F(HalvoraAppearanceSettingsTest, FitsASettingsWindowAtTheHeightItsWidthNeeds)
{
    InMemorySettingsStore settings;
    HalvoraThemeStore store(settings);
    HalvoraAppearanceSettings probe(store);
    EXPECT_LE(probe.minimumSizeHint().height(), 400);
    EXPECT_LE(probe.minimumSizeHint().width(), 300);
    ASSERT_TRUE(probe.hasHeightForWidth());
    EXPECT_GT(probe.heightForWidth(300), probe.heightForWidth(520));

    for (int width : {300, 520}) {
        SCOPED_TRACE(width);
        test::Backdrop window(HalvoraSystemColor::color(HalvoraSystemColor::Role::windowBackground, false));
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(20, 20, 20, 20);
        auto* pane = new HalvoraAppearanceSettings(store);
        column->addWidget(pane);
        column->addStretch(1);
        window.resize(width + 40, 460);
        const QImage image = test::render(&window, 2);
        test::saveSnapshot(image, QStringLiteral("appearance-%1@2x.png").arg(width));
        EXPECT_GE(pane->height(), pane->heightForWidth(pane->width()));
        QRegion taken;
        for (auto* s : pane->swatches()) {
            const QRect r(s->mapTo(pane, QPoint(0, 0)), s->size());
            EXPECT_TRUE(pane->rect().contains(r)) << s->theme().id();
            EXPECT_FALSE(taken.intersects(r)) << s->theme().id();
            taken += r;
        }
        const QRect last(pane->swatches().back()->mapTo(pane, QPoint(0, 0)), pane->swatches().back()->size());
        EXPECT_LE(last.bottom(), pane->footer()->isHidden() ? pane->height() : pane->footer()->y());
    }
}

}  // namespace
}  // namespace zentrol
