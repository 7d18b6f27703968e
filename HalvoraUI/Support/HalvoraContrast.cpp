#include "halvora/HalvoraContrast.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <vector>

#include "halvora/HalvoraThemeColor.h"

namespace zentrol {

namespace HalvoraContrast {

namespace {

double contrastChannel(float value)
{
    const double c = value;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double relativeLuminance(const QColor& color)
{
    const QColor c = color.toRgb();
    return 0.2126 * contrastChannel(c.redF()) + 0.7152 * contrastChannel(c.greenF()) +
           0.0722 * contrastChannel(c.blueF());
}

}  // namespace

double ratio(const QColor& a, const QColor& b)
{
    const double la = relativeLuminance(a), lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor over(const QColor& under, const QColor& color)
{
    const QColor u = under.toRgb(), c = color.toRgb();
    const float a = c.alphaF();
    return QColor::fromRgbF(c.redF() * a + u.redF() * (1 - a), c.greenF() * a + u.greenF() * (1 - a),
                            c.blueF() * a + u.blueF() * (1 - a));
}

namespace {

// The hue of `base` made lighter or darker (towards whichever end stands out
// more from `first`), step by step, until `reads` holds.
template <class Reads>
QColor movedUntil(const QColor& base, const QColor& first, Reads reads)
{
    const bool darker = ratio(first, Qt::black) >= ratio(first, Qt::white);
    const QColor hsl = base.toHsl();
    const float hue = hsl.hslHueF(), saturation = hsl.hslSaturationF();
    float lightness = hsl.lightnessF();
    for (int step = 0; step < 256; ++step) {
        lightness = std::clamp(lightness + (darker ? -1.0f : 1.0f) / 255.0f, 0.0f, 1.0f);
        // Whole 8-bit channels, as it is painted: a colour that reads only
        // before rounding would not read on screen.
        const QColor moved = QColor::fromRgb(QColor::fromHslF(std::max(hue, 0.0f), saturation, lightness).rgb());
        if (reads(moved)) return moved;
        if (lightness <= 0 || lightness >= 1) break;
    }
    return darker ? QColor(Qt::black) : QColor(Qt::white);
}

}  // namespace

QColor readable(const QColor& ink, const QColor& behind, double least)
{
    const QColor base = over(behind, ink);
    if (ratio(base, behind) >= least) return base;
    return movedUntil(base, behind, [&](const QColor& c) { return ratio(c, behind) >= least; });
}

QColor fillUnder(const QColor& ink, const QColor& fill, qreal tint, double least)
{
    QColor wash = ink;
    wash.setAlphaF(static_cast<float>(tint));
    return readable(over(fill, wash), ink, least);
}

QColor readableOnEach(const QColor& ink, std::span<const QColor> behind, double least)
{
    if (behind.size() == 0) return ink;
    // Views ask for the same few levels at every paint: each answer is kept.
    static std::mutex lock;
    static std::map<std::vector<QRgb>, QColor> known;
    std::vector<QRgb> key{ink.rgba(), static_cast<QRgb>(least * 1000)};
    for (const QColor& fill : behind) key.push_back(fill.rgba());
    {
        std::lock_guard held(lock);
        if (const auto it = known.find(key); it != known.end()) return it->second;
    }
    const auto readsOnEach = [&](const QColor& c) {
        return std::all_of(behind.begin(), behind.end(),
                           [&](const QColor& fill) { return ratio(over(fill, c), fill) >= least; });
    };
    const QColor first = *behind.begin();
    const QColor answer = readsOnEach(ink) ? ink : movedUntil(over(first, ink), first, readsOnEach);
    std::lock_guard held(lock);
    if (known.size() > 512) known.clear();
    known.emplace(std::move(key), answer);
    return answer;
}

QColor readableOnWash(const QColor& ink, qreal wash, std::span<const QColor> behind, double least)
{
    QColor tint = ink;
    tint.setAlphaF(static_cast<float>(tint.alphaF() * wash));
    std::vector<QColor> washed;
    washed.reserve(behind.size());
    for (const QColor& fill : behind) washed.push_back(over(fill, tint));
    return readableOnEach(ink, washed, least);
}

QColor onFill(const QColor& fill, const QColor& light, const QColor& dark, double least)
{
    const QColor under = QColor::fromRgb(fill.rgb());
    const QColor l = over(under, light), d = over(under, dark);
    return readable(ratio(l, under) >= ratio(d, under) ? l : d, under, least);
}

QColor atLeast(const QColor& ink, qreal opacity, std::initializer_list<QColor> behind, double least)
{
    QColor c = ink;
    const float full = ink.alphaF();
    for (qreal alpha = std::clamp<qreal>(opacity, 0, 1);; alpha = std::min<qreal>(1, alpha + 0.01)) {
        c.setAlphaF(static_cast<float>(full * alpha));
        const bool reads = std::all_of(behind.begin(), behind.end(),
                                       [&](const QColor& fill) { return ratio(over(fill, c), fill) >= least; });
        if (reads || alpha >= 1) return c;
    }
}

QColor atLeastOnFills(const QWidget* widget, const QColor& ink, qreal opacity, const QColor& wash, double least)
{
    using T = HalvoraThemeColor::Token;
    const auto fill = [&](T token) { return over(HalvoraThemeColor::resolve(token, widget), wash); };
    return atLeast(ink, opacity, {fill(T::background), fill(T::sidebar), fill(T::surface), fill(T::elevated)}, least);
}

namespace {

QColor textOnFills(const QWidget* widget, qreal opacity, double least)
{
    return atLeastOnFills(widget, HalvoraThemeColor::resolve(HalvoraThemeColor::Token::text, widget), opacity,
                          Qt::transparent, least);
}

}  // namespace

QColor controlEdge(const QWidget* widget, qreal opacity) { return textOnFills(widget, opacity, graphic * thinMargin); }

// With the same margin as an edge: a card's row may sit a little off the theme's fills.
QColor controlFill(const QWidget* widget, qreal opacity) { return textOnFills(widget, opacity, graphic * thinMargin); }

}  // namespace HalvoraContrast

}  // namespace zentrol
