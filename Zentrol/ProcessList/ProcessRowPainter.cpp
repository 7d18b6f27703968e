#include "Zentrol/ProcessList/ProcessRowPainter.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>
#include <type_traits>
#include <unordered_map>

#include "Zentrol/Common/TextCache.h"
#include "Zentrol/ProcessList/ProcessColumnStore.h"
#include "Zentrol/Views/IconProvider.h"
#include "core/status/ChartGeometry.h"
#include "core/system/DisplayUnits.h"
#include "core/system/ZentrolFormat.h"
#include "halvora/HalvoraContrast.h"
#include "services/ProcessNetworkStore.h"

namespace zentrol {

namespace {

using M = ProcessRowMetrics;

QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

QColor alpha(QColor c, qreal a)
{
    c.setAlphaF(c.alphaF() * a);
    return c;
}

QFont cellNumberFont(const ProcessListTheme& theme)
{
    return theme.numberFont(theme.compact ? HalvoraType::Style::subheadline : HalvoraType::Style::callout,
                            HalvoraFontWeight::medium);
}

QFont captionFont() { return ProcessListTheme::textFont(HalvoraType::Style::caption); }

// A badge's word, in the caption size, reads at 4.5:1 with room for small type.
constexpr double wordContrast = HalvoraContrast::text * HalvoraContrast::smallTextMargin;

QFont nameFont(const ProcessListTheme& theme, bool selected)
{
    return ProcessListTheme::textFont(theme.compact ? 11 : 12,
                                      selected ? HalvoraFontWeight::semibold : HalvoraFontWeight::regular);
}

// The static QLocale time text of an absolute date.
QString startedHelp(const Date& start)
{
    static const QLocale locale;
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(start.timeIntervalSince1970() * 1000));
    return QStringLiteral("Started ") + locale.toString(when, QLocale::ShortFormat);
}

struct NameLayout {
    QRectF disclosure;
    QRectF icon;
    QRectF name;
    qreal badgesX = 0;
};

}  // namespace

double ProcessCellContext::width(ProcessColumnID column) const
{
    if (widths_.size() == columns.size()) {
        for (size_t i = 0; i < columns.size(); ++i)
            if (columns[i] == column) return widths_[i];
    }
    return store ? store->width(column) : defaultWidth(column);
}

double ProcessCellContext::totalWidth() const
{
    if (widths_.size() == columns.size() && !columns.empty()) return totalWidth_;
    double total = 0;
    for (ProcessColumnID c : columns) total += width(c);
    return total;
}

Date ProcessCellContext::now() const
{
    return lastUpdated.value_or(
        Date::fromTimeIntervalSince1970(static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000));
}

void ProcessCellContext::resolveWidths()
{
    widths_.clear();
    totalWidth_ = 0;
    std::vector<double> widths;
    widths.reserve(columns.size());
    for (ProcessColumnID c : columns) widths.push_back(width(c));
    for (double w : widths) totalWidth_ += w;
    widths_ = std::move(widths);
}

namespace ProcessRowPainter {

StatusLevel cpuLevel(std::optional<double> cpuPercent)
{
    if (!cpuPercent || !std::isfinite(*cpuPercent)) return StatusLevel::normal;
    if (*cpuPercent >= 100) return StatusLevel::critical;
    if (*cpuPercent >= 50) return StatusLevel::elevated;
    return StatusLevel::normal;
}

double barShare(double fraction)
{
    if (!std::isfinite(fraction) || fraction < 0) return 0;
    return fraction < 1 ? fraction : 1;
}

QRectF barRect(const QRectF& rect, double fraction)
{
    const qreal w = rect.width() * barShare(fraction);
    if (!(w > 0)) return {};
    return {rect.left(), rect.top(), w, rect.height()};
}

double barFraction(double value, double max)
{
    if (!(value > 0) || !std::isfinite(value) || !(max > 0) || !std::isfinite(max)) return 0;
    return std::max(0.02, std::sqrt(std::min(value / max, 1.0)));
}

QString wakeupsText(const std::optional<ProcessIORates>& rates)
{
    if (!rates) return qs(ZentrolFormat::placeholder);
    const double sum = rates->idleWakeupsPerSec + rates->interruptWakeupsPerSec;
    if (!std::isfinite(sum) || std::fabs(sum) > 9.0e18) return qs(ZentrolFormat::placeholder);
    return QString::number(static_cast<long long>(std::round(sum)));
}

ProcessCell cell(ProcessColumnID column, const ProcessNode& node, StatusLevel level, const ProcessCellContext& context,
                 const ProcessListTheme& theme)
{
    const ProcessRow& row = node.row;
    const ProcessSample& sample = row.sample;
    const bool group = node.isAppGroup();
    ProcessCell c;
    c.color = theme.textSecondary;
    switch (column) {
    case ProcessColumnID::pid:
        c.text = group ? QString() : QString::number(sample.pid);
        break;
    case ProcessColumnID::cpu:
        c.text = qs(ZentrolFormat::cpuPercent(row.cpuPercent, context.units, context.style));
        c.color = level == StatusLevel::normal ? theme.text : theme.levelColor(level);
        break;
    case ProcessColumnID::memory:
        c.text = qs(ZentrolFormat::bytes(row.memoryBytes(), context.style));
        c.color = theme.text;
        break;
    case ProcessColumnID::threads:
        c.text = qs(ZentrolFormat::integer(sample.threads));
        break;
    case ProcessColumnID::wakeups:
        c.text = wakeupsText(row.ioRates);
        break;
    case ProcessColumnID::diskRead:
        c.text = qs(ZentrolFormat::byteRate(row.diskReadRate(), context.style));
        break;
    case ProcessColumnID::diskWrite:
        c.text = qs(ZentrolFormat::byteRate(row.diskWriteRate(), context.style));
        break;
    case ProcessColumnID::networkIn:
    case ProcessColumnID::networkOut: {
        const ProcessNetworkStore* store = context.network;
        // Not yet known (no reading since the list came back, or a process
        // whose sockets have no earlier count) reads as a new process's
        // figures do, never as nothing moved.
        const std::optional<Throughput> rates = store ? store->shownRates(sample.pid) : std::nullopt;
        if (rates) {
            const double value = column == ProcessColumnID::networkOut ? rates->outPerSec : rates->inPerSec;
            c.text = qs(DisplayUnits::rateText(value, context.units.network, context.style));
            c.color = value > 0 ? theme.textSecondary : theme.textTertiary;
        } else {
            c.text = qs(ZentrolFormat::placeholder);
            c.color = theme.textTertiary;
            if (store && store->availability() == ProcessNetworkStore::Availability::unavailable) {
                c.help = QStringLiteral("Per-app network isn’t available right now.");
            }
        }
        break;
    }
    case ProcessColumnID::energy:
        c.text = qs(ZentrolFormat::decimal(row.energyImpact, 1, context.style));
        break;
    case ProcessColumnID::started: {
        const Date now = context.now();
        if (!group) {
            if (auto age = row.age(now)) {
                c.text = qs(ZentrolFormat::duration(*age));
            } else {
                c.text = qs(ZentrolFormat::placeholder);
            }
        }
        if (sample.startTime) c.help = startedHelp(*sample.startTime);
        break;
    }
    case ProcessColumnID::kind: {
        c.kind = ProcessCell::Kind::label;
        const ProcessKind* kind = nullptr;
        if (context.kinds) {
            auto it = context.kinds->find(sample.pid);
            if (it != context.kinds->end()) kind = &it->second;
        }
        if (!kind) {
            c.text = qs(ZentrolFormat::placeholder);
            c.color = theme.textTertiary;
        } else {
            c.text = kind->runsIntel ? QStringLiteral("Intel") : QStringLiteral("Apple");
            c.color = kind->isTranslated ? theme.text : theme.textTertiary;
            c.help = QString::fromStdString(kind->label());
        }
        break;
    }
    case ProcessColumnID::user:
        c.kind = ProcessCell::Kind::label;
        c.text = group ? QString() : QString::fromStdString(sample.userName);
        c.color = theme.textTertiary;
        break;
    case ProcessColumnID::path:
        c.kind = ProcessCell::Kind::path;
        c.text = sample.path ? QString::fromStdString(*sample.path) : QString();
        c.help = c.text;
        c.color = theme.textTertiary;
        break;
    case ProcessColumnID::trend:
        c.kind = ProcessCell::Kind::trend;
        c.color = theme.levelColor(level);
        break;
    }
    return c;
}

QString accessibilityText(const ProcessNode& node, bool suspended)
{
    QStringList parts;
    parts << QString::fromStdString(node.row.sample.name);
    if (!node.isAppGroup()) parts << QStringLiteral("PID ") + QString::number(node.row.sample.pid);
    parts << QStringLiteral("CPU ") + qs(ZentrolFormat::cpuPercent(node.row.cpuPercent)) + QStringLiteral(" percent");
    parts << QStringLiteral("memory ") + qs(ZentrolFormat::bytes(node.row.memoryBytes()));
    if (suspended) parts << QStringLiteral("suspended");
    return parts.join(QStringLiteral(", "));
}

std::optional<QString> lifecycleBadgeText(bool isNew, const std::optional<RestartLoop>& restart)
{
    if (restart) {
        if (auto text = restart->badge()) return QString::fromStdString(*text);
    }
    if (isNew) return QStringLiteral("New");
    return std::nullopt;
}

qreal capsuleWidth(const QString& text, const QFont& font)
{
    return std::ceil(TextCache::shared().advance(font, text)) + 10;
}

qreal paintCapsule(QPainter& painter, qreal x, qreal centerY, const QString& text, const QColor& ink, const QColor& fill,
                   const QFont& font)
{
    const QFontMetricsF fm(font);
    const qreal w = capsuleWidth(text, font);
    const qreal h = std::ceil(fm.height()) + 2;
    const QRectF r(x, centerY - h / 2, w, h);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(r, h / 2, h / 2);
    painter.setPen(ink);
    TextCache::shared().draw(painter, r, Qt::AlignCenter, font, text, Qt::ElideNone);
    return w;
}


qreal lifecycleBadgeWidth(bool isNew, const std::optional<RestartLoop>& restart)
{
    const auto text = lifecycleBadgeText(isNew, restart);
    return text ? capsuleWidth(*text, captionFont()) : 0;
}

qreal paintLifecycleBadge(QPainter& painter, qreal x, qreal centerY, bool isNew, const std::optional<RestartLoop>& restart,
                          const ProcessListTheme& theme, std::span<const QColor> under)
{
    const auto text = lifecycleBadgeText(isNew, restart);
    if (!text) return 0;
    const bool restarting = restart && restart->badge();
    const QColor color = restarting ? theme.levelColor(StatusLevel::elevated) : theme.accent;
    const qreal wash = theme.dark ? 0.22 : 0.16;
    const QColor list[] = {theme.background};
    const QColor ink = HalvoraContrast::readableOnWash(color, wash, under.empty() ? list : under, wordContrast);
    return paintCapsule(painter, x, centerY, *text, ink, alpha(color, wash), captionFont());
}

namespace {

// The outline of a polyline of `count` points drawn `width` wide, to be
// filled with the winding rule: each side offset by half the width, mitred
// where it turns gently and bevelled where it turns sharply, so a spike
// keeps its width; the sides' overlaps inside a sharp turn fill as one.
std::vector<QPointF> lineOutline(const QPointF* points, size_t count, qreal width)
{
    const qreal half = width / 2;
    std::vector<QPointF> normals(count - 1);
    for (size_t i = 0; i + 1 < count; ++i) {
        const QPointF d = points[i + 1] - points[i];
        const qreal length = std::hypot(d.x(), d.y());
        normals[i] = length > 0 ? QPointF(-d.y() / length, d.x() / length) : QPointF(0, 1);
    }
    std::vector<QPointF> left, right;
    left.reserve(2 * count);
    right.reserve(2 * count);
    for (size_t i = 0; i < count; ++i) {
        if (i == 0 || i + 1 == count) {
            const QPointF offset = normals[i == 0 ? 0 : count - 2] * half;
            left.push_back(points[i] + offset);
            right.push_back(points[i] - offset);
            continue;
        }
        const QPointF a = normals[i - 1], b = normals[i];
        const QPointF sum = a + b;
        const qreal length = std::hypot(sum.x(), sum.y());
        // The cosine of half the turn.
        const qreal cosine = length > 1e-9 ? (sum.x() * b.x() + sum.y() * b.y()) / length : 0;
        if (cosine >= 0.7) {
            const QPointF offset = sum / length * (half / cosine);
            left.push_back(points[i] + offset);
            right.push_back(points[i] - offset);
        } else {
            left.push_back(points[i] + a * half);
            left.push_back(points[i] + b * half);
            right.push_back(points[i] - a * half);
            right.push_back(points[i] - b * half);
        }
    }
    left.insert(left.end(), right.rbegin(), right.rend());
    return left;
}

// A trend's heights are snapped to this many steps a point.
qreal trendSteps(qreal pixelRatio) { return 8 * std::max<qreal>(pixelRatio, 1); }

}  // namespace

std::vector<QPointF> trendLine(const QSizeF& box, const std::vector<double>& values, qreal pixelRatio)
{
    std::vector<QPointF> line;
    if (values.size() < 2 || box.width() <= 0 || box.height() <= 0) return line;
    double largest = 0;
    for (double v : values) {
        if (std::isfinite(v)) largest = std::max(largest, v);
    }
    const double top = ChartGeometry::niceCeiling(largest, 25);
    const auto points = ChartGeometry::points(values, 60, box.width(), box.height(), top, 1);
    if (points.size() < 2) return line;
    const qreal steps = trendSteps(pixelRatio);
    line.reserve(points.size());
    for (const ChartPoint& p : points) line.emplace_back(p.x, std::round(p.y * steps) / steps);
    return line;
}

void paintTrend(QPainter& painter, const QRectF& rect, const std::vector<QPointF>& line, const QColor& color)
{
    if (line.size() < 2 || rect.width() <= 0 || rect.height() <= 0) return;
    QLinearGradient fill(rect.topLeft(), rect.bottomLeft());
    fill.setColorAt(0, alpha(color, 0.35));
    fill.setColorAt(1, alpha(color, 0.04));
    const QPointF origin = rect.topLeft();
    // A level trend (most rows: an idle process) is a line over a band;
    // drawn as such it skips building and filling two paths.
    if (std::all_of(line.begin(), line.end(), [&](const QPointF& p) { return p.y() == line.front().y(); })) {
        const QPointF from = origin + line.front();
        const QPointF to(origin.x() + line.back().x(), from.y());
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        if (from.y() < rect.bottom()) painter.drawRect(QRectF(from, QPointF(to.x(), rect.bottom())));
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(color, 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawLine(from, to);
        return;
    }
    std::vector<QPointF> outline;
    outline.reserve(line.size() + 2);
    for (const QPointF& p : line) outline.push_back(origin + p);
    outline.emplace_back(outline.back().x(), rect.bottom());
    outline.emplace_back(outline.front().x(), rect.bottom());
    // The band's top edge lies under the line, which smooths it: filled
    // without antialiasing it costs a third.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawPolygon(outline.data(), static_cast<int>(outline.size()));
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (painter.device()->devicePixelRatioF() <= 1) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(color, 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPolyline(outline.data(), static_cast<int>(line.size()));
        return;
    }
    // A pen wider than a device pixel has its line built by the stroker, at
    // several times the cost of filling the line's outline.
    const std::vector<QPointF> band = lineOutline(outline.data(), line.size(), 1);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPolygon(band.data(), static_cast<int>(band.size()), Qt::WindingFill);
}

void paintChevron(QPainter& painter, const QRectF& box, qreal rotationDegrees, const QColor& color, qreal size)
{
    painter.save();
    painter.translate(box.center());
    painter.rotate(rotationDegrees);
    const qreal h = size * 0.42;
    const qreal w = size * 0.24;
    QPainterPath p;
    p.moveTo(-w, -h);
    p.lineTo(w, 0);
    p.lineTo(-w, h);
    painter.setPen(QPen(color, size * 0.17, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(p);
    painter.restore();
}

void paintPause(QPainter& painter, const QRectF& box, const QColor& color)
{
    const qreal h = box.height() * 0.7;
    const qreal w = h * 0.28;
    const qreal top = box.center().y() - h / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawRoundedRect(QRectF(box.center().x() - w * 1.4, top, w, h), 0.8, 0.8);
    painter.drawRoundedRect(QRectF(box.center().x() + w * 0.4, top, w, h), 0.8, 0.8);
}

void paintLock(QPainter& painter, const QRectF& box, const QColor& color)
{
    const qreal s = std::min(box.width(), box.height());
    const QRectF body(box.center().x() - s * 0.38, box.center().y() - s * 0.05, s * 0.76, s * 0.5);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(color, s * 0.12));
    const QRectF shackle(box.center().x() - s * 0.24, box.center().y() - s * 0.45, s * 0.48, s * 0.7);
    painter.drawArc(shackle, 0, 180 * 16);
    painter.drawLine(QPointF(shackle.left(), shackle.center().y()), QPointF(shackle.left(), body.top()));
    painter.drawLine(QPointF(shackle.right(), shackle.center().y()), QPointF(shackle.right(), body.top()));
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawRoundedRect(body, s * 0.08, s * 0.08);
}

void paintCrossCircle(QPainter& painter, const QRectF& box, const QColor& color, bool filled)
{
    const qreal s = std::min(box.width(), box.height()) * 0.86;
    const QRectF circle(box.center().x() - s / 2, box.center().y() - s / 2, s, s);
    const qreal arm = s * 0.2;
    const QPointF c = box.center();
    if (filled) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(circle);
        painter.setPen(QPen(QColor(255, 255, 255, 230), s * 0.1, Qt::SolidLine, Qt::RoundCap));
    } else {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(color, s * 0.09));
        painter.drawEllipse(circle);
        painter.setPen(QPen(color, s * 0.09, Qt::SolidLine, Qt::RoundCap));
    }
    painter.drawLine(c + QPointF(-arm, -arm), c + QPointF(arm, arm));
    painter.drawLine(c + QPointF(-arm, arm), c + QPointF(arm, -arm));
}

void paintSliders(QPainter& painter, const QRectF& box, const QColor& color)
{
    const qreal s = std::min(box.width(), box.height());
    const QPointF c = box.center();
    painter.setPen(QPen(color, std::max<qreal>(1.2, s * 0.11), Qt::SolidLine, Qt::RoundCap));
    const qreal half = s * 0.42;
    const qreal ys[3] = {-s * 0.3, 0, s * 0.3};
    const qreal knobs[3] = {s * 0.15, -s * 0.2, s * 0.05};
    for (int i = 0; i < 3; ++i) {
        painter.drawLine(QPointF(c.x() - half, c.y() + ys[i]), QPointF(c.x() + half, c.y() + ys[i]));
    }
    painter.setBrush(color);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 3; ++i) painter.drawEllipse(QPointF(c.x() + knobs[i], c.y() + ys[i]), s * 0.12, s * 0.12);
}

void paintGenericExecutable(QPainter& painter, const QRectF& box, const QColor& color)
{
    IconProvider::paintStandIn(painter, box, color);
}

void paintGenericExecutableCopy(QPainter& painter, const QRectF& box, const QColor& color)
{
    // The device transform holds the target's pixel ratio (the painter's own
    // device may be a widget redirected into an image of another ratio).
    const QTransform toDevice = painter.deviceTransform();
    const qreal dpr = toDevice.m11();
    if (toDevice.type() > QTransform::TxScale || dpr != toDevice.m22() || dpr <= 0 || dpr > 63 || box.isEmpty() ||
        box.width() > 64 || box.height() > 64) {
        paintGenericExecutable(painter, box, color);
        return;
    }
    const QPointF device = toDevice.map(box.topLeft());
    const QPointF whole(std::floor(device.x()), std::floor(device.y()));
    const int qx = static_cast<int>(std::lround((device.x() - whole.x()) * 4)) % 4;
    const int qy = static_cast<int>(std::lround((device.y() - whole.y()) * 4)) % 4;
    // Each part has bits of its own (sizes up to 64 and ratios up to 63 in
    // quarters), so two different drawings never share a key.
    const auto key = (static_cast<uint64_t>(color.rgba()) << 32) |
                     (static_cast<uint64_t>(std::lround(box.width() * 4)) << 21) |
                     (static_cast<uint64_t>(std::lround(box.height() * 4)) << 12) |
                     (static_cast<uint64_t>(std::lround(dpr * 4)) << 4) | static_cast<uint64_t>(qx << 2 | qy);
    static std::unordered_map<uint64_t, QPixmap> drawn;
    auto found = drawn.find(key);
    if (found == drawn.end()) {
        // Themes and scales come and go rarely; a handful of entries.
        if (drawn.size() >= 32) drawn.clear();
        QPixmap pixmap(static_cast<int>(std::ceil(box.width() * dpr)) + 1,
                       static_cast<int>(std::ceil(box.height() * dpr)) + 1);
        pixmap.setDevicePixelRatio(dpr);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing, true);
        paintGenericExecutable(p, QRectF(QPointF(qx / 4.0, qy / 4.0) / dpr, box.size()), color);
        p.end();
        found = drawn.emplace(key, pixmap).first;
    }
    painter.drawPixmap(toDevice.inverted().map(whole), found->second);
}

void paintFunnel(QPainter& painter, const QRectF& box, const QColor& color)
{
    const qreal s = std::min(box.width(), box.height());
    const QPointF c = box.center();
    painter.setPen(QPen(color, std::max<qreal>(1.2, s * 0.13), Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(c.x() - s * 0.45, c.y() - s * 0.28), QPointF(c.x() + s * 0.45, c.y() - s * 0.28));
    painter.drawLine(QPointF(c.x() - s * 0.28, c.y()), QPointF(c.x() + s * 0.28, c.y()));
    painter.drawLine(QPointF(c.x() - s * 0.1, c.y() + s * 0.28), QPointF(c.x() + s * 0.1, c.y() + s * 0.28));
}

QRectF disclosureRect(const QRectF& rect, int depth)
{
    const qreal x = rect.left() + M::outerInset + M::innerInset + depth * M::indent + M::spacing;
    return {x - 3, rect.top(), M::disclosure + 6, rect.height()};
}

namespace {

// Where the cells begin: they are lined up from the line's trailing inset.
qreal cellsLeftOf(const QRectF& rect, const ProcessCellContext& context)
{
    return rect.right() - M::outerInset - M::innerInset - context.totalWidth();
}

NameLayout nameLayout(const QRectF& rect, const ProcessRowInputs& row, const ProcessCellContext& context,
                      const ProcessListTheme& theme)
{
    NameLayout l;
    const qreal cy = rect.center().y();
    const qreal left = rect.left() + M::outerInset + M::innerInset;
    const qreal cellsLeft = cellsLeftOf(rect, context);
    qreal x = left + row.depth * M::indent + M::spacing;
    l.disclosure = QRectF(x, cy - M::disclosure / 2, M::disclosure, M::disclosure);
    x += M::disclosure + M::spacing;
    const qreal side = M::iconSide(theme.compact);
    l.icon = QRectF(x, cy - side / 2, side, side);
    x += side + M::spacing;
    l.name = QRectF(x, rect.top(), std::max<qreal>(0, cellsLeft - x - 4), rect.height());
    return l;
}

qreal badgesWidth(const ProcessRowInputs& row, const ProcessListTheme& theme)
{
    qreal w = 0;
    const ProcessNode& node = *row.node;
    if (node.group) {
        w += capsuleWidth(QString::number(node.group->memberCount),
                          theme.numberFont(HalvoraType::Style::footnote, HalvoraFontWeight::semibold)) +
             M::spacing;
    }
    if (const qreal b = lifecycleBadgeWidth(row.isNew, row.restartLoop); b > 0) w += b + M::spacing;
    if (row.suspended) w += capsuleWidth(QStringLiteral("Suspended"), captionFont()) + 12 + M::spacing;
    if (node.row.sample.accessDenied) w += 12 + M::spacing;
    return w;
}

}  // namespace

namespace {

// FNV-1a over the things a line shows.
class Signature {
public:
    template <class T>
    void add(const T& value)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        bytes(&value, sizeof value);
    }
    void add(const QString& text)
    {
        add(text.size());
        bytes(text.constData(), static_cast<size_t>(text.size()) * sizeof(QChar));
    }
    void add(const QColor& color) { add(color.rgba64()); }
    // Positions to a sixty-fourth of a point: finer than any device pixel.
    void add(qreal coordinate) { add(static_cast<int64_t>(std::llround(coordinate * 64))); }
    uint64_t value() const { return hash_; }

private:
    void bytes(const void* data, size_t size)
    {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i) hash_ = (hash_ ^ p[i]) * 1099511628211ull;
    }
    uint64_t hash_ = 14695981039346656037ull;
};

}  // namespace

namespace {

// Where a cell's drawing may reach: its box, and for the trend the half of
// its line's width that the rounded end pokes out on the trailing side.
QRectF cellInk(ProcessColumnID column, const QRectF& box)
{
    return column == ProcessColumnID::trend ? box.adjusted(0, 0, 2, 0) : box;
}

}  // namespace

void fillRoundedBand(QPainter& painter, const QRectF& band, qreal radius, const QColor& color, const QRegion* area)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    const qreal ratio = painter.device()->devicePixelRatioF();
    const auto onPixel = [&](qreal at) { return std::fabs(at * ratio - std::round(at * ratio)) < 1e-6; };
    // The straight middle, from device pixel to device pixel.
    const qreal left = std::ceil((band.left() + radius) * ratio) / ratio;
    const qreal right = std::floor((band.right() - radius) * ratio) / ratio;
    if (right <= left || ratio != std::round(ratio) || !onPixel(band.top()) || !onPixel(band.bottom())) {
        painter.drawRoundedRect(band, radius, radius);
        return;
    }
    // Drawn the same way whatever is painted of it, so a part painted again
    // matches the rest.
    const QRegion within = area ? *area & band.toAlignedRect() : QRegion(band.toAlignedRect());
    bool leftEnd = false, rightEnd = false;
    for (const QRect& r : within) {
        const QRectF part = QRectF(r) & band;
        const QRectF middle(QPointF(std::max(part.left(), left), part.top()),
                            QPointF(std::min(part.right(), right), part.bottom()));
        if (middle.width() > 0) painter.fillRect(middle, color);
        leftEnd = leftEnd || part.left() < left;
        rightEnd = rightEnd || part.right() > right;
    }
    // The ends reach to the pixels the band's edges cross.
    const QRectF pixels = band.toAlignedRect();
    for (const auto& [needed, end] : {std::pair{leftEnd, QRectF(pixels.topLeft(), QPointF(left, pixels.bottom()))},
                                      std::pair{rightEnd, QRectF(QPointF(right, pixels.top()), pixels.bottomRight())}}) {
        if (!needed) continue;
        painter.save();
        painter.setClipRect(end, Qt::IntersectClip);
        painter.drawRoundedRect(band, radius, radius);
        painter.restore();
    }
}

namespace {

// The trend's chart in its cell: inset on the leading side, centred.
QRectF trendBox(const QRectF& cell, const ProcessListTheme& theme)
{
    const qreal h = theme.compact ? 12 : 19;
    return {cell.left() + 8, cell.center().y() - h / 2, std::max<qreal>(0, cell.width() - 8), h};
}

// Where the name, its icon and its badges end: at the cells, or past them
// for badges too wide for the name's room.
qreal nameEnd(qreal cellsLeft, const NameLayout& layout, qreal badges)
{
    return std::max(cellsLeft, layout.name.left() + badges + M::spacing);
}

}  // namespace

LineReadings lineReadings(const ProcessRowInputs& row, const ProcessCellContext& context)
{
    const ProcessNode& node = *row.node;
    const ProcessRow& data = node.row;
    const ProcessSample& sample = data.sample;
    LineReadings r;
    r.pid = sample.pid;
    r.startTime = sample.startTime;
    r.name = sample.name;
    r.path = sample.path;
    r.userName = sample.userName;
    r.accessDenied = sample.accessDenied;
    r.ownOrApp = row.isMine || node.isAppGroup();
    r.depth = row.depth;
    r.hasChildren = node.children && !node.children->empty();
    r.isExpanded = row.isExpanded;
    r.members = node.group ? node.group->memberCount : -1;
    r.icon = row.icon.isNull() ? qint64(0) : row.icon.cacheKey();
    r.isSelected = row.isSelected;
    r.barFraction = row.barFraction;
    r.suspended = row.suspended;
    r.isNew = row.isNew;
    r.restartLoop = row.restartLoop;
    r.cpuPercent = data.cpuPercent;
    r.memory = data.memoryBytes();
    r.threads = sample.threads;
    r.ioRates = data.ioRates;
    r.energy = data.energyImpact;
    for (ProcessColumnID column : context.columns) {
        switch (column) {
        case ProcessColumnID::trend: r.history = row.history; break;
        case ProcessColumnID::started: r.age = data.age(context.now()); break;
        case ProcessColumnID::kind:
            if (context.kinds) {
                if (auto it = context.kinds->find(sample.pid); it != context.kinds->end()) r.kind = it->second;
            }
            break;
        case ProcessColumnID::networkIn:
        case ProcessColumnID::networkOut:
            if (context.network) r.network = context.network->shownRates(sample.pid);
            break;
        default: break;
        }
    }
    return r;
}

SignatureFrame signatureFrame(const QRectF& rect, const ProcessCellContext& context, const ProcessListTheme& theme)
{
    SignatureFrame frame;
    frame.size = rect.size();
    frame.theme = theme;
    frame.numbers = cellNumberFont(theme);
    frame.pixelRatio = context.pixelRatio;
    frame.columns = context.columns;
    frame.widths.reserve(context.columns.size());
    for (ProcessColumnID column : context.columns) frame.widths.push_back(context.width(column));
    frame.units = context.units;
    frame.style = context.style;
    return frame;
}

bool sameFrame(const SignatureFrame& a, const SignatureFrame& b)
{
    const ProcessListTheme& x = a.theme;
    const ProcessListTheme& y = b.theme;
    const auto levels = [](const ProcessListTheme& t) {
        return std::array{t.levelColor(StatusLevel::normal), t.levelColor(StatusLevel::elevated),
                          t.levelColor(StatusLevel::critical)};
    };
    return a.size == b.size && a.pixelRatio == b.pixelRatio && a.columns == b.columns && a.widths == b.widths &&
           a.units == b.units && a.style == b.style && x.dark == y.dark && x.increasedContrast == y.increasedContrast &&
           x.compact == y.compact && x.background == y.background && x.surface == y.surface &&
           x.elevated == y.elevated && x.text == y.text && x.textSecondary == y.textSecondary &&
           x.textTertiary == y.textTertiary && x.accent == y.accent && x.stroke == y.stroke &&
           levels(x) == levels(y) && a.numbers == b.numbers;
}

bool signsAlike(const LineReadings& a, const LineReadings& b) { return a == b; }

LineSignature signature(const QRectF& rect, const ProcessRowInputs& row, const ProcessCellContext& context,
                        const ProcessListTheme& theme)
{
    // Everything paintRow reads, in its order.
    const ProcessNode& node = *row.node;
    const ProcessRow& data = node.row;
    const StatusLevel level = cpuLevel(data.cpuPercent);
    LineSignature line;
    line.barWidth = barRect(rect.adjusted(M::outerInset, 0, -M::outerInset, 0), row.barFraction).width();
    line.barCritical = level == StatusLevel::critical;
    Signature name;
    name.add(row.depth);
    name.add(node.children && !node.children->empty());
    name.add(row.isExpanded);
    name.add(row.icon.isNull() ? qint64(0) : row.icon.cacheKey());
    name.add(QString::fromStdString(data.sample.name));
    name.add(row.isMine || node.isAppGroup());
    name.add(node.group ? node.group->memberCount : -1);
    name.add(lifecycleBadgeText(row.isNew, row.restartLoop).value_or(QString()));
    name.add(row.suspended);
    name.add(data.sample.accessDenied);
    line.name = name.value();
    line.nameEnd = nameEnd(cellsLeftOf(rect, context), nameLayout(rect, row, context, theme), badgesWidth(row, theme));
    Signature sig;
    sig.add(rect.width());
    sig.add(rect.height());
    sig.add(theme.dark);
    sig.add(theme.compact);
    sig.add(theme.increasedContrast);
    sig.add(theme.accent);
    sig.add(theme.text);
    sig.add(context.pixelRatio);
    sig.add(row.isSelected);
    line.cells.reserve(context.columns.size());
    for (ProcessColumnID column : context.columns) {
        sig.add(column);
        sig.add(context.width(column));
        const ProcessCell c = cell(column, node, level, context, theme);
        Signature part;
        part.add(c.kind);
        part.add(c.color);
        if (c.kind != ProcessCell::Kind::trend) {
            part.add(c.text);
        } else {
            const QRectF chart = trendBox(QRectF(0, rect.top(), context.width(column), rect.height()), theme);
            const std::vector<QPointF> line = trendLine(chart.size(), row.history, context.pixelRatio);
            // The points' places along the cell follow from their count and
            // the cell's width; their heights are whole steps.
            part.add(line.size());
            const qreal steps = trendSteps(context.pixelRatio);
            for (const QPointF& p : line) part.add(static_cast<int32_t>(std::lround(p.y() * steps)));
        }
        line.cells.push_back(part.value());
    }
    line.frame = sig.value();
    return line;
}

QRegion changedArea(const QRectF& rect, const LineSignature& was, const LineSignature& now,
                    const ProcessCellContext& context)
{
    if (was.frame != now.frame || was.cells.size() != now.cells.size() || now.cells.size() != context.columns.size())
        return QRegion(rect.toAlignedRect());
    QRegion area;
    if (was.name != now.name || was.nameEnd != now.nameEnd)
        area += QRectF(rect.left(), rect.top(), std::max(was.nameEnd, now.nameEnd) - rect.left(), rect.height())
                    .toAlignedRect();
    if (was.barCritical != now.barCritical) {
        area += QRectF(rect.left() + M::outerInset, rect.top(), std::max(was.barWidth, now.barWidth), rect.height())
                    .toAlignedRect();
    } else if (was.barWidth != now.barWidth) {
        // The bar grows from the leading edge with ends rounded to at most
        // 4 points: what lies between the narrower bar's rounding and the
        // wider one's end changes.
        const qreal left = rect.left() + M::outerInset;
        const qreal narrow = std::min(was.barWidth, now.barWidth);
        const qreal wide = std::max(was.barWidth, now.barWidth);
        const qreal from = narrow < 8 ? 0 : narrow - 4;
        area += QRectF(left + from, rect.top(), wide - from, rect.height()).toAlignedRect();
    }
    qreal x = cellsLeftOf(rect, context);
    for (size_t i = 0; i < now.cells.size(); ++i) {
        const qreal w = context.width(context.columns[i]);
        if (was.cells[i] != now.cells[i])
            area += cellInk(context.columns[i], QRectF(x, rect.top(), w, rect.height())).toAlignedRect();
        x += w;
    }
    return area;
}

void paintRow(QPainter& painter, const QRectF& rect, const ProcessRowInputs& row, const ProcessCellContext& context,
              const ProcessListTheme& theme, const QRegion* area)
{
    // Drawing is clipped to the painted area anyway; text outside it costs
    // the shaping and blending alone.
    const auto shows = [&](const QRectF& box) { return !area || area->intersects(box.toAlignedRect()); };
    const ProcessNode& node = *row.node;
    const ProcessRow& data = node.row;
    const StatusLevel level = cpuLevel(data.cpuPercent);
    const QRectF highlight = rect.adjusted(M::outerInset, 0, -M::outerInset, 0);
    painter.setRenderHint(QPainter::Antialiasing, true);

    const QColor selection = alpha(theme.accent, theme.dark ? 0.16 : 0.12);
    if (row.isSelected && shows(highlight)) fillRoundedBand(painter, highlight, 5, selection, area);
    const QRectF bar = barRect(highlight, row.barFraction);
    const QColor barColor = alpha(level == StatusLevel::critical ? theme.levelColor(StatusLevel::critical) : theme.accent,
                                  theme.dark ? 0.13 : 0.10);
    if (!bar.isEmpty() && shows(bar)) fillRoundedBand(painter, bar, std::min<qreal>(bar.width() / 2, 4), barColor, area);
    // What the badges beside the name sit on: the row, and the bar where it reaches them.
    const QColor plain = row.isSelected ? HalvoraContrast::over(theme.background, selection) : theme.background;
    const QColor under[] = {plain, bar.isEmpty() ? plain : HalvoraContrast::over(plain, barColor)};

    const NameLayout l = nameLayout(rect, row, context, theme);
    const qreal cy = rect.center().y();
    const qreal cellsLeft = cellsLeftOf(rect, context);
    const qreal badges = badgesWidth(row, theme);
    if (shows(QRectF(rect.left(), rect.top(), nameEnd(cellsLeft, l, badges) - rect.left(), rect.height()))) {
        // Each piece is drawn where the painted area meets its ink (a
        // bar's end moving under the name leaves the rest as it is); what
        // lies beside it keeps its place either way.
        const auto inks = [&](qreal left, qreal width) {
            return shows(QRectF(left - 2, rect.top(), width + 4, rect.height()));
        };
        if (node.children && !node.children->empty() && inks(l.disclosure.left(), l.disclosure.width())) {
            paintChevron(painter, l.disclosure, row.isExpanded ? 90 : 0, theme.textSecondary);
        }
        if (inks(l.icon.left(), l.icon.width())) {
            if (!row.icon.isNull()) {
                row.icon.paint(&painter, l.icon.toAlignedRect());
            } else {
                paintGenericExecutableCopy(painter, l.icon, theme.textTertiary);
            }
        }

        // The name gives way to the badges, which keep their size.
        const QFont font = nameFont(theme, row.isSelected);
        const qreal nameSpace = std::max<qreal>(0, l.name.width() - badges);
        const QString name = QString::fromStdString(data.sample.name);
        const QRectF nameBox(l.name.left(), l.name.top(), nameSpace, l.name.height());
        const qreal shownWidth = TextCache::shared().fit(font, name, nameBox.width(), Qt::ElideMiddle).width;
        if (inks(nameBox.left(), shownWidth)) {
            painter.setPen(row.isMine || node.isAppGroup() ? theme.text : theme.textSecondary);
            TextCache::shared().draw(painter, nameBox, Qt::AlignVCenter | Qt::AlignLeft, font, name, Qt::ElideMiddle);
        }
        qreal x = l.name.left() + std::min(nameSpace, shownWidth) + M::spacing;

        if (node.group) {
            const QFont countFont = theme.numberFont(HalvoraType::Style::footnote, HalvoraFontWeight::semibold);
            const QString count = QString::number(node.group->memberCount);
            const qreal w = capsuleWidth(count, countFont);
            if (inks(x, w)) paintCapsule(painter, x, cy, count, theme.textSecondary, theme.elevated, countFont);
            x += w + M::spacing;
        }
        if (const qreal b = lifecycleBadgeWidth(row.isNew, row.restartLoop); b > 0) {
            if (inks(x, b)) paintLifecycleBadge(painter, x, cy, row.isNew, row.restartLoop, theme, under);
            x += b + M::spacing;
        }
        if (row.suspended) {
            const QColor color = theme.levelColor(StatusLevel::elevated);
            const QFont f = captionFont();
            const QString text = QStringLiteral("Suspended");
            const qreal w = capsuleWidth(text, f) + 12;
            if (inks(x, w)) {
                const qreal h = std::ceil(QFontMetricsF(f).height()) + 2;
                const QRectF r(x, cy - h / 2, w, h);
                const QColor ink = HalvoraContrast::readableOnWash(color, 0.2, under, wordContrast);
                painter.setPen(Qt::NoPen);
                painter.setBrush(alpha(color, 0.2));
                painter.drawRoundedRect(r, h / 2, h / 2);
                paintPause(painter, QRectF(r.left() + 4, r.top(), 10, h), ink);
                painter.setFont(f);
                painter.setPen(ink);
                painter.drawText(r.adjusted(15, 0, -5, 0), Qt::AlignVCenter | Qt::AlignLeft, text);
            }
            x += w + M::spacing;
        }
        if (data.sample.accessDenied) {
            paintLock(painter, QRectF(x, cy - 5, 10, 10), theme.textTertiary);
            x += 12 + M::spacing;
        }
    }

    // The cells, lined up under the header.
    qreal cx = cellsLeft;
    const QFont numbers = cellNumberFont(theme);
    const QFont labels = ProcessListTheme::textFont(HalvoraType::Style::subheadline);
    for (ProcessColumnID column : context.columns) {
        const qreal w = context.width(column);
        const QRectF box(cx, rect.top(), w, rect.height());
        cx += w;
        if (!shows(cellInk(column, box))) continue;
        const ProcessCell c = cell(column, node, level, context, theme);
        if (c.kind == ProcessCell::Kind::trend) {
            const QRectF chart = trendBox(box, theme);
            paintTrend(painter, chart, trendLine(chart.size(), row.history, context.pixelRatio), c.color);
            continue;
        }
        if (c.text.isEmpty()) continue;
        const bool leading = isLeadingAligned(column);
        const QRectF textBox = leading ? box.adjusted(8, 0, 0, 0) : box;
        const QFont& set = c.kind == ProcessCell::Kind::number ? numbers : labels;
        const QFont f = c.text == qs(ZentrolFormat::placeholder) ? HUDTheme::placeholderFont(set) : set;
        const Qt::TextElideMode mode = c.kind == ProcessCell::Kind::path ? Qt::ElideMiddle : Qt::ElideRight;
        painter.setPen(c.color);
        TextCache::shared().draw(painter, textBox, Qt::AlignVCenter | (leading ? Qt::AlignLeft : Qt::AlignRight), f, c.text,
                                 mode);
    }

    if (row.isSelected) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(alpha(theme.accent, 0.7), 1));
        painter.drawRoundedRect(highlight.adjusted(0.5, 0.5, -0.5, -0.5), 4.5, 4.5);
    }
}

QString helpAt(const QRectF& rect, const QPointF& point, const ProcessRowInputs& row, const ProcessCellContext& context,
               const ProcessListTheme& theme)
{
    const ProcessNode& node = *row.node;
    qreal cx = cellsLeftOf(rect, context);
    if (point.x() >= cx) {
        for (ProcessColumnID column : context.columns) {
            const qreal w = context.width(column);
            if (point.x() < cx + w) {
                return cell(column, node, cpuLevel(node.row.cpuPercent), context, theme).help;
            }
            cx += w;
        }
        return {};
    }
    const NameLayout l = nameLayout(rect, row, context, theme);
    if (point.x() < l.name.left()) return {};
    const qreal badges = badgesWidth(row, theme);
    const qreal nameEnd = l.name.left() + std::max<qreal>(0, l.name.width() - badges);
    if (point.x() <= nameEnd || badges == 0) {
        if (node.isAppGroup() && node.row.sample.path) return QString::fromStdString(*node.row.sample.path);
        return QString::fromStdString(node.row.sample.name);
    }
    if (node.row.sample.accessDenied) {
        return QStringLiteral("Other users' and system processes can't be read without elevated privileges");
    }
    if (row.restartLoop && row.restartLoop->badge()) return QString::fromStdString(row.restartLoop->description());
    if (row.isNew) return QStringLiteral("Started less than a minute ago");
    return {};
}

}  // namespace ProcessRowPainter

}  // namespace zentrol
