// The view theme's colours and fonts, the localized texts, the chart's
// scale, the mascot's lids and the width and visibility readers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <cstddef>
#include <new>
#include <optional>
#include <string>

#include "Zentrol/Views/HUDTheme.h"
#include "halvora/HalvoraContrast.h"
#include "halvora/HalvoraTheme.h"
#include "Zentrol/Views/HUDViews.h"
#include "Zentrol/Views/Localized.h"
#include "Zentrol/Views/TesselGlyph.h"
#include "Zentrol/Views/ViewReaders.h"
#include "core/process/ProcessKind.h"
#include "platform/sim/InMemorySettingsStore.h"

namespace zentrol {
namespace {

QColor rgba(int r, int g, int b, qreal a = 1)
{
    QColor c(r, g, b);
    c.setAlphaF(static_cast<float>(a));
    return c;
}

void expectColor(const QColor& actual, const QColor& expected)
{
    EXPECT_EQ(actual.rgb(), expected.rgb()) << actual.name().toStdString() << " vs " << expected.name().toStdString();
    EXPECT_NEAR(actual.alphaF(), expected.alphaF(), 0.005);
}

TEST(HUDTheme, DarkDefaultWashesAreTheAccentRed)
{
    const HUDTheme theme = HUDTheme::defaultTheme();
    expectColor(theme.faintFill(), rgba(255, 46, 59, 0.08));
    expectColor(theme.stroke(), rgba(255, 46, 59, 0.22));
    expectColor(theme.sidebar(), theme.surface());
    HUDTheme light = theme;
    light.dark = false;
    expectColor(light.faintFill(), rgba(42, 30, 22, 0.06));
    expectColor(light.stroke(), rgba(42, 30, 22, 0.14));
}

TEST(HUDTheme, KitPaletteColoursWinAndIncreasedContrastUsesTheTextColour)
{
    // Light, on the app's own fills, where these levels read.
    HUDTheme theme;
    theme.dark = false;
    HalvoraPalette palette;
    palette.text = 0x102030;
    palette.textSecondary = 0x445566;
    palette.textTertiary = 0x505A66;
    theme.themePalette = palette;
    expectColor(theme.textSecondary(), rgba(0x44, 0x55, 0x66));
    expectColor(theme.textTertiary(), rgba(0x50, 0x5A, 0x66));
    theme.increasedContrast = true;
    expectColor(theme.textSecondary(), rgba(0x10, 0x20, 0x30, 0.85));
    expectColor(theme.textTertiary(), rgba(0x10, 0x20, 0x30, 0.85));
    expectColor(theme.stroke(), rgba(0x10, 0x20, 0x30, 0.40));

    // A level too faint for the theme's fills is darkened within its hue
    // until it reads on each of them.
    HUDTheme faint = theme;
    faint.increasedContrast = false;
    HalvoraPalette pale = palette;
    pale.textTertiary = 0x778899;
    faint.themePalette = pale;
    const QColor tertiary = faint.textTertiary();
    EXPECT_NEAR(tertiary.hslHueF(), QColor(0x77, 0x88, 0x99).hslHueF(), 0.02);
    EXPECT_LT(tertiary.lightnessF(), QColor(0x77, 0x88, 0x99).lightnessF());
    for (const QColor& fill : {faint.background(), faint.sidebar(), faint.surface(), faint.elevated()})
        EXPECT_GE(HalvoraContrast::ratio(tertiary, fill), HalvoraContrast::text) << fill.name().toStdString();

    HUDTheme accentOnly;
    HalvoraPalette onlyAccent;
    onlyAccent.accent = 0x0066FF;
    accentOnly.themePalette = onlyAccent;
    expectColor(accentOnly.faintFill(), rgba(0, 0x66, 0xFF, 0.08));
    accentOnly.dark = false;
    expectColor(accentOnly.faintFill(), rgba(42, 30, 22, 0.06));
}

TEST(HUDTheme, StatusAndSeriesColoursFollowThePalette)
{
    HUDTheme theme;
    expectColor(theme.levelColor(StatusLevel::elevated), rgba(255, 178, 36));
    theme.palette = HUDPalette::colorBlind;
    theme.dark = false;
    expectColor(theme.levelColor(StatusLevel::critical), rgba(193, 74, 0));
    expectColor(theme.seriesColor(false), rgba(0, 114, 178));
    theme.palette = HUDPalette::monochrome;
    expectColor(theme.levelColor(StatusLevel::critical), theme.text());
    expectColor(theme.levelColor(StatusLevel::normal), rgba(19, 16, 14, 0.55));
}

TEST(HUDTheme, NumberFontTakesTheStyleSizeAndWeight)
{
    HUDTheme theme;
    const HalvoraTypeSpec spec = HalvoraType::spec(HalvoraType::Style::subheadline);
    const QFont font = theme.numberFont(HalvoraType::Style::subheadline);
    EXPECT_NEAR(font.pointSizeF(), spec.font(1).pointSizeF(), 0.01);
    EXPECT_EQ(font.weight(), qtWeight(spec.weight));
    theme.numberStyle = NumberFontChoice::mono;
    EXPECT_EQ(theme.numberFont(HalvoraType::Style::headline, HalvoraFontWeight::bold).weight(), QFont::Bold);
}

// A text with a placeholder dash in it ("—%  10.8 MB", a server's CPU not
// yet read), in each built-in theme's secondary level on its card at 1x:
// drawn as QPainter::drawText places it, the dash set bold so that its
// stroke fills a pixel row and reads at 4.5:1, where a regular one showed
// part of its colour.
TEST(HUDTheme, APlaceholderDashInATextReadsAtOneX)
{
    const QString text = QString::fromUtf8("\u2014%  10.8 MB");
    for (const HalvoraTheme& preset : HalvoraTheme::presets())
        for (const bool dark : {false, true}) {
            if (!(dark ? preset.dark() : preset.light())) continue;
            SCOPED_TRACE(preset.id() + (dark ? " dark" : " light"));
            HUDTheme theme;
            theme.dark = dark;
            theme.themePalette = preset.palette(dark);
            const QColor card = theme.surface();
            const auto drawn = [&](bool kit) {
                QImage image(240, 30, QImage::Format_ARGB32_Premultiplied);
                image.fill(card);
                QPainter p(&image);
                p.setFont(theme.numberFont(HalvoraType::Style::subheadline));
                p.setPen(theme.textSecondary());
                const QRectF box(10, 4, 220, 22);
                if (kit) HUDTheme::drawText(p, box, Qt::AlignRight | Qt::AlignVCenter, text);
                else p.drawText(box, Qt::AlignRight | Qt::AlignVCenter, text);
                return image;
            };
            const QImage image = drawn(true), plain = drawn(false);
            // The columns with ink, and the dash's: those left of the first gap.
            const auto inked = [&](const QImage& im, int x) {
                for (int y = 0; y < im.height(); ++y)
                    if (im.pixel(x, y) != card.rgb()) return true;
                return false;
            };
            int first = 0, last = 0;
            for (int x = 0; x < image.width(); ++x)
                if (inked(image, x)) last = x, first = first ? first : x;
            int plainLast = 0;
            for (int x = 0; x < plain.width(); ++x)
                if (inked(plain, x)) plainLast = x;
            EXPECT_NEAR(last, plainLast, 1) << "the text keeps its place";
            int dashEnd = first;
            while (dashEnd < image.width() && inked(image, dashEnd)) ++dashEnd;
            double strongest = 1;
            for (int x = first; x < dashEnd; ++x)
                for (int y = 0; y < image.height(); ++y)
                    strongest = std::max(strongest, HalvoraContrast::ratio(image.pixelColor(x, y), card));
            EXPECT_GE(strongest, HalvoraContrast::text) << "the dash, " << dashEnd - first << " px wide";
        }
}

TEST(HUDAppearance, UnreadableStoredValuesReadAsDefaults)
{
    InMemorySettingsStore settings;
    settings.setString("zentrol.appearance.palette", "neon");
    settings.setString("zentrol.appearance.density", "compact");
    settings.setInteger("zentrol.appearance.chartLength", 600);
    const HUDAppearance a = HUDAppearance::fromSettings(settings);
    EXPECT_EQ(a.palette, HUDPalette::standard);
    EXPECT_EQ(a.density, HUDDensity::compact);
    EXPECT_EQ(a.chartLength, ChartLength::twoMinutes);
    settings.setInteger("zentrol.appearance.chartLength", 900);
    settings.setString("zentrol.appearance.numberFont", "mono");
    EXPECT_EQ(HUDAppearance::fromSettings(settings).chartLength, ChartLength::fifteenMinutes);
    EXPECT_EQ(HUDAppearance::fromSettings(settings).numberStyle, NumberFontChoice::mono);
}

TEST(HUDAppearance, StoredNumberFontAndUnitsTakeOnlyExactNames)
{
    const struct {
        const char* name;
        std::optional<std::string> font, cpu, network, temperature;
        NumberFontChoice wantFont;
        CPUScale wantCPU;
        NetworkUnit wantNetwork;
        TemperatureUnit wantTemperature;
    } cases[] = {
        {"nothing stored", {}, {}, {}, {}, NumberFontChoice::system, CPUScale::perCore, NetworkUnit::bytes,
         TemperatureUnit::celsius},
        {"every choice", "newYork", "perMac", "bits", "fahrenheit", NumberFontChoice::newYork, CPUScale::perMac,
         NetworkUnit::bits, TemperatureUnit::fahrenheit},
        {"near misses", "Mono", "permac", "Bits", "fahrenheit ", NumberFontChoice::system, CPUScale::perCore,
         NetworkUnit::bytes, TemperatureUnit::celsius},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InMemorySettingsStore settings;
        if (c.font) settings.setString("zentrol.appearance.numberFont", *c.font);
        if (c.cpu) settings.setString("zentrol.units.cpu", *c.cpu);
        if (c.network) settings.setString("zentrol.units.network", *c.network);
        if (c.temperature) settings.setString("zentrol.units.temperature", *c.temperature);
        EXPECT_EQ(storedNumberFont(settings), c.wantFont);
        const DisplayUnits units = storedDisplayUnits(settings);
        EXPECT_EQ(units.cpu, c.wantCPU);
        EXPECT_EQ(units.network, c.wantNetwork);
        EXPECT_EQ(units.temperature, c.wantTemperature);
        EXPECT_GE(units.logicalCores, 1);
    }
}

// A store made where a destroyed one lived is followed all the same.
TEST(HUDAppearance, FollowsANewStoreAtAFreedStoresAddress)
{
    const HUDAppearance saved = HUDAppearance::current();
    alignas(InMemorySettingsStore) std::byte place[sizeof(InMemorySettingsStore)];
    auto* first = new (place) InMemorySettingsStore;
    HUDAppearance::follow(*first);
    first->~InMemorySettingsStore();
    auto* second = new (place) InMemorySettingsStore;
    HUDAppearance::follow(*second);
    second->setString("zentrol.appearance.palette", "monochrome");
    QApplication::processEvents();
    EXPECT_EQ(HUDAppearance::current().palette, HUDPalette::monochrome);
    // Following it again keeps it followed.
    HUDAppearance::follow(*second);
    second->setString("zentrol.appearance.density", "compact");
    QApplication::processEvents();
    EXPECT_EQ(HUDAppearance::current().density, HUDDensity::compact);
    second->~InMemorySettingsStore();
    HUDAppearance::setCurrent(saved);
}

TEST(Localized, EmptyStaysEmptyAndArchitectureLabels)
{
    EXPECT_EQ(localized(""), "");
    EXPECT_EQ(localized("Live"), "Live");
    struct Case {
        bool runsIntel, translated, universal;
        const char* text;
    };
    const Case cases[] = {{false, true, false, "Intel (Rosetta)"}, {true, true, true, "Universal · Intel (Rosetta)"},
                          {true, false, false, "Intel"},           {true, false, true, "Universal · Intel"},
                          {false, false, false, "Apple silicon"},  {false, false, true, "Universal · Apple silicon"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ProcessKind kind;
        kind.runsIntel = c.runsIntel;
        kind.isTranslated = c.translated;
        kind.isUniversal = c.universal;
        EXPECT_EQ(architectureLabel(kind), QString::fromUtf8(c.text));
    }
}

TEST(HUDAreaChart, ScaleTopRoundsUpFromTheFloorUnlessGiven)
{
    HUDAreaChart::Series s;
    s.values = {10, 37};
    s.floor = 100;
    EXPECT_EQ(HUDAreaChart::top(s), 100);
    s.floor = 0;
    EXPECT_EQ(HUDAreaChart::top(s), 50);
    s.values.clear();
    s.secondary = std::vector<double>{120};
    EXPECT_EQ(HUDAreaChart::top(s), 200);
    s.maxValue = 37;
    EXPECT_EQ(HUDAreaChart::top(s), 37);
    s.maxValue = 0;
    EXPECT_EQ(HUDAreaChart::top(s), 1e-12);
}

TEST(TesselGlyph, LidsCloseWithTheThermalLevel)
{
    EXPECT_EQ(TesselGlyph::lidFraction(ThermalLevel::nominal), 0);
    EXPECT_EQ(TesselGlyph::lidFraction(ThermalLevel::critical), 0.74);
    TesselGlyph glyph(ThermalLevel::nominal, 30);
    glyph.setThermal(ThermalLevel::serious);
    EXPECT_EQ(glyph.accessibleName(), "Zentrol — thermal state Serious");
}

TEST(ViewReaders, WidthIsReportedOncePerRoundedChange)
{
    QWidget widget;
    std::vector<int> widths;
    new WidthReader(&widget, [&](int w) { widths.push_back(w); });
    widget.resize(120, 10);
    widget.show();  // a hidden widget's resizes wait until it is shown
    widget.resize(120, 40);
    widget.resize(300, 40);
    EXPECT_EQ(widths, (std::vector<int>{120, 300}));
}

TEST(ViewReaders, VisibilityReportsShowMinimiseAndHideOnce)
{
    QWidget window;
    auto* inside = new QWidget(&window);
    std::vector<bool> reports;
    new WindowVisibilityReader(inside, [&](bool v) { reports.push_back(v); });
    window.show();
    QApplication::processEvents();
    window.showMinimized();
    QApplication::processEvents();
    window.showNormal();
    QApplication::processEvents();
    window.hide();
    window.hide();
    EXPECT_EQ(reports, (std::vector<bool>{false, true, false, true, false}));
}

}  // namespace
}  // namespace zentrol
