#include "halvora/HalvoraType.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace zentrol {
namespace {

using S = HalvoraType::Style;

TEST(HalvoraFontWeight, AcceptsExactlyTheFourWeights)
{
    EXPECT_EQ(halvoraFontWeight(600), HalvoraFontWeight::semibold);
    EXPECT_EQ(halvoraFontWeight(450), std::nullopt);
    EXPECT_EQ(halvoraFontWeight(800), std::nullopt);
    EXPECT_LT(HalvoraFontWeight::medium, HalvoraFontWeight::bold);
    EXPECT_EQ(EnumCases<HalvoraFontWeight>::all.size(), 4u);
}

TEST(HalvoraType, StylesParseFromTheirExactNames)
{
    EXPECT_EQ(fromRawValue<S>("largeTitle"), S::largeTitle);
    EXPECT_EQ(fromRawValue<S>("LargeTitle"), std::nullopt);
    EXPECT_EQ(fromRawValue<S>("huge"), std::nullopt);
    EXPECT_EQ(fromRawValue<HalvoraFontDesign>("rounded"), HalvoraFontDesign::rounded);
    EXPECT_EQ(EnumCases<S>::all.size(), 16u);
}

TEST(HalvoraType, OnlyTheNumeralHasTabularDigits)
{
    for (S style : EnumCases<S>::all) EXPECT_EQ(HalvoraType::spec(style).tabularDigits, style == S::numeral) << rawValue(style);
    const auto numeral = HalvoraType::spec(S::numeral);
    EXPECT_EQ(numeral, (HalvoraTypeSpec{22, HalvoraFontWeight::semibold, HalvoraFontDesign::standard, 26, -0.2, true}));
}

TEST(HalvoraType, NumeralFontHasDigitsOfOneWidth)
{
    const QFontMetricsF metrics(HalvoraType::font(S::numeral));
    const qreal zero = metrics.horizontalAdvance(QLatin1Char('0'));
    for (char c = '1'; c <= '9'; ++c) EXPECT_NEAR(metrics.horizontalAdvance(QLatin1Char(c)), zero, 0.01) << c;
    // A monospaced style asking for tabular digits keeps its own font.
    const auto mono = HalvoraType::spec(S::mono).withTabularDigits(true);
    EXPECT_EQ(QFontInfo(mono.font()).family(), QFontInfo(HalvoraType::spec(S::mono).font()).family());
}

TEST(HalvoraTypeSpec, ScalesSizeLineHeightToHalfPointsAndTracking)
{
    const auto title = HalvoraType::spec(S::title).scaled(1.5);
    EXPECT_DOUBLE_EQ(title.size, 30);
    EXPECT_DOUBLE_EQ(title.lineHeight, 37.5);
    EXPECT_DOUBLE_EQ(title.tracking, -0.375);
    EXPECT_DOUBLE_EQ(HalvoraType::spec(S::body).scaled(1.1).lineHeight, 20);
    EXPECT_DOUBLE_EQ(HalvoraType::spec(S::footnote).scaled(1.25).lineHeight, 16.5);
    for (qreal f : {1.0, 0.0, -2.0, std::nan("")})
        EXPECT_EQ(HalvoraType::spec(S::title).scaled(f), HalvoraType::spec(S::title)) << f;
}

TEST(HalvoraTypeSpec, LineSpacingIsNeverNegative)
{
    const auto body = HalvoraType::spec(S::body);
    EXPECT_DOUBLE_EQ(body.lineSpacing(1, 30), 0);
    EXPECT_NEAR(body.lineSpacing(1), 2.4, 1e-9);
    EXPECT_DOUBLE_EQ(body.lineSpacing(1, std::nan("")), 0);
    EXPECT_GE(body.naturalLineHeight(1), 13);
}

TEST(HalvoraTypeSpec, AttributesCarryKernAndFixedLineHeight)
{
    const auto a = HalvoraType::spec(S::title).attributes(2);
    EXPECT_DOUBLE_EQ(a.character.fontLetterSpacing(), -0.5);
    EXPECT_EQ(a.paragraph.lineHeightType(), QTextBlockFormat::FixedHeight);
    EXPECT_DOUBLE_EQ(a.paragraph.lineHeight(), 50);
    EXPECT_EQ(a.character.font().weight(), QFont::DemiBold);
}

TEST(HalvoraType, PointSizesMapToTheNearestStyle)
{
    struct Case {
        qreal size;
        S plain;
        S emphasized;
    };
    const Case cases[] = {
        {10, S::footnote, S::caption},       {10.75, S::subheadline, S::sectionLabel},
        {12, S::callout, S::callout},        {13, S::body, S::headline},
        {14, S::reading, S::headline},       {16, S::title3, S::title3},
        {18, S::title2, S::title2},          {20, S::title, S::title},
        {28.99, S::largeTitle, S::largeTitle}, {29, S::display, S::display},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HalvoraType::style(c.size, false), c.plain) << c.size;
        EXPECT_EQ(HalvoraType::style(c.size, true), c.emphasized) << c.size;
    }
}


// With only DejaVu, 500 drew as 400 and 600 as 700: the scale's medium and
// semibold did not exist. The kit's text family has all four faces, and
// each weight puts down more ink than the one before it.
TEST(HalvoraType, FourWeightsDrawFourDifferentInks)
{
    EXPECT_EQ(HalvoraType::uiFamily(), QString::fromLatin1(HalvoraType::preferredFamily))
        << "the kit's font is not installed (scripts/bootstrap installs it)";
    qint64 previous = 0;
    QStringList faces;
    for (auto weight : EnumCases<HalvoraFontWeight>::all) {
        SCOPED_TRACE(rawValue(weight));
        const QFont font = HalvoraType::spec(S::title).withWeight(weight).font();
        faces << QFontInfo(font).styleName();
        QImage image(360, 40, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        {
            QPainter p(&image);
            p.setFont(font);
            p.setPen(Qt::black);
            p.drawText(QRectF(image.rect()), Qt::AlignLeft | Qt::AlignVCenter, "Hamburgefonstiv 0123");
        }
        qint64 ink = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) ink += 255 - qGray(image.pixel(x, y));
        EXPECT_GT(ink, previous * 105 / 100) << "no heavier than the weight before";
        previous = ink;
    }
    faces.removeDuplicates();
    EXPECT_EQ(faces.size(), 4) << faces.join(", ").toStdString();
}

TEST(HalvoraType, TextAndNumeralsShareTheFamily)
{
    // Its digits are of one width, so the numeral keeps the same face.
    EXPECT_EQ(HalvoraType::tabularFamily(), HalvoraType::uiFamily());
    EXPECT_EQ(QFontInfo(HalvoraType::font(S::body)).family(), HalvoraType::uiFamily());
    EXPECT_EQ(QFontInfo(HalvoraType::font(S::numeral)).styleName(), "Semibold");
}

}  // namespace
}  // namespace zentrol
