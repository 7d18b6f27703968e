#include "widgets/ZentrolWidgetView.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>

#include "core/widget/ZentrolWidgetLink.h"
#include "widgets/WidgetComponents.h"

namespace zentrol::widgets {

namespace {

using Metric = ZentrolWidgetSnapshot::Metric;

// A vertical stack of blocks, SwiftUI-style: fixed blocks take their height,
// spacers share what is left (never below zero), and the spacing goes
// between every two neighbours, spacers included.
struct Block {
    qreal height = 0;
    bool spacer = false;
    std::function<void(QPainter&, const QRectF&)> paint;
};

void stack(QPainter* painter, const QRectF& area, qreal spacing, const std::vector<Block>& blocks)
{
    qreal fixed = 0;
    int spacers = 0;
    for (const Block& b : blocks) {
        if (b.spacer) ++spacers;
        else fixed += b.height;
    }
    fixed += spacing * static_cast<qreal>(std::max<size_t>(blocks.size(), 1) - 1);
    const qreal flexible = spacers ? std::max<qreal>(0, area.height() - fixed) / spacers : 0;
    qreal y = area.top();
    for (const Block& b : blocks) {
        const qreal h = b.spacer ? flexible : b.height;
        if (!b.spacer && painter && b.paint) b.paint(*painter, QRectF(area.left(), y, area.width(), h));
        y += h + spacing;
    }
}

Block spacer() { return {0, true, {}}; }

Block header(const ZentrolWidgetSnapshot& s, Date now, const WidgetTheme& theme)
{
    const HeaderRow row{&s, now, theme};
    return {row.height(), false, [row](QPainter& p, const QRectF& r) { row.paint(p, r); }};
}

Block sentence(const ZentrolWidgetSnapshot& s, const WidgetTheme& theme, bool large, int lines, qreal width)
{
    const Sentence text{&s, theme, large, lines};
    return {text.height(width), false, [text](QPainter& p, const QRectF& r) { text.paint(p, r); }};
}

// The first four metrics side by side, each an equal share of the width and
// a link to its tile.
Block tileRow(const ZentrolWidgetSnapshot& s, const WidgetTheme& theme, qreal valueSize,
              std::vector<WidgetLinkArea>& links, qreal top, const QRectF& area)
{
    const size_t count = std::min<size_t>(s.metrics.size(), 4);
    constexpr qreal spacing = 12;
    qreal height = 0;
    for (size_t i = 0; i < count; ++i) height = std::max(height, MiniTile{&s.metrics[i], theme, valueSize}.height());
    const qreal width = count ? (area.width() - spacing * static_cast<qreal>(count - 1)) / static_cast<qreal>(count) : 0;
    for (size_t i = 0; i < count; ++i) {
        const QRectF rect(area.left() + static_cast<qreal>(i) * (width + spacing), top, width, height);
        links.push_back({rect, ZentrolWidgetLink::url(ZentrolWidgetView::tile(s.metrics[i].tag))});
    }
    return {height, false, [&s, theme, valueSize, count, width](QPainter& p, const QRectF& r) {
                for (size_t i = 0; i < count; ++i) {
                    const QRectF rect(r.left() + static_cast<qreal>(i) * (width + spacing), r.top(), width, r.height());
                    MiniTile{&s.metrics[i], theme, valueSize}.paint(p, rect);
                }
            }};
}

// The y at which block `index` of a stack starts, for link areas that must
// be known before painting.
qreal blockTop(const QRectF& area, qreal spacing, const std::vector<Block>& blocks, size_t index)
{
    qreal fixed = 0;
    int spacers = 0;
    for (const Block& b : blocks) {
        if (b.spacer) ++spacers;
        else fixed += b.height;
    }
    fixed += spacing * static_cast<qreal>(std::max<size_t>(blocks.size(), 1) - 1);
    const qreal flexible = spacers ? std::max<qreal>(0, area.height() - fixed) / spacers : 0;
    qreal y = area.top();
    for (size_t i = 0; i < index; ++i) y += (blocks[i].spacer ? flexible : blocks[i].height) + spacing;
    return y;
}

// Small: header, sentence, and CPU and memory values at the bottom.
void smallView(QPainter* painter, const ZentrolWidgetSnapshot& s, Date now, const WidgetTheme& theme,
               const QRectF& area)
{
    struct Reading {
        SectionLabel label;
        QString value;
        QColor color;
    };
    std::vector<Reading> readings;
    for (const char* tag : {"CPU", "MEM"}) {
        const Metric* m = s.metric(tag);
        if (!m) continue;
        readings.push_back({SectionLabel{QString::fromLatin1(tag), theme, {}}, QString::fromStdString(m->value),
                            m->level != 0 ? theme.statusColor(m->level) : theme.primary()});
    }
    const QFont valueFont = WidgetFonts::monospacedDigits(17, QFont::DemiBold);
    const qreal labelHeight = SectionLabel::font().pointSizeF() > 0 ? SectionLabel{{}, theme, {}}.height() : 0;
    const qreal rowHeight = readings.empty() ? 0 : labelHeight + 1 + WidgetFonts::lineHeight(valueFont);

    std::vector<Block> blocks{header(s, now, theme), sentence(s, theme, false, 3, area.width()), spacer()};
    blocks.push_back({rowHeight, false, [readings, valueFont, labelHeight](QPainter& p, const QRectF& r) {
                          constexpr qreal spacing = 12;
                          const qreal share =
                              (r.width() - spacing * static_cast<qreal>(readings.size() - 1)) / static_cast<qreal>(readings.size());
                          qreal x = r.left();
                          for (const Reading& reading : readings) {
                              const qreal natural = std::max(reading.label.idealWidth(),
                                                             QFontMetricsF(valueFont).horizontalAdvance(reading.value));
                              const qreal width = std::min(natural, share);
                              const FittedText value = FittedText::fit(reading.value, valueFont, width, 1, 0.7);
                              const qreal valueLine = WidgetFonts::lineHeight(valueFont);
                              // Bottom-aligned: the value's baseline sits on the row's bottom.
                              reading.label.paint(p, QRectF(x, r.bottom() - valueLine - 1 - labelHeight, width, labelHeight));
                              value.paint(p, QRectF(x, r.bottom() - value.lineHeight, width, value.lineHeight), reading.color);
                              x += std::max(width, value.width()) + spacing;
                          }
                      }});
    stack(painter, area, 8, blocks);
}

// Medium: header, sentence, and the first four metrics as tiles.
void mediumView(QPainter* painter, const ZentrolWidgetSnapshot& s, Date now, const WidgetTheme& theme,
                const QRectF& area, std::vector<WidgetLinkArea>& links)
{
    std::vector<Block> blocks{header(s, now, theme), sentence(s, theme, false, 2, area.width()), spacer()};
    std::vector<WidgetLinkArea> tiles;
    blocks.push_back(tileRow(s, theme, 18, tiles, 0, area));
    const qreal top = blockTop(area, 8, blocks, 3);
    for (WidgetLinkArea& link : tiles) link.rect.moveTop(top);
    links.insert(links.end(), tiles.begin(), tiles.end());
    stack(painter, area, 8, blocks);
}

// Large: header, large sentence, tiles, the CPU curve and the busiest apps.
void largeView(QPainter* painter, const ZentrolWidgetSnapshot& s, Date now, const WidgetTheme& theme,
               const QRectF& area, std::vector<WidgetLinkArea>& links)
{
    std::vector<Block> blocks{header(s, now, theme), sentence(s, theme, true, 2, area.width())};
    std::vector<WidgetLinkArea> tiles;
    blocks.push_back(tileRow(s, theme, 20, tiles, 0, area));
    const qreal tileTop = blockTop(area, 12, blocks, 2);
    for (WidgetLinkArea& link : tiles) link.rect.moveTop(tileTop);
    links.insert(links.end(), tiles.begin(), tiles.end());

    const qreal labelHeight = SectionLabel{{}, theme, {}}.height();
    if (s.cpuHistory.size() >= 2) {
        constexpr qreal curveHeight = 44;
        blocks.push_back({labelHeight + 4 + curveHeight, false, [&s, theme, labelHeight](QPainter& p, const QRectF& r) {
                              SectionLabel{QStringLiteral("CPU · Last hour"), theme, {}}.paint(
                                  p, QRectF(r.left(), r.top(), r.width(), labelHeight));
                              CPUCurve{s.cpuHistory, theme}.paint(
                                  p, QRectF(r.left(), r.top() + labelHeight + 4, r.width(), curveHeight));
                          }});
    }
    if (!s.topApps.empty()) {
        const QFont nameFont = WidgetFonts::system(12);
        const QFont percentFont = WidgetFonts::monospacedDigits(12, QFont::Medium);
        const qreal rowHeight = std::max(WidgetFonts::lineHeight(nameFont), WidgetFonts::lineHeight(percentFont));
        const qreal height = labelHeight + 4 + rowHeight * static_cast<qreal>(s.topApps.size()) +
                             4 * static_cast<qreal>(s.topApps.size() - 1);
        blocks.push_back({height, false, [&s, theme, labelHeight, nameFont, percentFont, rowHeight](QPainter& p,
                                                                                                    const QRectF& r) {
                              SectionLabel{QStringLiteral("Busiest apps"), theme, {}}.paint(
                                  p, QRectF(r.left(), r.top(), r.width(), labelHeight));
                              qreal y = r.top() + labelHeight + 4;
                              const QFontMetricsF names(nameFont);
                              const QFontMetricsF percents(percentFont);
                              for (const ZentrolWidgetSnapshot::App& app : s.topApps) {
                                  const QString percent = QString::fromStdString(ZentrolWidgetView::percentText(app.cpuPercent));
                                  const qreal percentWidth = percents.horizontalAdvance(percent);
                                  const qreal nameWidth = std::max<qreal>(0, r.width() - percentWidth - 8);
                                  p.save();
                                  p.setFont(nameFont);
                                  p.setPen(theme.primary());
                                  p.drawText(QPointF(r.left(), y + (rowHeight - names.height()) / 2 + names.ascent()),
                                             names.elidedText(QString::fromStdString(app.name), Qt::ElideRight, nameWidth));
                                  p.setFont(percentFont);
                                  p.setPen(theme.secondary());
                                  p.drawText(QPointF(r.right() - percentWidth,
                                                     y + (rowHeight - percents.height()) / 2 + percents.ascent()),
                                             percent);
                                  p.restore();
                                  y += rowHeight + 4;
                              }
                          }});
    }
    blocks.push_back(spacer());
    stack(painter, area, 12, blocks);
}

void emptyState(QPainter* painter, const WidgetTheme& theme, const QRectF& area)
{
    const QFont titleFont = WidgetFonts::system(13, QFont::DemiBold);
    const FittedText message = FittedText::fit(QStringLiteral("Readings appear here while Zentrol runs."),
                                               WidgetFonts::system(11), area.width(), 3, 1);
    const SectionLabel label{QStringLiteral("Zentrol"), theme, {}};
    const std::vector<Block> blocks{
        {label.height(), false, [label](QPainter& p, const QRectF& r) { label.paint(p, r); }},
        spacer(),
        {WidgetFonts::lineHeight(titleFont), false,
         [titleFont, theme](QPainter& p, const QRectF& r) {
             FittedText::fit(QStringLiteral("Open Zentrol"), titleFont, r.width(), 1, 1).paint(p, r, theme.primary());
         }},
        {message.height(), false, [message, theme](QPainter& p, const QRectF& r) { message.paint(p, r, theme.secondary()); }},
    };
    stack(painter, area, 6, blocks);
}

}  // namespace

std::string_view rawValue(WidgetFamily family)
{
    switch (family) {
    case WidgetFamily::small: return "small";
    case WidgetFamily::medium: return "medium";
    case WidgetFamily::large: return "large";
    case WidgetFamily::extraLarge: return "extraLarge";
    }
    return "medium";
}

std::optional<WidgetFamily> widgetFamily(std::string_view raw)
{
    for (WidgetFamily f : {WidgetFamily::small, WidgetFamily::medium, WidgetFamily::large, WidgetFamily::extraLarge})
        if (rawValue(f) == raw) return f;
    return std::nullopt;
}

std::string WidgetRendering::linkAt(const QPointF& point) const
{
    for (const WidgetLinkArea& area : links)
        if (area.rect.contains(point)) return area.url;
    return tapURL;
}

QSizeF ZentrolWidgetView::size(WidgetFamily family)
{
    switch (family) {
    case WidgetFamily::small: return {170, 170};
    case WidgetFamily::medium: return {364, 170};
    case WidgetFamily::large: return {364, 382};
    case WidgetFamily::extraLarge: return {748, 382};
    }
    return {364, 170};
}

ZentrolWidgetView::ZentrolWidgetView(SnapshotEntry entry, WidgetFamily family, WidgetTheme theme)
    : entry_(std::move(entry)), family_(family), theme_(theme)
{
}

std::string ZentrolWidgetView::percentText(double cpuPercent)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, cpuPercent, std::chars_format::fixed, 1);
    if (result.ec != std::errc()) return "–%";
    return std::string(buffer, result.ptr) + "%";
}

std::string ZentrolWidgetView::tile(std::string_view tag)
{
    if (tag == "CPU") return "cpu";
    if (tag == "MEM") return "memory";
    if (tag == "DISK") return "disk";
    if (tag == "NET") return "network";
    if (tag == "GPU") return "gpu";
    return "thermal";
}

WidgetRendering ZentrolWidgetView::layout() const { return draw(nullptr); }

WidgetRendering ZentrolWidgetView::paint(QPainter& painter) const { return draw(&painter); }

WidgetRendering ZentrolWidgetView::draw(QPainter* painter) const
{
    WidgetRendering rendering;
    rendering.tapURL = ZentrolWidgetLink::url(std::nullopt);
    const QSizeF box = size(family_);
    const QRectF bounds(QPointF(0, 0), box);
    const QRectF content = bounds.adjusted(contentMargin, contentMargin, -contentMargin, -contentMargin);
    const ZentrolWidgetSnapshot& snapshot = entry_.snapshot;

    if (painter) {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        QPainterPath container;
        container.addRoundedRect(bounds, cornerRadius, cornerRadius);
        painter->fillPath(container, theme_.background());
        painter->setClipPath(container);
        painter->setRenderHint(QPainter::TextAntialiasing);
    }

    if (snapshot.metrics.empty()) {
        emptyState(painter, theme_, content);
    } else {
        // The stale form is the whole layout at 60 %, drawn as one layer so
        // overlapping parts do not add up.
        const bool stale = snapshot.isStale(entry_.date);
        QImage layer;
        std::optional<QPainter> layerPainter;
        QPainter* target = painter;
        if (painter && stale) {
            const qreal dpr = painter->device()->devicePixelRatioF();
            layer = QImage((box * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
            layer.setDevicePixelRatio(dpr);
            layer.setDotsPerMeterX(painter->device()->logicalDpiX() * 10000 / 254);
            layer.setDotsPerMeterY(painter->device()->logicalDpiY() * 10000 / 254);
            layer.fill(Qt::transparent);
            layerPainter.emplace(&layer);
            layerPainter->setRenderHint(QPainter::Antialiasing);
            layerPainter->setRenderHint(QPainter::TextAntialiasing);
            target = &*layerPainter;
        }
        switch (family_) {
        case WidgetFamily::small: smallView(target, snapshot, entry_.date, theme_, content); break;
        case WidgetFamily::large: largeView(target, snapshot, entry_.date, theme_, content, rendering.links); break;
        default: mediumView(target, snapshot, entry_.date, theme_, content, rendering.links); break;
        }
        if (layerPainter) {
            layerPainter->end();
            painter->setOpacity(0.6);
            painter->drawImage(bounds, layer);
            painter->setOpacity(1);
        }
    }
    if (painter) painter->restore();
    return rendering;
}

QImage ZentrolWidgetView::image(qreal scale) const
{
    const QSizeF box = size(family_);
    QImage image((box * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    // 96 dpi, so a point of type is a logical pixel as everywhere else.
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paint(painter);
    painter.end();
    return image;
}

}  // namespace zentrol::widgets
