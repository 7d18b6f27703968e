#include "halvora/SoftSegmented.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "halvora/HalvoraContrast.h"
#include "halvora/HalvoraEnvironment.h"
#include "halvora/HalvoraFocusRing.h"
#include "halvora/HalvoraLabel.h"
#include "halvora/HalvoraThemeColor.h"
#include "halvora/SoftGlass.h"
#include "halvora/SoftHover.h"
#include "halvora/SoftLayerEffect.h"
#include "halvora/SoftShadowOnly.h"
#include "halvora/SoftSurface.h"

namespace zentrol {

namespace {

constexpr qreal labelPadding = 12;

// One segment: its label, painted by the control in the segment's colour.
class Segment : public QAbstractButton {
public:
    Segment(SoftSegmented* control, int index, const QString& title)
        : QAbstractButton(control), control_(control), index_(index)
    {
        setText(title);
        setAccessibleName(title);
        setFont(HalvoraLabel::systemFont(13, QFont::Medium));
        setCheckable(false);
        HalvoraFocusRing::attach(this, -1);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const auto env = HalvoraEnvironment::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setFont(font());
        p.setPen(control_->labelColor(index_));
        p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
    }
    bool hitButton(const QPoint& pos) const override
    {
        const qreal r = height() / 2.0;
        QPainterPath capsule;
        capsule.addRoundedRect(QRectF(rect()), r, r);
        return capsule.contains(QPointF(pos));
    }

private:
    SoftSegmented* control_;
    int index_;
};

}  // namespace

SoftSegmented::SoftSegmented(const QString& selection, const QStringList& options, Title title, QWidget* parent)
    : QWidget(parent), options_(options), title_(std::move(title)), selection_(selection)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Segmented control"));
    for (int i = 0; i < options_.size(); ++i) {
        const QString& option = options_[i];
        auto* segment = new Segment(this, i, title_ ? title_(option) : option);
        connect(segment, &QAbstractButton::clicked, this, [this, option] { choose(option); });
        segments_.push_back(segment);
        hovers_.push_back(softHover(segment, SoftHoverEffect::fill(13), true));
    }
    connect(&move_, &SoftAnimatedValue::valueChanged, this, [this] {
        update();
        for (auto* s : segments_) s->update();
    });
    syncHover();
    layoutSegments();
}

QAbstractButton* SoftSegmented::segment(int index) const
{
    return index >= 0 && index < static_cast<int>(segments_.size()) ? segments_[static_cast<size_t>(index)] : nullptr;
}

SoftHover* SoftSegmented::segmentHover(int index) const
{
    return index >= 0 && index < static_cast<int>(hovers_.size()) ? hovers_[static_cast<size_t>(index)] : nullptr;
}

void SoftSegmented::setSelection(const QString& value)
{
    if (value == selection_) return;
    from_ = indexOf(selection_);
    selection_ = value;
    move_.setValue(1);
    syncHover();
    update();
    for (auto* s : segments_) s->update();
}

void SoftSegmented::choose(const QString& option)
{
    if (option == selection_) return;
    const bool reduce = HalvoraEnvironment::of(this).reduceMotion;
    from_ = indexOf(selection_);
    selection_ = option;
    crossFade_ = reduce;
    move_.setValue(0);
    move_.animateTo(1, softMotionCurve(SoftMotionRole::selection, reduce));
    syncHover();
    emit selectionWritten(option);
}

void SoftSegmented::syncHover()
{
    const int selected = indexOf(selection_);
    for (int i = 0; i < static_cast<int>(hovers_.size()); ++i) hovers_[static_cast<size_t>(i)]->setEnabled(i != selected);
    for (int i = 0; i < static_cast<int>(segments_.size()); ++i)
        segments_[static_cast<size_t>(i)]->setAccessibleDescription(i == selected ? QStringLiteral("selected") : QString());
}

QRectF SoftSegmented::segmentRect(int index) const
{
    if (auto* s = segment(index)) return QRectF(s->geometry());
    return {};
}

QRectF SoftSegmented::pillRect() const
{
    const int to = indexOf(selection_);
    if (to < 0) return {};
    const QRectF target = segmentRect(to);
    if (from_ < 0 || crossFade_ || move_.value() >= 1) return target;
    const QRectF start = segmentRect(from_);
    const qreal t = move_.value();
    auto lerp = [t](qreal a, qreal b) { return a + (b - a) * t; };
    return QRectF(lerp(start.x(), target.x()), lerp(start.y(), target.y()), lerp(start.width(), target.width()),
                  lerp(start.height(), target.height()));
}

qreal SoftSegmented::labelOpacity(int index) const
{
    const auto env = HalvoraEnvironment::of(this);
    const qreal rest = env.increasedContrast ? 0.72 : 0.55;
    const qreal selected = 0.88;
    const int to = indexOf(selection_);
    const qreal t = std::clamp<qreal>(move_.value(), 0, 1);
    if (index == to) return rest + (selected - rest) * t;
    if (index == from_) return selected + (rest - selected) * t;
    return rest;
}

QColor SoftSegmented::labelColor(int index) const
{
    using Token = HalvoraThemeColor::Token;
    const auto env = HalvoraEnvironment::of(this);
    const bool dark = env.isDark();
    const QColor ink = dark ? QColor(Qt::white) : QColor(Qt::black);
    const QColor track = SoftGlass::Palette::fill(SoftFillRole::track, dark, env.increasedContrast);
    const QColor pill = dark ? SoftRGBA::white(0.16).color() : QColor(Qt::white);
    // On the track over whichever of the theme's fills the control sits on,
    // under the pill too for the selected one.
    const bool selected = index == indexOf(selection_);
    const auto behind = [&](Token token) {
        const QColor under = HalvoraContrast::over(HalvoraThemeColor::resolve(token, this), track);
        return selected ? HalvoraContrast::over(under, pill) : under;
    };
    return HalvoraContrast::atLeast(ink, labelOpacity(index),
                                    {behind(Token::background), behind(Token::sidebar), behind(Token::surface),
                                     behind(Token::elevated)},
                                    HalvoraContrast::text * HalvoraContrast::smallTextMargin);
}

QSize SoftSegmented::sizeHint() const
{
    qreal width = 2 * padding;
    for (size_t i = 0; i < segments_.size(); ++i) {
        width += QFontMetricsF(segments_[i]->font()).horizontalAdvance(segments_[i]->text()) + 2 * labelPadding;
        if (i > 0) width += spacing;
    }
    return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(SoftGlass::Size::segment + 2 * padding));
}

void SoftSegmented::layoutSegments()
{
    qreal x = padding;
    for (auto* s : segments_) {
        const qreal w = std::ceil(QFontMetricsF(s->font()).horizontalAdvance(s->text()) + 2 * labelPadding);
        s->setGeometry(static_cast<int>(x), static_cast<int>(padding), static_cast<int>(w),
                       static_cast<int>(SoftGlass::Size::segment));
        x += w + spacing;
    }
}

void SoftSegmented::resizeEvent(QResizeEvent*) { layoutSegments(); }

void SoftSegmented::changeEvent(QEvent* event)
{
    // Dimmed as a whole, labels included, while disabled.
    if (event->type() == QEvent::EnabledChange)
        SoftLayerEffect::of(this)->setOpacity(SoftLayerEffect::Source::disabled, isEnabled() ? 1 : 0.45);
    QWidget::changeEvent(event);
}

void SoftSegmented::paintPill(QPainter& p, const QRectF& rect, qreal opacity) const
{
    if (rect.isEmpty() || opacity <= 0) return;
    const auto env = HalvoraEnvironment::of(this);
    const bool dark = env.isDark();
    const qreal r = rect.height() / 2;
    p.save();
    p.setOpacity(opacity);
    // Outside the pill only: under its see-through fill a shadow would
    // darken the selection until it matched a hovered segment.
    SoftShadowOnly::paint(p, rect, r, {{dark ? 0.25 : 0.08, 1.5, 0.5}, SoftShadowLayer::none()}, true);
    p.setPen(Qt::NoPen);
    p.setBrush(dark ? SoftRGBA::white(0.16).color() : QColor(Qt::white));
    p.drawRoundedRect(rect, r, r);
    if (env.increasedContrast) {
        p.setPen(QPen((dark ? SoftRGBA::white(0.28) : SoftRGBA::black(0.22)).color(), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), r - 0.5, r - 0.5);
    }
    p.restore();
}

void SoftSegmented::paintEvent(QPaintEvent*)
{
    const auto env = HalvoraEnvironment::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track = rect();
    p.setPen(Qt::NoPen);
    p.setBrush(SoftGlass::Palette::fill(SoftFillRole::track, env.isDark(), env.increasedContrast));
    p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    const qreal t = std::clamp<qreal>(move_.value(), 0, 1);
    if (crossFade_ && t < 1) {
        paintPill(p, segmentRect(from_), 1 - t);
        paintPill(p, segmentRect(indexOf(selection_)), t);
    } else {
        paintPill(p, pillRect(), 1);
    }
}

}  // namespace zentrol
