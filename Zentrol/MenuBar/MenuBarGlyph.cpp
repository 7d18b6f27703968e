#include "Zentrol/MenuBar/MenuBarGlyph.h"
#include "Zentrol/Common/QtText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <numbers>
#include <variant>

#include "core/status/ChartGeometry.h"
#include "core/status/MenuBarGeometry.h"
#include "halvora/HalvoraType.h"

namespace zentrol {

namespace {

// Images are drawn at 96 dpi, where a point of the menu bar is one pixel
// at 1×, and fonts are sized to match.
constexpr int dotsPerMeter = 3780;
constexpr double pointsPerPixel = 0.75;

QImage canvas(QSizeF size, qreal dpr)
{
    QImage image(QSize(std::max(1, static_cast<int>(std::ceil(size.width() * dpr))),
                       std::max(1, static_cast<int>(std::ceil(size.height() * dpr)))),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    return image;
}

const QImage& measureDevice()
{
    static const QImage device = canvas(QSizeF(1, 1), 1);
    return device;
}

QFontMetricsF metrics(const QFont& font) { return QFontMetricsF(font, &measureDevice()); }

QColor menuBarGlyphWithAlpha(QColor c, double alpha)
{
    c.setAlphaF(static_cast<float>(alpha));
    return c;
}

struct Value {
    QString text;
    double reserved = 0;
};
struct Lines {
    QString upper, lower;
    double reserved = 0;
};
struct Ring {
    double fraction = 0;
    QString text;
    double reserved = 0;
};
struct Battery {
    MenuBarBatteryGlyph glyph;
};
struct Cores {
    std::vector<MenuBarCoreBars::Bar> bars;
    double width = 0;
};
struct Label {};
struct Graph {};
using Part = std::variant<Value, Lines, Ring, Battery, Cores, Label, Graph>;


std::vector<std::string_view> ringSamples(MenuBarMetric metric)
{
    if (metric == MenuBarMetric::disk) return {"888G", "8.8T"};
    return {"100%"};
}

void drawText(QPainter& p, const QString& text, const QFont& font, double x, double top, const QColor& color)
{
    p.setFont(font);
    p.setPen(color);
    p.drawText(QPointF(x, top + metrics(font).ascent()), text);
}

double textHeight(const QFont& font) { return metrics(font).ascent() + metrics(font).descent(); }

// One line of the stacked style, its right edge at `right`. The arrows of
// the network lines come from a fallback font whose arrows reach from above
// the capitals to below the baseline, so two stacked lines would join them
// into one double-headed stroke: a leading arrow is drawn smaller, centred
// on the capitals.
void drawStackLine(QPainter& p, const QString& text, const QFont& font, double right, double top, const QColor& color)
{
    const bool arrow = !text.isEmpty() && (text.front() == QChar(0x2193) || text.front() == QChar(0x2191));
    if (!arrow) return drawText(p, text, font, right - MenuBarGlyph::textWidth(text, font), top, color);
    const QString head = text.left(1), rest = text.mid(1);
    QFont small = font;
    small.setPointSizeF(font.pointSizeF() * 0.78);
    const double baseline = top + metrics(font).ascent();
    const QRectF ink = metrics(small).tightBoundingRect(head);
    const double capsMiddle = baseline - metrics(font).capHeight() / 2;
    const double restX = right - MenuBarGlyph::textWidth(rest, font);
    const double headX = restX - metrics(small).horizontalAdvance(head);
    p.setPen(color);
    p.setFont(small);
    p.drawText(QPointF(headX, capsMiddle - ink.center().y()), head);
    p.setFont(font);
    p.drawText(QPointF(restX, baseline), rest);
}

void drawSeries(QPainter& p, const QRectF& g, const std::vector<double>& values, double top, int64_t capacity,
                const QColor& color, bool area)
{
    const auto pts = ChartGeometry::points(values, capacity, g.width(), g.height(), top, 1);
    if (pts.empty()) return;
    QPainterPath line(QPointF(g.x() + pts.front().x, g.y() + pts.front().y));
    for (const auto& c : ChartGeometry::smoothCurve(pts, 0.5))
        line.cubicTo(g.x() + c.control1.x, g.y() + c.control1.y, g.x() + c.control2.x, g.y() + c.control2.y,
                     g.x() + c.to.x, g.y() + c.to.y);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    if (area) {
        QPainterPath fill = line;
        fill.lineTo(g.x() + pts.back().x, g.bottom());
        fill.lineTo(g.x() + pts.front().x, g.bottom());
        fill.closeSubpath();
        fill.setFillRule(Qt::WindingFill);
        p.fillPath(fill, menuBarGlyphWithAlpha(color, 0.35));
    }
    p.strokePath(line, QPen(menuBarGlyphWithAlpha(color, area ? 1.0 : 0.55), 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setPen(QPen(menuBarGlyphWithAlpha(color, 0.35), 0.5));
    p.drawLine(QPointF(g.left(), g.bottom() - 0.25), QPointF(g.right(), g.bottom() - 0.25));
    p.restore();
}

double largest(const std::vector<double>& v)
{
    double m = 0;
    for (double x : v)
        if (std::isfinite(x)) m = std::max(m, x);
    return m;
}

}  // namespace

QImage MenuBarImage::tinted(const QColor& color) const
{
    if (!isTemplate) return image;
    return recoloured(color);
}

QImage MenuBarImage::recoloured(const QColor& color) const
{
    if (image.isNull()) return image;
    QImage out = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&out);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(QRectF(QPointF(0, 0), size), color);
    return out;
}

namespace MenuBarGlyph {

std::optional<QColor> levelColor(StatusLevel level, MenuBarPalette palette)
{
    const auto rgb = menuBarLevelColor(level, palette);
    if (!rgb) return std::nullopt;
    return QColor::fromRgbF(static_cast<float>(rgb->r), static_cast<float>(rgb->g), static_cast<float>(rgb->b));
}

QFont labelFont(double size, bool bold)
{
    QFont font(HalvoraType::uiFamily());
    font.setPointSizeF(size * pointsPerPixel);
    font.setWeight(bold ? QFont::Black : QFont::Bold);
    return font;
}

QFont menuBarNumberFont(NumberFontChoice choice, double size, QFont::Weight weight)
{
    QFont font;
    switch (choice) {
    case NumberFontChoice::system:
    case NumberFontChoice::rounded: font = QFont(HalvoraType::tabularFamily()); break;
    case NumberFontChoice::mono: font = QFont(QStringLiteral("DejaVu Sans Mono")); break;
    case NumberFontChoice::newYork: font = QFont(QStringLiteral("DejaVu Serif")); break;
    }
    font.setPointSizeF(size * pointsPerPixel);
    font.setWeight(weight);
    return font;
}

double textWidth(const QString& text, const QFont& font) { return std::ceil(metrics(font).horizontalAdvance(text)); }

double reservedWidth(const QString& key, const std::vector<std::string_view>& samples, const QFont& font,
                     const MenuBarDrawOptions& options)
{
    static std::map<QString, double> cache;
    const QString full = key + "|" + qtText(options.cacheKey());
    if (const auto it = cache.find(full); it != cache.end()) return it->second;
    double widest = 0;
    for (auto s : samples) widest = std::max(widest, textWidth(QString::fromUtf8(s.data(), qsizetype(s.size())), font));
    cache[full] = widest;
    return widest;
}

double valueWidth(const QString& text, const QFont& font, MenuBarMetric metric, const MenuBarDrawOptions& options)
{
    return std::max(textWidth(text, font),
                    reservedWidth(qtText(std::string(rawValue(metric))) + ".value", MenuBarWidth::templates(metric), font,
                                  options));
}

const CompactMetrics& compactMetrics(const MenuBarDrawOptions& options)
{
    static std::map<std::string, CompactMetrics> cache;
    const std::string key = options.cacheKey();
    if (const auto it = cache.find(key); it != cache.end()) return it->second;
    const MenuBarCompactGeometry g(options.size);
    CompactMetrics m;
    m.labelFont = labelFont(g.labelFontSize, options.bold);
    m.valueFont = menuBarNumberFont(options.font, g.valueFontSize, options.bold ? QFont::Bold : QFont::DemiBold);
    m.labelWidth = std::max(textWidth(QStringLiteral("CPU"), m.labelFont), textWidth(QStringLiteral("MEM"), m.labelFont));
    m.valueWidth = std::max(textWidth(QString::fromUtf8(MenuBarCompact::valueTemplate.data()), m.valueFont),
                            textWidth(QStringLiteral("—"), m.valueFont));
    return cache.emplace(key, m).first->second;
}

MenuBarImage image(MenuBarMetric metric, const MenuBarReading& reading, MenuBarItemStyle requested,
                   MenuBarPalette palette, const MenuBarDrawOptions& options, qreal dpr, int64_t chartCapacity)
{
    const MenuBarItemStyle style = validated(requested, metric);
    const MenuBarGeometry geo(options.size);
    const auto tint = levelColor(reading.level, palette);
    const QColor color = tint.value_or(QColor(Qt::black));

    const QFont label = labelFont(geo.labelFontSize, options.bold);
    const QFont value = menuBarNumberFont(options.font, geo.valueFontSize, options.bold ? QFont::Bold : QFont::DemiBold);
    const QFont stack = menuBarNumberFont(options.font, geo.stackFontSize, options.bold ? QFont::Bold : QFont::DemiBold);
    const QString labelText = QString::fromUtf8(shortLabel(metric).data(), qsizetype(shortLabel(metric).size()));
    const QString metricKey = qtText(std::string(rawValue(metric)));
    const auto& extras = reading.extras;
    const bool hasHistory = !reading.history.empty();

    const auto valuePart = [&] {
        const QString text = qtText(reading.text);
        return Value{text, valueWidth(text, value, metric, options)};
    };
    std::vector<Part> parts;
    switch (style) {
    case MenuBarItemStyle::value: parts = {Label{}, valuePart()}; break;
    case MenuBarItemStyle::graph:
        if (hasHistory) parts = {Graph{}};
        else parts = {Label{}};
        break;
    case MenuBarItemStyle::both:
    case MenuBarItemStyle::framed:
        parts = {Label{}, valuePart()};
        if (hasHistory) parts.emplace_back(Graph{});
        break;
    case MenuBarItemStyle::stacked: {
        Lines l;
        if (extras.lines) {
            l.upper = qtText(extras.lines->first);
            l.lower = qtText(extras.lines->second);
        } else {
            l.upper = qtText(reading.text);
        }
        l.reserved = std::max({textWidth(l.upper, stack), textWidth(l.lower, stack),
                               reservedWidth(metricKey + ".lines", MenuBarStackText::templates(metric), stack,
                                             options)});
        parts = {Label{}, l};
        break;
    }
    case MenuBarItemStyle::ring: {
        Ring r;
        r.fraction = extras.ringFraction.value_or(0);
        r.text = qtText(extras.ringText.value_or(reading.text));
        r.reserved = std::max(textWidth(r.text, value), reservedWidth(metricKey + ".ring", ringSamples(metric), value,
                                                                       options));
        parts = {Label{}, r};
        break;
    }
    case MenuBarItemStyle::battery: parts = {Battery{extras.battery.value_or(MenuBarBatteryGlyph())}}; break;
    case MenuBarItemStyle::perCore:
        if (!extras.cores.empty()) {
            const auto n = static_cast<double>(std::min<size_t>(extras.cores.size(), 16));
            parts = {Label{}, Cores{extras.cores, n * geo.barWidth + (n - 1) * 1}};
        } else {
            parts = {Label{}, valuePart()};
        }
        break;
    }

    const double graphWidth = MenuBarSparkline::width(options.size);
    const auto partWidth = [&](const Part& part) -> double {
        return std::visit(
            [&](const auto& p) -> double {
                using T = std::decay_t<decltype(p)>;
                if constexpr (std::is_same_v<T, Label>) return textWidth(labelText, label);
                else if constexpr (std::is_same_v<T, Value> || std::is_same_v<T, Lines>) return p.reserved;
                else if constexpr (std::is_same_v<T, Ring>) return p.reserved + geo.ringDiameter + geo.gap;
                else if constexpr (std::is_same_v<T, Battery>) return geo.batteryWithBoltWidth();
                else if constexpr (std::is_same_v<T, Cores>) return p.width;
                else return graphWidth;
            },
            part);
    };
    double content = 0;
    for (const auto& part : parts) content += partWidth(part);
    content += geo.gap * static_cast<double>(parts.size() - 1);
    const double margin = style == MenuBarItemStyle::framed ? 4 : 0;
    const double h = geo.height;
    MenuBarImage result;
    result.size = QSizeF(std::max(8.0, content + 2 * margin), h);
    result.isTemplate = !tint.has_value();
    result.levelColor = tint;
    result.image = canvas(result.size, dpr);

    QPainter p(&result.image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    if (style == MenuBarItemStyle::framed) {
        p.setPen(QPen(menuBarGlyphWithAlpha(color, 0.8), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(0.5, 1, content + 2 * margin - 1, h - 2), 4, 4);
    }
    double x = margin;
    bool first = true;
    for (const auto& part : parts) {
        if (!first) x += geo.gap;
        first = false;
        std::visit(
            [&](const auto& part) {
                using T = std::decay_t<decltype(part)>;
                if constexpr (std::is_same_v<T, Label>) {
                    drawText(p, labelText, label, x, (h - textHeight(label)) / 2, color);
                } else if constexpr (std::is_same_v<T, Value>) {
                    drawText(p, part.text, value, x + part.reserved - textWidth(part.text, value),
                             (h - textHeight(value)) / 2, color);
                } else if constexpr (std::is_same_v<T, Lines>) {
                    const double half = h / 2;
                    const double th = textHeight(stack);
                    drawStackLine(p, part.upper, stack, x + part.reserved, (half - th) / 2 + 0.5, color);
                    drawStackLine(p, part.lower, stack, x + part.reserved, half + (half - th) / 2 - 0.5, color);
                } else if constexpr (std::is_same_v<T, Ring>) {
                    const double d = geo.ringDiameter;
                    const QRectF r(x, (h - d) / 2, d, d);
                    p.save();
                    p.setBrush(Qt::NoBrush);
                    p.setPen(QPen(menuBarGlyphWithAlpha(color, 0.3), geo.barWidth));
                    p.drawEllipse(r.adjusted(geo.barWidth / 2, geo.barWidth / 2, -geo.barWidth / 2,
                                             -geo.barWidth / 2));
                    const double f0 = part.fraction;
                    if (std::isfinite(f0) && f0 >= 0 && (f0 >= 1 || f0 > 0.005)) {
                        const double f = std::min(f0, 1.0);
                        int n = static_cast<int>(f * 48);
                        if (n < 3) n = 2;
                        const double radius = d / 2 - geo.barWidth / 2;
                        const QPointF c = r.center();
                        QPainterPath arc;
                        for (int i = 0; i <= n; ++i) {
                            const double a = -std::numbers::pi / 2 + 2 * std::numbers::pi * f * i / n;
                            const QPointF pt(c.x() + radius * std::cos(a), c.y() + radius * std::sin(a));
                            if (i == 0) arc.moveTo(pt);
                            else arc.lineTo(pt);
                        }
                        p.strokePath(arc, QPen(color, geo.barWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                    }
                    p.restore();
                    drawText(p, part.text, value, x + d + geo.gap + part.reserved - textWidth(part.text, value),
                             (h - textHeight(value)) / 2, color);
                } else if constexpr (std::is_same_v<T, Battery>) {
                    const double bw = geo.batteryWidth, bh = geo.batteryHeight, y0 = (h - bh) / 2;
                    const QRectF body(x + 0.5, y0 + 0.5, bw - 1, bh - 1);
                    p.setPen(QPen(menuBarGlyphWithAlpha(color, 0.85), 1));
                    p.setBrush(Qt::NoBrush);
                    p.drawRoundedRect(body, 3, 3);
                    p.setPen(Qt::NoPen);
                    p.setBrush(menuBarGlyphWithAlpha(color, 0.85));
                    p.drawRoundedRect(QRectF(body.right() + 1, h / 2 - 0.18 * bh, 1.5, 0.36 * bh), 0.75, 0.75);
                    const QRectF inner = body.adjusted(1.5, 1.5, -1.5, -1.5);
                    const double fill = std::clamp(part.glyph.fill, 0.0, 1.0);
                    if (fill > 0) {
                        p.setBrush(menuBarGlyphWithAlpha(color, 0.35));
                        p.drawRoundedRect(QRectF(inner.x(), inner.y(), inner.width() * fill, inner.height()), 1.5,
                                          1.5);
                    }
                    QFont digits = menuBarNumberFont(NumberFontChoice::system, bh - 3, options.bold ? QFont::Black
                                                                                            : QFont::Bold);
                    const QString t = qtText(part.glyph.text);
                    const double tw = metrics(digits).horizontalAdvance(t);
                    drawText(p, t, digits, body.center().x() - tw / 2, body.center().y() - textHeight(digits) / 2,
                             color);
                    if (part.glyph.isCharging) {
                        const double bx = x + bw + 2 + geo.gap, w = geo.boltWidth;
                        QPainterPath bolt(QPointF(bx + 0.62 * w, y0));
                        bolt.lineTo(bx + 0.05 * w, y0 + 0.58 * bh);
                        bolt.lineTo(bx + 0.45 * w, y0 + 0.58 * bh);
                        bolt.lineTo(bx + 0.35 * w, y0 + bh);
                        bolt.lineTo(bx + 0.95 * w, y0 + 0.4 * bh);
                        bolt.lineTo(bx + 0.55 * w, y0 + 0.4 * bh);
                        bolt.closeSubpath();
                        p.fillPath(bolt, color);
                    }
                } else if constexpr (std::is_same_v<T, Cores>) {
                    p.save();
                    p.setPen(Qt::NoPen);
                    const size_t n = std::min<size_t>(static_cast<size_t>(geo.maxBars), part.bars.size());
                    for (size_t i = 0; i < n; ++i) {
                        const double bx = x + static_cast<double>(i) * (geo.barWidth + geo.barGap);
                        p.fillRect(QRectF(bx, 2, geo.barWidth, h - 4), menuBarGlyphWithAlpha(color, 0.18));
                        const double bh = std::max(std::clamp(part.bars[i].usage, 0.0, 1.0) * (h - 4), 1.0);
                        p.fillRect(QRectF(bx, h - 2 - bh, geo.barWidth, bh),
                                   menuBarGlyphWithAlpha(color, part.bars[i].isEfficiency ? 0.6 : 1.0));
                    }
                    p.restore();
                } else {
                    const QRectF g(x, 2, graphWidth, h - 4);
                    const double floor = std::max(reading.floor, 1e-9);
                    const double top = reading.maxValue ? *reading.maxValue
                                                        : ChartGeometry::niceCeiling(largest(reading.history), floor);
                    drawSeries(p, g, reading.history, top, chartCapacity, color, true);
                    if (reading.secondary) {
                        const double top2 =
                            reading.maxValue
                                ? *reading.maxValue
                                : ChartGeometry::niceCeiling(
                                      std::max(largest(reading.history), largest(*reading.secondary)), floor);
                        drawSeries(p, g, *reading.secondary, top2, chartCapacity, color, false);
                    }
                }
            },
            part);
        x += partWidth(part);
    }
    return result;
}

namespace {

MenuBarImage drawCompactImage(std::optional<int> cpu, std::optional<int> memory, ThermalLevel thermal,
                              const MenuBarDrawOptions& options, bool increaseContrast, qreal dpr)
{
    const MenuBarCompactGeometry g(options.size);
    const CompactMetrics& m = compactMetrics(options);
    MenuBarImage result;
    result.size = QSizeF(g.width(m.labelWidth, m.valueWidth), g.height);
    result.isTemplate = true;
    result.image = canvas(result.size, dpr);
    QPainter p(&result.image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);

    const MenuBarImage icon = iconImage(thermal, dpr);
    p.drawImage(QRectF(0, g.tesselY(), 16, 16), icon.image, QRectF(1 * dpr, 1 * dpr, 16 * dpr, 16 * dpr));

    const double valueX = g.valueX(m.labelWidth);
    const QColor labelColor = menuBarGlyphWithAlpha(Qt::black, increaseContrast ? 1.0 : 0.65);
    const std::array<std::pair<const char*, std::optional<int>>, 2> rows{{{"CPU", cpu}, {"MEM", memory}}};
    for (size_t i = 0; i < rows.size(); ++i) {
        const double baseline = i == 0 ? g.topBaseline : g.bottomBaseline;
        p.setFont(m.labelFont);
        p.setPen(labelColor);
        p.drawText(QPointF(g.textX(), baseline), QString::fromLatin1(rows[i].first));
        const QString v = rows[i].second ? QString::number(*rows[i].second) + "%" : QStringLiteral("—");
        p.setFont(m.valueFont);
        p.setPen(Qt::black);
        p.drawText(QPointF(valueX + m.valueWidth - textWidth(v, m.valueFont), baseline), v);
    }
    return result;
}

}  // namespace

MenuBarImage compactImage(std::optional<int> cpu, std::optional<int> memory, ThermalLevel thermal,
                          const MenuBarDrawOptions& options, bool increaseContrast, qreal dpr)
{
    // The tray asks again whenever a figure moves, and figures come back
    // often: the last few drawings are kept, the latest used first.
    struct Drawn {
        std::optional<int> cpu, memory;
        ThermalLevel thermal;
        MenuBarDrawOptions options;
        bool increaseContrast;
        qreal dpr;
        MenuBarImage image;
    };
    static std::deque<Drawn> recent;
    constexpr size_t kept = 32;
    const auto found = std::find_if(recent.begin(), recent.end(), [&](const Drawn& d) {
        return d.cpu == cpu && d.memory == memory && d.thermal == thermal && d.options == options &&
               d.increaseContrast == increaseContrast && d.dpr == dpr;
    });
    if (found != recent.end()) {
        Drawn hit = std::move(*found);
        recent.erase(found);
        recent.push_front(std::move(hit));
        return recent.front().image;
    }
    recent.push_front({cpu, memory, thermal, options, increaseContrast, dpr,
                       drawCompactImage(cpu, memory, thermal, options, increaseContrast, dpr)});
    if (recent.size() > kept) recent.pop_back();
    return recent.front().image;
}

MenuBarImage iconImage(ThermalLevel thermal, qreal dpr)
{
    static std::map<std::pair<int, qreal>, MenuBarImage> cache;
    const auto key = std::make_pair(static_cast<int>(thermal), dpr);
    if (const auto it = cache.find(key); it != cache.end()) return it->second;
    return cache.emplace(key, Tessel::templateImage(thermal, dpr)).first->second;
}

}  // namespace MenuBarGlyph

double Tessel::lidFraction(ThermalLevel level)
{
    switch (level) {
    case ThermalLevel::nominal: return 0;
    case ThermalLevel::fair: return 0.32;
    case ThermalLevel::serious: return 0.55;
    case ThermalLevel::critical: return 0.74;
    }
    return 0;
}

void Tessel::draw(QPainter& p, double lid, const QColor& color)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    // Each quadratic piece as the cubic with its controls two thirds towards the quadratic control.
    QPainterPath body(QPointF(3.24, 2.28));
    const auto quad = [&](QPointF control, QPointF to) {
        const QPointF from = body.currentPosition();
        body.cubicTo(from + (control - from) * (2.0 / 3), to + (control - to) * (2.0 / 3), to);
    };
    body.lineTo(6.44, 5.16);
    quad({9, 4.2}, {11.56, 5.16});
    body.lineTo(14.76, 2.28);
    quad({17, 5.8}, {15.72, 10.92});
    quad({14.76, 15.72}, {9, 16.68});
    quad({3.24, 15.72}, {2.28, 10.92});
    quad({1, 5.8}, {3.24, 2.28});
    body.closeSubpath();
    p.strokePath(body, QPen(color, 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));

    for (const QRectF eye : {QRectF(3.56, 6.6, 5.44, 5.44), QRectF(9.0, 6.6, 5.44, 5.44)}) {
        QPainterPath oval;
        oval.addEllipse(eye);
        p.strokePath(oval, QPen(color, 1.1));
        QPainterPath pupil;
        pupil.addEllipse(eye.adjusted(1.496, 1.496, -1.496, -1.496));
        p.fillPath(pupil, color);
        if (lid > 0) {
            p.save();
            p.setClipPath(oval, Qt::IntersectClip);
            p.fillRect(QRectF(eye.x(), eye.y(), eye.width(), eye.height() * lid), color);
            p.restore();
        }
    }
    QPainterPath beak(QPointF(8.2, 12.2));
    beak.lineTo(9.8, 12.2);
    beak.lineTo(9.0, 14.12);
    beak.closeSubpath();
    p.fillPath(beak, color);
    p.restore();
}

MenuBarImage Tessel::templateImage(ThermalLevel level, qreal dpr)
{
    MenuBarImage result;
    result.size = QSizeF(20, 18);
    result.isTemplate = true;
    result.image = canvas(result.size, dpr);
    result.image.setText(QStringLiteral("Description"), QStringLiteral("Zentrol"));
    QPainter p(&result.image);
    draw(p, lidFraction(level), Qt::black);
    return result;
}

}  // namespace zentrol
