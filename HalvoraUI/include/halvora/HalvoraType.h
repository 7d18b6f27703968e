#pragma once

#include <QFont>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QtGlobal>

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "core/common/EnumRaw.h"

class QWidget;

namespace zentrol {

// Font weights of the type scale; the raw value is the CSS weight.
enum class HalvoraFontWeight : int { regular = 400, medium = 500, semibold = 600, bold = 700 };

template <>
struct EnumCases<HalvoraFontWeight> {
    static constexpr std::array all{HalvoraFontWeight::regular, HalvoraFontWeight::medium,
                                    HalvoraFontWeight::semibold, HalvoraFontWeight::bold};
};
constexpr int rawValue(HalvoraFontWeight w) { return static_cast<int>(w); }
std::optional<HalvoraFontWeight> halvoraFontWeight(int raw);
QFont::Weight qtWeight(HalvoraFontWeight w);

enum class HalvoraFontDesign { standard, rounded, monospaced };

template <>
struct EnumCases<HalvoraFontDesign> {
    static constexpr std::array all{HalvoraFontDesign::standard, HalvoraFontDesign::rounded,
                                    HalvoraFontDesign::monospaced};
};
constexpr std::string_view rawValue(HalvoraFontDesign d)
{
    switch (d) {
    case HalvoraFontDesign::standard: return "standard";
    case HalvoraFontDesign::rounded: return "rounded";
    case HalvoraFontDesign::monospaced: return "monospaced";
    }
    return "standard";
}

// Text attributes for rich text (QTextDocument): the font with its tracking,
// and a paragraph format that fixes the line height.
struct HalvoraTextAttributes {
    QTextCharFormat character;
    QTextBlockFormat paragraph;
};

// One text style: sizes, line height and tracking in points at scale 1.
// Points are device-independent pixels: a font of `size` points is `size`
// logical pixels high, so the scale matches the kit's other lengths.
struct HalvoraTypeSpec {
    static constexpr qreal fallbackLineHeightMultiple = 1.2;

    qreal size = 13;
    HalvoraFontWeight weight = HalvoraFontWeight::regular;
    HalvoraFontDesign design = HalvoraFontDesign::standard;
    qreal lineHeight = 18;
    qreal tracking = 0;
    bool tabularDigits = false;

    qreal lineHeightMultiple() const { return lineHeight / size; }
    qreal trackingEm() const { return tracking / size; }

    HalvoraTypeSpec withWeight(HalvoraFontWeight w) const;
    HalvoraTypeSpec withDesign(HalvoraFontDesign d) const;
    HalvoraTypeSpec withTabularDigits(bool on) const;
    HalvoraTypeSpec scaled(qreal factor) const;

    // Extra space between lines so the baseline distance reaches lineHeight;
    // without a measured height the natural line is size × scale × 1.2.
    qreal lineSpacing(qreal scale, std::optional<qreal> measuredLineHeight = std::nullopt) const;

    QFont font(qreal scale = 1) const;
    qreal naturalLineHeight(qreal scale = 1) const;
    QTextBlockFormat paragraphStyle(qreal scale = 1) const;
    HalvoraTextAttributes attributes(qreal scale = 1) const;

    friend bool operator==(const HalvoraTypeSpec&, const HalvoraTypeSpec&) = default;
};

std::size_t qHash(const HalvoraTypeSpec& spec, std::size_t seed = 0);

namespace HalvoraType {

enum class Style {
    display, largeTitle, title, title2, title3, headline, body, reading, callout,
    subheadline, sectionLabel, footnote, caption, mono, monoSmall, numeral
};

inline constexpr qreal minimumSize = 10;

HalvoraTypeSpec spec(Style style);
QFont font(Style style, qreal scale = 1);
Style style(qreal pointSize, bool emphasized);

// The kit's text family: Lato (real regular, medium, semibold and bold
// faces), or the system family where Lato is not installed.
inline constexpr const char* preferredFamily = "Lato";
QString uiFamily();

// The family used for numbers: the text family when its digits are all of
// one width, else the first installed family that has tabular figures.
QString tabularFamily();

// Beside the enumeration, so lookup by argument finds it.
constexpr std::string_view rawValue(Style s)
{
    using S = Style;
    switch (s) {
    case S::display: return "display";
    case S::largeTitle: return "largeTitle";
    case S::title: return "title";
    case S::title2: return "title2";
    case S::title3: return "title3";
    case S::headline: return "headline";
    case S::body: return "body";
    case S::reading: return "reading";
    case S::callout: return "callout";
    case S::subheadline: return "subheadline";
    case S::sectionLabel: return "sectionLabel";
    case S::footnote: return "footnote";
    case S::caption: return "caption";
    case S::mono: return "mono";
    case S::monoSmall: return "monoSmall";
    case S::numeral: return "numeral";
    }
    return "body";
}

}  // namespace HalvoraType

template <>
struct EnumCases<HalvoraType::Style> {
    using S = HalvoraType::Style;
    static constexpr std::array all{S::display, S::largeTitle, S::title, S::title2, S::title3,
                                    S::headline, S::body, S::reading, S::callout, S::subheadline,
                                    S::sectionLabel, S::footnote, S::caption, S::mono, S::monoSmall,
                                    S::numeral};
};

// The view modifier: the style's font, with tracking, on a widget. A tabular
// request adds to the style's own.
void halvoraType(QWidget* widget, HalvoraType::Style style, bool tabular = false, qreal scale = 1);
void halvoraType(QWidget* widget, const HalvoraTypeSpec& spec, qreal scale = 1);

}  // namespace zentrol
