#include "halvora/HalvoraType.h"

#include "halvora/TabularDigits.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QWidget>

#include <cmath>

namespace zentrol {

std::optional<HalvoraFontWeight> halvoraFontWeight(int raw)
{
    for (auto w : EnumCases<HalvoraFontWeight>::all)
        if (rawValue(w) == raw) return w;
    return std::nullopt;
}

QFont::Weight qtWeight(HalvoraFontWeight w)
{
    switch (w) {
    case HalvoraFontWeight::regular: return QFont::Normal;
    case HalvoraFontWeight::medium: return QFont::Medium;
    case HalvoraFontWeight::semibold: return QFont::DemiBold;
    case HalvoraFontWeight::bold: return QFont::Bold;
    }
    return QFont::Normal;
}

HalvoraTypeSpec HalvoraTypeSpec::withWeight(HalvoraFontWeight w) const
{
    auto copy = *this;
    copy.weight = w;
    return copy;
}

HalvoraTypeSpec HalvoraTypeSpec::withDesign(HalvoraFontDesign d) const
{
    auto copy = *this;
    copy.design = d;
    return copy;
}

HalvoraTypeSpec HalvoraTypeSpec::withTabularDigits(bool on) const
{
    auto copy = *this;
    copy.tabularDigits = on;
    return copy;
}

HalvoraTypeSpec HalvoraTypeSpec::scaled(qreal f) const
{
    if (!(f > 0) || f == 1) return *this;
    auto copy = *this;
    copy.size = size * f;
    copy.lineHeight = std::round(lineHeight * f * 2) / 2;
    copy.tracking = tracking * f;
    return copy;
}

qreal HalvoraTypeSpec::lineSpacing(qreal scale, std::optional<qreal> measured) const
{
    const qreal natural = measured ? *measured : size * scale * fallbackLineHeightMultiple;
    const qreal spacing = lineHeight * scale - natural;
    return spacing > 0 ? spacing : 0;  // also 0 for NaN
}

namespace {

// Kit points are device-independent pixels; Qt's point sizes assume 72 per
// inch against 96 logical dots, so convert once here.
constexpr qreal pointsPerPixel = 72.0 / 96.0;

}  // namespace

QString HalvoraType::uiFamily()
{
    // The system's usual sans (DejaVu here) has no medium or semibold face:
    // 500 would draw as 400 and 600 as 700, losing half the type scale.
    static const QString family = [] {
        const QString preferred = QString::fromLatin1(preferredFamily);
        if (QFontDatabase::families().contains(preferred)) return preferred;
        return QFontInfo(QFontDatabase::systemFont(QFontDatabase::GeneralFont)).family();
    }();
    return family;
}

QString HalvoraType::tabularFamily()
{
    static const QString family = halvora::familyWithTabularDigits(
        HalvoraType::uiFamily(), {"DejaVu Sans", "Noto Sans", "Liberation Sans", "Cantarell"});
    return family;
}

QFont HalvoraTypeSpec::font(qreal scale) const
{
    QFont f = design == HalvoraFontDesign::monospaced ? QFontDatabase::systemFont(QFontDatabase::FixedFont)
                                                       : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // Qt has no rounded system design; the plain text family stands in.
    if (design != HalvoraFontDesign::monospaced)
        f.setFamily(tabularDigits ? HalvoraType::tabularFamily() : HalvoraType::uiFamily());
    f.setPointSizeF(size * scale * pointsPerPixel);
    f.setWeight(qtWeight(weight));
    f.setLetterSpacing(QFont::AbsoluteSpacing, tracking * scale);
    return f;
}

qreal HalvoraTypeSpec::naturalLineHeight(qreal scale) const
{
    const QFontMetricsF metrics(font(scale));
    return std::ceil(metrics.ascent() + metrics.descent() + metrics.leading());
}

QTextBlockFormat HalvoraTypeSpec::paragraphStyle(qreal scale) const
{
    QTextBlockFormat format;
    format.setLineHeight(lineHeight * scale, QTextBlockFormat::FixedHeight);
    return format;
}

HalvoraTextAttributes HalvoraTypeSpec::attributes(qreal scale) const
{
    HalvoraTextAttributes attributes;
    attributes.character.setFont(font(scale));
    attributes.character.setFontLetterSpacingType(QFont::AbsoluteSpacing);
    attributes.character.setFontLetterSpacing(tracking * scale);
    attributes.paragraph = paragraphStyle(scale);
    return attributes;
}

std::size_t qHash(const HalvoraTypeSpec& s, std::size_t seed)
{
    return qHashMulti(seed, s.size, rawValue(s.weight), QLatin1StringView(rawValue(s.design).data(),
                      static_cast<qsizetype>(rawValue(s.design).size())), s.lineHeight, s.tracking, s.tabularDigits);
}

namespace HalvoraType {

HalvoraTypeSpec spec(Style style)
{
    using W = HalvoraFontWeight;
    using D = HalvoraFontDesign;
    switch (style) {
    case Style::display: return {32, W::bold, D::standard, 38, -0.6, false};
    case Style::largeTitle: return {26, W::semibold, D::standard, 32, -0.4, false};
    case Style::title: return {20, W::semibold, D::standard, 25, -0.25, false};
    case Style::title2: return {17, W::semibold, D::standard, 22, -0.1, false};
    case Style::title3: return {15, W::semibold, D::standard, 20, 0, false};
    case Style::headline: return {13, W::semibold, D::standard, 18, 0, false};
    case Style::body: return {13, W::regular, D::standard, 18, 0, false};
    case Style::reading: return {14, W::regular, D::standard, 21, 0, false};
    case Style::callout: return {12, W::regular, D::standard, 16, 0, false};
    case Style::subheadline: return {11, W::regular, D::standard, 14, 0, false};
    case Style::sectionLabel: return {11, W::semibold, D::standard, 14, 0, false};
    case Style::footnote: return {10, W::regular, D::standard, 13, 0, false};
    case Style::caption: return {10, W::medium, D::standard, 13, 0, false};
    case Style::mono: return {12, W::regular, D::monospaced, 17, 0, false};
    case Style::monoSmall: return {11, W::regular, D::monospaced, 15, 0, false};
    case Style::numeral: return {22, W::semibold, D::standard, 26, -0.2, true};
    }
    return {};
}

QFont font(Style s, qreal scale) { return spec(s).font(scale); }

Style style(qreal p, bool emphasized)
{
    struct Row {
        qreal below;
        Style plain;
        Style emphasized;
    };
    static constexpr Row rows[] = {
        {10.75, Style::footnote, Style::caption},   {11.75, Style::subheadline, Style::sectionLabel},
        {12.75, Style::callout, Style::callout},    {13.75, Style::body, Style::headline},
        {14.75, Style::reading, Style::headline},   {16.5, Style::title3, Style::title3},
        {18.5, Style::title2, Style::title2},       {23.5, Style::title, Style::title},
        {29, Style::largeTitle, Style::largeTitle},
    };
    for (const auto& row : rows)
        if (p < row.below) return emphasized ? row.emphasized : row.plain;
    return Style::display;
}

}  // namespace HalvoraType

void halvoraType(QWidget* widget, HalvoraType::Style style, bool tabular, qreal scale)
{
    auto spec = HalvoraType::spec(style);
    spec.tabularDigits = spec.tabularDigits || tabular;
    halvoraType(widget, spec, scale);
}

void halvoraType(QWidget* widget, const HalvoraTypeSpec& spec, qreal scale)
{
    if (widget) widget->setFont(spec.font(scale));
}

}  // namespace zentrol
