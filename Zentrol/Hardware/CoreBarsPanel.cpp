#include "Zentrol/Hardware/CoreBarsPanel.h"

#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>

#include "Zentrol/Live/HardwareStore.h"
#include "Zentrol/Views/Localized.h"
#include "core/system/ZentrolFormat.h"

namespace zentrol {
namespace {

constexpr qreal columnGap = 16;
constexpr qreal barGap = 3;
constexpr qreal footerGap = 6;
constexpr qreal footerHeight = 18;

QString percentText(double fraction) { return QString::fromStdString(ZentrolFormat::percent(fraction)); }

std::vector<CoreCluster> clustersOf(const HardwareStore& store)
{
    const auto& detail = store.cpuDetail();
    if (!detail || !detail->perCore) return {};
    return CoreCluster::clusters(*detail->perCore, detail->topology);
}

}  // namespace

CoreBarsPanel::CoreBarsPanel(HardwareStore& store, qreal barHeight, QWidget* parent)
    : HardwareCard("Cores", parent), store_(store), barHeight_(barHeight)
{
    connect(&store_, &HardwareStore::cpuDetailChanged, this, qOverload<>(&QWidget::update));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize CoreBarsPanel::sizeHint() const
{
    const qreal body = clustersOf(store_).empty() ? barHeight_ + 18 : barHeight_ + footerGap + footerHeight;
    return {360, static_cast<int>(std::ceil(contentTop() + body + padding))};
}

QString CoreBarsPanel::columnTitle(CoreKind kind)
{
    switch (kind) {
    case CoreKind::performance: return "Performance";
    case CoreKind::efficiency: return "Efficiency";
    case CoreKind::unknown: break;
    }
    return "Cores";
}

QString CoreBarsPanel::accessibilityLabel(const CoreCluster& cluster, bool labelled)
{
    double busiest = 0;
    for (const CoreBar& bar : cluster.bars) busiest = std::max(busiest, bar.usage);
    const QString title = labelled ? columnTitle(cluster.kind) + " cores" : QString("Cores");
    return localized((title + ": " + QString::number(cluster.bars.size()) + ", average " + percentText(cluster.average()) +
                      ", busiest " + percentText(busiest))
                         .toStdString());
}

QString CoreBarsPanel::barToolTip(const CoreBar& bar)
{
    return "Core " + QString::number(bar.index + 1) + ": " + percentText(bar.usage);
}

std::vector<CoreBarsPanel::BarRect> CoreBarsPanel::layoutBars(std::vector<QRectF>* columns) const
{
    const auto clusters = clustersOf(store_);
    std::vector<BarRect> out;
    if (clusters.empty()) return out;
    const QRectF area = contentRect();
    size_t total = 0;
    for (const auto& c : clusters) total += c.bars.size();
    // Bars share the width, 3…12 points each; columns keep their natural width.
    const qreal gaps = columnGap * static_cast<qreal>(clusters.size() - 1);
    qreal barsGaps = 0;
    for (const auto& c : clusters) barsGaps += barGap * static_cast<qreal>(c.bars.size() - 1);
    const qreal width = std::clamp((area.width() - gaps - barsGaps) / static_cast<qreal>(total), 3.0, 12.0);
    qreal x = area.left();
    for (const auto& cluster : clusters) {
        const qreal start = x;
        for (const CoreBar& bar : cluster.bars) {
            out.push_back({QRectF(x, area.top(), width, barHeight_), bar});
            x += width + barGap;
        }
        x -= barGap;
        if (columns) columns->push_back(QRectF(start, area.top(), std::max<qreal>(x - start, 120), barHeight_));
        x = std::max(x, start + 120) + columnGap;
    }
    return out;
}

void CoreBarsPanel::paintContent(QPainter& painter, const HardwareStyle& style)
{
    const auto& detail = store_.cpuDetail();
    if (detail && !detail->topology.kinds.empty())
        paintText(painter, titleRect(), localized(detail->topology.summary()),
                  HardwareStyle::numberFont(HalvoraType::Style::callout, QFont::Medium), style.textSecondary,
                  Qt::AlignRight | Qt::AlignVCenter);

    const auto clusters = clustersOf(store_);
    if (clusters.empty()) {
        const QRectF body(contentRect().left(), contentTop(), contentRect().width(), barHeight_ + 18);
        paintText(painter, body, "Measuring…", HardwareStyle::font(HalvoraType::Style::callout), style.textSecondary,
                  Qt::AlignCenter);
        return;
    }
    std::vector<QRectF> columns;
    const auto bars = layoutBars(&columns);
    for (const BarRect& b : bars) {
        const bool efficiency = [&] {
            for (const auto& c : clusters)
                for (const auto& bar : c.bars)
                    if (bar.index == b.bar.index) return c.kind == CoreKind::efficiency;
            return false;
        }();
        QPainterPath track;
        track.addRoundedRect(b.rect, 2, 2);
        painter.fillPath(track, style.faintFill);
        const qreal fraction = std::clamp(b.bar.usage, 0.02, 1.0);
        QRectF fill = b.rect;
        fill.setTop(b.rect.bottom() - b.rect.height() * fraction);
        QPainterPath path;
        path.addRoundedRect(fill, 2, 2);
        QColor color = style.accent;
        if (efficiency) color.setAlphaF(0.55);
        painter.fillPath(path, color);
    }
    const bool labelled = clusters.size() > 1;
    const QFont label = HardwareStyle::font(HalvoraType::Style::sectionLabel);
    const QFont number = HardwareStyle::numberFont(HalvoraType::Style::subheadline, QFont::Medium);
    for (size_t i = 0; i < clusters.size() && i < columns.size(); ++i) {
        QRectF footer(columns[i].left(), columns[i].bottom() + footerGap, columns[i].width() + columnGap, footerHeight);
        if (labelled) {
            const QString title = columnTitle(clusters[i].kind);
            paintText(painter, footer, title, label, style.textSecondary);
            footer.setLeft(footer.left() + QFontMetricsF(label).horizontalAdvance(title) + 4);
        }
        paintText(painter, footer, percentText(clusters[i].average()), number, style.textSecondary);
    }
}

bool CoreBarsPanel::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        for (const BarRect& b : layoutBars())
            if (b.rect.adjusted(-1, 0, 1, 0).contains(help->pos())) {
                QToolTip::showText(help->globalPos(), barToolTip(b.bar), this);
                return true;
            }
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return HardwareCard::event(event);
}

}  // namespace zentrol
