#include "Zentrol/MainWindow/StatusBar.h"

#include <QDateTime>
#include <QHelpEvent>
#include <QLocale>
#include <QPainter>
#include <QToolTip>

#include "Zentrol/Common/TextCache.h"
#include "Zentrol/Views/HUDTheme.h"
#include "Zentrol/Views/Localized.h"
#include "Zentrol/Views/ViewSymbol.h"

namespace zentrol {

namespace {

constexpr qreal horizontalPadding = 10;
constexpr qreal verticalPadding = 4;
constexpr qreal symbolWidth = 13;
constexpr qreal symbolGap = 3;

QString count(int64_t n) { return QString::number(n); }

const QString& restrictedTip()
{
    static const QString tip = localized(
        "CPU, memory and thread counts of other users’ and system processes can’t be read without elevated privileges.");
    return tip;
}

const QString& suspendedTip()
{
    static const QString tip = localized("Processes Zentrol paused. They're resumed automatically when Zentrol quits.");
    return tip;
}

qreal spacing(StatusBar::Layout layout) { return layout == StatusBar::Layout::full ? 12 : 10; }
qreal minimumSpacer(StatusBar::Layout layout) { return layout == StatusBar::Layout::full ? 12 : 8; }

// The pixels an item draws: the text may reach half a point past its frame.
QRect inkOf(const QRectF& frame) { return frame.adjusted(0, 0, 1, 0).toAlignedRect(); }

}  // namespace

StatusBar::StatusBar(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMouseTracking(true);
}

void StatusBar::setFigures(const ProcessStatusFigures& figures)
{
    if (figures == figures_) return;
    // The theme's font once for all the measuring below.
    const QFont font = numberFont();
    const Layout layoutBefore = layoutFor(width(), font);
    const std::vector<Item> before = items(layoutBefore);
    const std::vector<QRectF> framesBefore = frames(layoutBefore, font);
    figures_ = figures;
    for (size_t l = 0; l < items_.size(); ++l) {
        measuredBefore_[l].reset();
        if (items_[l] && widths_[l] && widthsFont_ == font) measuredBefore_[l] = Measured{std::move(*items_[l]), std::move(*widths_[l])};
    }
    measuredBeforeFont_ = font;
    items_ = {};
    widths_ = {};
    time_.reset();
    // The time changes every tick; the layout hears only of a new size.
    if (const QSize hint = sizeHint(font); hint != laidOutHint_) {
        laidOutHint_ = hint;
        updateGeometry();
    }
    // Only the items whose text or place changed are drawn again.
    const Layout layout = layoutFor(width(), font);
    const std::vector<Item>& now = items(layout);
    const std::vector<QRectF> framesNow = frames(layout, font);
    if (layout != layoutBefore || now.size() != before.size()) {
        update();
        return;
    }
    QRegion changed;
    for (size_t i = 0; i < now.size(); ++i) {
        const Item& a = before[i];
        const Item& b = now[i];
        if (a.text == b.text && a.symbol == b.symbol && a.suspended == b.suspended && framesBefore[i] == framesNow[i])
            continue;
        changed += inkOf(framesBefore[i]);
        changed += inkOf(framesNow[i]);
    }
    if (!changed.isEmpty()) update(changed);
}

QString StatusBar::timeText(Date date)
{
    const QDateTime time = QDateTime::fromMSecsSinceEpoch(
        static_cast<qint64>(std::llround(date.timeIntervalSince1970() * 1000)));
    // The format is the locale's: made once for each locale in use.
    struct Format {
        QLocale locale;
        QString format;
    };
    static std::optional<Format> kept;
    const QLocale locale;
    if (!kept || !(kept->locale == locale)) {
        QString format = locale.timeFormat(QLocale::ShortFormat);
        if (!format.contains(QLatin1String("ss"))) format.replace(QLatin1String("mm"), QLatin1String("mm:ss"));
        kept = Format{locale, std::move(format)};
    }
    return locale.toString(time.time(), kept->format);
}

const std::vector<StatusBar::Item>& StatusBar::items(Layout layout) const
{
    auto& kept = items_[static_cast<size_t>(layout)];
    if (!kept) kept = makeItems(layout);
    return *kept;
}

const QString& StatusBar::updatedTime() const
{
    // Shared by the layouts, which are all measured at each tick.
    if (!time_) time_ = figures_.lastUpdated ? timeText(*figures_.lastUpdated) : QString();
    return *time_;
}

std::vector<StatusBar::Item> StatusBar::makeItems(Layout layout) const
{
    const ProcessStatusFigures& f = figures_;
    std::vector<Item> out;
    const QString summaryTip = localizedFormat("%1 of %2 processes · %3 threads", {count(f.shown), count(f.total), count(f.threads)});
    switch (layout) {
    case Layout::full:
        out.push_back({localizedFormat("%1 of %2 processes", {count(f.shown), count(f.total)}), {}, {}});
        out.push_back({localizedFormat("%1 threads", {count(f.threads)}), {},
                       localized("Threads of processes Zentrol is allowed to inspect")});
        if (f.restricted > 0)
            out.push_back({localizedFormat("%1 restricted", {count(f.restricted)}), QStringLiteral("lock"), restrictedTip()});
        if (f.suspended > 0)
            out.push_back({localizedFormat("%1 suspended", {count(f.suspended)}), QStringLiteral("pause.fill"),
                           suspendedTip(), true});
        if (f.lastUpdated)
            out.push_back({localizedFormat("Updated %1", {updatedTime()}), {}, {}, false, true});
        break;
    case Layout::medium:
        out.push_back({localizedFormat("%1 of %2", {count(f.shown), count(f.total)}), {}, summaryTip});
        if (f.restricted > 0) out.push_back({count(f.restricted), QStringLiteral("lock"), restrictedTip()});
        if (f.suspended > 0) out.push_back({count(f.suspended), QStringLiteral("pause.fill"), suspendedTip(), true});
        if (f.lastUpdated) out.push_back({updatedTime(), {}, localized("Last updated"), false, true});
        break;
    case Layout::compact:
        out.push_back({localizedFormat("%1 of %2", {count(f.shown), count(f.total)}), {}, summaryTip});
        break;
    }
    return out;
}

QStringList StatusBar::texts(Layout layout) const
{
    QStringList out;
    for (const Item& item : items(layout)) out << item.text;
    return out;
}

const std::vector<qreal>& StatusBar::widths(Layout layout, const QFont& font) const
{
    if (font != widthsFont_) {
        widths_ = {};
        widthsFont_ = font;
    }
    auto& kept = widths_[static_cast<size_t>(layout)];
    if (!kept) {
        kept.emplace();
        const auto& before = measuredBefore_[static_cast<size_t>(layout)];
        const bool comparable = before && measuredBeforeFont_ == font;
        const std::vector<Item>& list = items(layout);
        for (size_t i = 0; i < list.size(); ++i) {
            const Item& item = list[i];
            if (comparable && i < before->items.size() && before->items[i].text == item.text &&
                before->items[i].symbol.isEmpty() == item.symbol.isEmpty()) {
                kept->push_back(before->widths[i]);
                continue;
            }
            kept->push_back(TextCache::shared().advance(font, item.text) +
                            (item.symbol.isEmpty() ? 0 : symbolWidth + symbolGap));
        }
    }
    return *kept;
}

QFont StatusBar::numberFont() const { return HUDTheme::of(this).numberFont(HalvoraType::Style::subheadline); }

qreal StatusBar::idealWidth(Layout layout, const QFont& font) const
{
    const std::vector<Item>& list = items(layout);
    const std::vector<qreal>& itemWidths = widths(layout, font);
    qreal width = 2 * horizontalPadding + minimumSpacer(layout);
    int leading = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        width += itemWidths[i];
        if (!list[i].trailing) ++leading;
    }
    if (leading > 1) width += spacing(layout) * (leading - 1);
    return width;
}

StatusBar::Layout StatusBar::layoutFor(int width) const { return layoutFor(width, numberFont()); }

StatusBar::Layout StatusBar::layoutFor(int width, const QFont& font) const
{
    if (idealWidth(Layout::full, font) <= width) return Layout::full;
    if (idealWidth(Layout::medium, font) <= width) return Layout::medium;
    return Layout::compact;
}

std::vector<QRectF> StatusBar::frames(Layout layout, const QFont& font) const
{
    std::vector<QRectF> out;
    qreal x = horizontalPadding;
    const std::vector<Item>& list = items(layout);
    const std::vector<qreal>& itemWidths = widths(layout, font);
    for (size_t i = 0; i < list.size(); ++i) {
        const Item& item = list[i];
        const qreal w = itemWidths[i];
        if (item.trailing) {
            out.emplace_back(width() - horizontalPadding - w, 0, w, height());
            continue;
        }
        out.emplace_back(x, 0, w, height());
        x += w + spacing(layout);
    }
    return out;
}

QSize StatusBar::sizeHint() const { return sizeHint(numberFont()); }

QSize StatusBar::sizeHint(const QFont& font) const
{
    const QFontMetricsF metrics(font);
    return {static_cast<int>(std::ceil(idealWidth(Layout::full, font))),
            static_cast<int>(std::ceil(metrics.height() + 2 * verticalPadding)) + 1};
}

QSize StatusBar::minimumSizeHint() const { return {0, sizeHint().height()}; }

void StatusBar::paintEvent(QPaintEvent* event)
{
    const HUDTheme theme = HUDTheme::of(this);
    // Filled whole with an opaque colour, it spares what lies beneath from
    // being drawn again each time the time changes.
    setAttribute(Qt::WA_OpaquePaintEvent, theme.surface().alpha() == 255);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), theme.surface());
    p.fillRect(QRectF(0, 0, width(), 1), theme.stroke());
    const QFont font = theme.numberFont(HalvoraType::Style::subheadline);
    const Layout layout = layoutFor(width(), font);
    const std::vector<Item>& list = items(layout);
    const std::vector<QRectF> rects = frames(layout, font);
    for (size_t i = 0; i < list.size(); ++i) {
        const Item& item = list[i];
        if (!event->region().intersects(inkOf(rects[i]))) continue;
        QRectF r = rects[i].adjusted(0, 1, 0, 0);
        const QColor color = item.suspended ? theme.levelColor(StatusLevel::elevated) : theme.textSecondary();
        if (!item.symbol.isEmpty()) {
            ViewSymbol::paint(p, item.symbol, QRectF(r.left(), r.top(), symbolWidth, r.height()), 10, color);
            r.setLeft(r.left() + symbolWidth + symbolGap);
        }
        p.setPen(color);
        // The compact layout may still be wider than a very narrow bar: elide.
        const qreal room = std::max<qreal>(0, std::min(r.width(), width() - horizontalPadding - r.left()));
        TextCache::shared().draw(p, QRectF(r.left(), r.top(), room + 0.5, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
                                 font, item.text, Qt::ElideRight);
    }
}

bool StatusBar::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const Layout layout = currentLayout();
        const std::vector<Item>& list = items(layout);
        const std::vector<QRectF> rects = frames(layout, numberFont());
        for (size_t i = 0; i < list.size(); ++i)
            if (rects[i].contains(help->pos()) && !list[i].tooltip.isEmpty()) {
                QToolTip::showText(help->globalPos(), list[i].tooltip, this);
                return true;
            }
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    // The texts are the locale's.
    if (event->type() == QEvent::LocaleChange || event->type() == QEvent::LanguageChange) {
        items_ = {};
        widths_ = {};
        measuredBefore_ = {};
        time_.reset();
    }
    return QWidget::event(event);
}

}  // namespace zentrol
