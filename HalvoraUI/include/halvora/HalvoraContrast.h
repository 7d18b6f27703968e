#pragma once

#include <QColor>

#include <initializer_list>
#include <span>

class QWidget;

namespace zentrol {

// How far apart two colours read, and colours moved just far enough to read
// on what is behind them, so a theme's palette keeps its colours and only
// the ink that has to stand out is adjusted.
namespace HalvoraContrast {

// Text reads at 4.5:1, and a control's edge or an icon at 3:1.
inline constexpr double text = 4.5;
inline constexpr double graphic = 3.0;
// A hairline, a small mark or a small glyph shows its full colour only along
// the middle of its stroke: what is drawn thin aims this much higher.
inline constexpr double thinMargin = 1.2;
// A theme's text levels aim this much higher than `text` on each of its
// fills: small type at 1x shows its full colour in few of its pixels.
inline constexpr double smallTextMargin = 1.2;

// The contrast ratio of two opaque colours, from 1 to 21.
double ratio(const QColor& a, const QColor& b);
// `color` with its alpha composited over an opaque `under`.
QColor over(const QColor& under, const QColor& color);

// `ink` (composited over `behind`) when it reads at `least` on it; else the
// same hue made darker on a light `behind` and lighter on a dark one, by
// the smallest step that reads. Opaque.
QColor readable(const QColor& ink, const QColor& behind, double least);
// An opaque `fill` washed with `ink` at `tint`, then made darker under a
// light ink (lighter under a dark one) within its own hue, as far as `ink`
// must be set apart to read on it at `least`: the fill gives way so that a
// coloured title keeps its colour.
QColor fillUnder(const QColor& ink, const QColor& fill, qreal tint, double least);
// `ink` as it is when it reads at `least` on each of `behind` (opaque fills
// it may be drawn on); else opaque, the same hue moved as `readable` moves
// it, by the smallest step that reads on all of them.
QColor readableOnEach(const QColor& ink, std::span<const QColor> behind, double least);
inline QColor readableOnEach(const QColor& ink, std::initializer_list<QColor> behind, double least)
{
    return readableOnEach(ink, std::span<const QColor>(behind.begin(), behind.size()), least);
}
// `ink` for a word on a chip or badge filled with `ink` at `wash`, over any
// of `behind`: `readableOnEach` of the washed fills.
QColor readableOnWash(const QColor& ink, qreal wash, std::span<const QColor> behind, double least);
inline QColor readableOnWash(const QColor& ink, qreal wash, std::initializer_list<QColor> behind, double least)
{
    return readableOnWash(ink, wash, std::span<const QColor>(behind.begin(), behind.size()), least);
}
// Ink for what is drawn on an opaque `fill`: whichever of `light` and `dark` stands
// out more from it, moved within its hue until it reads at `least`.
QColor onFill(const QColor& fill, const QColor& light, const QColor& dark, double least);
// `ink` at the smallest opacity, from `opacity` up, that reads at `least`
// on each of `behind` (opaque fills the ink may be drawn on).
QColor atLeast(const QColor& ink, qreal opacity, std::initializer_list<QColor> behind, double least);
// `ink` at the smallest opacity, from `opacity` up, that reads at `least`
// on `wash` (a control's own translucent fill) over each of the theme's
// fills where `widget` is drawn.
QColor atLeastOnFills(const QWidget* widget, const QColor& ink, qreal opacity, const QColor& wash, double least);

// The edge of a control that is off (an empty check box, radio or switch):
// the theme's text colour where `widget` is drawn, faint where that reads at
// 3:1 (drawn as a hairline) on the theme's window, card and cell fills,
// stronger where it must.
QColor controlEdge(const QWidget* widget, qreal opacity = 0.35);
// The fill of a control that is off (a switch's track), as `controlEdge`
// but drawn as an area: it reads at 3:1 itself.
QColor controlFill(const QWidget* widget, qreal opacity = 0.2);

}  // namespace HalvoraContrast

}  // namespace zentrol
