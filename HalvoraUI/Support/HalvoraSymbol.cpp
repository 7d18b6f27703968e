#include "halvora/HalvoraSymbol.h"

#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>
#include <memory>

namespace zentrol {

namespace {

// Outlines on a 24 × 24 grid; "C" stands for the colour and "W" for the
// stroke width, filled in when drawn. Strokes that meet are one path: each
// element is composited on its own, so two elements overlapping in a
// see-through colour would darken their joint.
const QHash<QString, QString>& outlines()
{
    static const QHash<QString, QString> table = {
        {"plus", R"(<path d="M12 5v14M5 12h14" fill="none" stroke="C" stroke-width="W" stroke-linecap="round"/>)"},
        // Bluetooth device kinds.
        {"keyboard",
         R"(<path d="M4.5 6.5h15a2 2 0 0 1 2 2v7a2 2 0 0 1-2 2h-15a2 2 0 0 1-2-2v-7a2 2 0 0 1 2-2z)"
         R"(M6.5 10h1M9.5 10h1M13.5 10h1M16.5 10h1M8.5 14h7" fill="none" stroke="C" stroke-width="W" stroke-linecap="round"/>)"},
        {"magicmouse",
         R"(<path d="M12 3.5a5 5 0 0 1 5 5v7a5 5 0 0 1-10 0v-7a5 5 0 0 1 5-5zM12 4v4" fill="none" stroke="C")"
         R"( stroke-width="W" stroke-linecap="round"/>)"},
        {"rectangle.and.hand.point.up.left",
         R"(<path d="M5 5h14a2 2 0 0 1 2 2v10a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2V7a2 2 0 0 1 2-2z)"
         R"(M11 16v-5.5a1.25 1.25 0 0 1 2.5 0V14" fill="none" stroke="C" stroke-width="W" stroke-linecap="round"/>)"},
        {"airpodspro",
         R"(<path d="M8 4.5a3.5 3.5 0 1 1 0 7a3.5 3.5 0 1 1 0-7zM8 11.5v8M16 4.5a3.5 3.5 0 1 1 0 7a3.5 3.5 0 1 1 0-7z)"
         R"(M16 11.5v8" fill="none" stroke="C" stroke-width="W" stroke-linecap="round"/>)"},
        {"dot.radiowaves.left.and.right",
         R"(<circle cx="12" cy="12" r="1.6" fill="C"/><path d="M8.5 8.5a5 5 0 0 0 0 7M15.5 8.5a5 5 0 0 1 0 7)"
         R"(M5.5 5.5a9.2 9.2 0 0 0 0 13M18.5 5.5a9.2 9.2 0 0 1 0 13" fill="none" stroke="C" stroke-width="W")"
         R"( stroke-linecap="round"/>)"},
        {"moon.zzz",
         R"(<path d="M14.5 4.5a7.5 7.5 0 1 0 5 12.5A8 8 0 0 1 14.5 4.5z" fill="none" stroke="C" stroke-width="W" stroke-linejoin="round"/><path d="M16 3.5h3.5L16 7.5h3.5" fill="none" stroke="C" stroke-width="W" stroke-linecap="round" stroke-linejoin="round"/>)"},
        {"scope",
         R"(<circle cx="12" cy="12" r="7" fill="none" stroke="C" stroke-width="W"/><path d="M12 2.5v5M12 16.5v5M2.5 12h5M16.5 12h5" fill="none" stroke="C" stroke-width="W" stroke-linecap="round"/>)"},
        {"eject",
         R"(<path d="M12 5l7 8H5zM5 18h14" fill="none" stroke="C" stroke-width="W" stroke-linecap="round" stroke-linejoin="round"/>)"},
        {"internaldrive",
         R"(<path d="M4 13l2.5-7h11l2.5 7v5H4zM4 13h16" fill="none" stroke="C" stroke-width="W" stroke-linejoin="round"/><circle cx="16.5" cy="15.5" r="1" fill="C"/>)"},
        {"externaldrive",
         R"(<rect x="4" y="7" width="16" height="11" rx="2.5" fill="none" stroke="C" stroke-width="W"/><circle cx="16.5" cy="14.5" r="1" fill="C"/><path d="M7.5 10.5h6" fill="none" stroke="C" stroke-width="W" stroke-linecap="round"/>)"},
        {"chevron.right",
         R"(<path d="M9.5 5.5l6.5 6.5-6.5 6.5" fill="none" stroke="C" stroke-width="W" stroke-linecap="round" stroke-linejoin="round"/>)"},
        {"waveform",
         R"(<path d="M4 10v4M8 7v10M12 4v16M16 8v8M20 11v2" fill="none" stroke="C" stroke-width="W" stroke-linecap="round"/>)"},
        {"record.circle", R"(<circle cx="12" cy="12" r="8.5" fill="none" stroke="C" stroke-width="W"/>)"
                          R"(<circle cx="12" cy="12" r="4.2" fill="C"/>)"},
        {"video",
         R"(<path d="M5.5 7h7a2.5 2.5 0 0 1 2.5 2.5v5a2.5 2.5 0 0 1-2.5 2.5h-7A2.5 2.5 0 0 1 3 14.5v-5A2.5 2.5 0 0 1 5.5 7z)"
         R"(M15 11l5.5-3v8L15 13z" fill="none" stroke="C" stroke-width="W" stroke-linejoin="round"/>)"},
        {"gearshape",
         R"(<path d="M12 2.8l1.6 2.3 2.7-.7.6 2.7 2.6 1-.9 2.6 1.9 2-1.9 2 .9 2.6-2.6 1-.6 2.7-2.7-.7L12 21.2l-1.6-2.3-2.7.7-.6-2.7-2.6-1 .9-2.6L3.5 12l1.9-2-.9-2.6 2.6-1 .6-2.7 2.7.7z" fill="none" stroke="C" stroke-width="W" stroke-linejoin="round"/>)"
         R"(<circle cx="12" cy="12" r="3.2" fill="none" stroke="C" stroke-width="W"/>)"},
        {"square.and.arrow.up",
         R"(<path d="M8.5 9.5H6.5v11h11v-11h-2M12 3v11M8.5 6.5L12 3l3.5 3.5" fill="none" stroke="C" stroke-width="W" stroke-linecap="round" stroke-linejoin="round"/>)"},
        {"arrow.up.left.and.arrow.down.right",
         R"(<path d="M4.5 10V4.5H10M4.5 4.5l6 6M19.5 14v5.5H14M19.5 19.5l-6-6" fill="none" stroke="C" stroke-width="W" stroke-linecap="round" stroke-linejoin="round"/>)"},
        {"rectangle.dashed",
         R"(<rect x="3.5" y="5.5" width="17" height="13" rx="2" fill="none" stroke="C" stroke-width="W" stroke-dasharray="3 2.2"/>)"},
        {"macwindow",
         R"(<path d="M5.5 4.5h13a2.5 2.5 0 0 1 2.5 2.5v10a2.5 2.5 0 0 1-2.5 2.5h-13A2.5 2.5 0 0 1 3 17V7a2.5 2.5 0 0 1 2.5-2.5z)"
         R"(M3 9h18" fill="none" stroke="C" stroke-width="W"/>)"
         R"(<circle cx="6" cy="6.8" r=".9" fill="C"/><circle cx="8.8" cy="6.8" r=".9" fill="C"/>)"},
        {"display",
         R"(<path d="M4.5 4h15a2 2 0 0 1 2 2v8.5a2 2 0 0 1-2 2h-15a2 2 0 0 1-2-2V6a2 2 0 0 1 2-2z)"
         R"(M9 20.5h6M12 16.5v4" fill="none" stroke="C" stroke-width="W" stroke-linecap="round"/>)"},
        {"checkmark.circle.fill",
         R"(<circle cx="12" cy="12" r="10" fill="C"/>)"
         R"(<path d="M7.5 12.3l3 3 6-6.6" fill="none" stroke="#FFFFFF" stroke-width="2.4" stroke-linecap="round" stroke-linejoin="round"/>)"},
        {"checkmark", R"(<path d="M5 12.5l4.5 4.5L19 7" fill="none" stroke="C" stroke-width="W" stroke-linecap="round" stroke-linejoin="round"/>)"},
        {"tray", R"(<path d="M3.5 13.5l3-8h11l3 8v5h-17zM3.5 13.5h5l1 2h5l1-2h5" fill="none" stroke="C" stroke-width="W" stroke-linejoin="round"/>)"},
        {"magnifyingglass",
         R"(<path d="M16.5 10.5a6 6 0 1 1-12 0a6 6 0 1 1 12 0zM15 15l5 5" fill="none" stroke="C" stroke-width="W")"
         R"( stroke-linecap="round"/>)"},
        {"bell", R"(<path d="M6 16.5V11a6 6 0 0 1 12 0v5.5l1.5 1.5h-15zM10 20.5h4" fill="none" stroke="C" stroke-width="W" stroke-linejoin="round" stroke-linecap="round"/>)"},
        {"exclamationmark.triangle",
         R"(<path d="M12 3.5l9.5 16.5h-19zM12 10v4.5" fill="none" stroke="C" stroke-width="W" stroke-linejoin="round")"
         R"( stroke-linecap="round"/><circle cx="12" cy="17.3" r="1" fill="C"/>)"},
        {"bolt.fill", R"(<path d="M13.5 2.5L5 13.5h6l-1 8 8.5-11h-6z" fill="C"/>)"},
        {"list.bullet.indent",
         R"(<path d="M10 6.5h10M13 12h7M13 17.5h7" fill="none" stroke="C" stroke-width="W" stroke-linecap="round"/>)"
         R"(<circle cx="5.5" cy="6.5" r="1.4" fill="C"/><circle cx="8.5" cy="12" r="1.4" fill="C"/><circle cx="8.5" cy="17.5" r="1.4" fill="C"/>)"},
        {"clock.arrow.circlepath",
         R"(<path d="M4.5 12a7.5 7.5 0 1 0 2.2-5.3M4.5 3.5v3.7h3.7M12 8v4.5l3 2" fill="none" stroke="C" stroke-width="W" stroke-linecap="round" stroke-linejoin="round"/>)"},
        {"paintpalette",
         R"(<path d="M12 3.5a8.5 8.5 0 0 0 0 17c1.4 0 2-1 1.5-2.1-.6-1.2.1-2.4 1.5-2.4h2a3.5 3.5 0 0 0 3.5-3.5C20.5 7.3 16.7 3.5 12 3.5z" fill="none" stroke="C" stroke-width="W" stroke-linejoin="round"/>)"
         R"(<circle cx="7.8" cy="11" r="1.3" fill="C"/><circle cx="10.5" cy="7.3" r="1.3" fill="C"/><circle cx="15" cy="7.8" r="1.3" fill="C"/>)"},
        {"command",
         R"(<path d="M9 9V6.5A2.5 2.5 0 1 0 6.5 9H17.5A2.5 2.5 0 1 0 15 6.5V17.5A2.5 2.5 0 1 0 17.5 15H6.5A2.5 2.5 0 1 0 9 17.5z" fill="none" stroke="C" stroke-width="W" stroke-linejoin="round"/>)"},
        {"arrow.triangle.2.circlepath",
         R"(<path d="M5 11a7 7 0 0 1 12.2-4.2M19 13a7 7 0 0 1-12.2 4.2" fill="none" stroke="C" stroke-width="W" stroke-linecap="round"/>)"
         R"(<path d="M19.2 4.2v4.6h-4.6zM4.8 19.8v-4.6h4.6z" fill="C"/>)"},
        {"circle.fill", R"(<circle cx="12" cy="12" r="8" fill="C"/>)"},
        {"triangle.fill", R"(<path d="M12 3.8l9 15.7H3z" fill="C" stroke="C" stroke-width="1.2" stroke-linejoin="round"/>)"},
        {"exclamationmark.octagon.fill",
         R"(<path d="M8.3 3h7.4L21 8.3v7.4L15.7 21H8.3L3 15.7V8.3z" fill="C"/>)"
         R"(<path d="M12 7.5v5.5" fill="none" stroke="#FFFFFF" stroke-width="2.2" stroke-linecap="round"/><circle cx="12" cy="16.3" r="1.2" fill="#FFFFFF"/>)"},
        {"leaf.fill", R"(<path d="M20 4C9 4 4 9 4.5 16.5c0 1.1.4 2.1 1 3C6 13.5 10 10 15 8.5c-4.2 2.2-7.4 5.7-8.7 11.2C15 21 20 15 20 4z" fill="C"/>)"},
        {"minus.circle",
         R"(<path d="M20.5 12a8.5 8.5 0 1 1-17 0a8.5 8.5 0 1 1 17 0zM8 12h8" fill="none" stroke="C" stroke-width="W" stroke-linecap="round"/>)"},
        {"arrow.uturn.backward",
         R"(<path d="M9 5L4.5 9.5 9 14M4.5 9.5h10a5 5 0 0 1 0 10H11" fill="none" stroke="C" stroke-width="W" stroke-linecap="round" stroke-linejoin="round"/>)"},
        {"exclamationmark.circle.fill",
         R"(<circle cx="12" cy="12" r="10" fill="C"/>)"
         R"(<path d="M12 6.8v6.2" fill="none" stroke="#FFFFFF" stroke-width="2.2" stroke-linecap="round"/><circle cx="12" cy="16.8" r="1.25" fill="#FFFFFF"/>)"},
        {"xmark.circle.fill",
         R"(<circle cx="12" cy="12" r="10" fill="C"/>)"
         R"(<path d="M8.5 8.5l7 7M15.5 8.5l-7 7" fill="none" stroke="#FFFFFF" stroke-width="2.2" stroke-linecap="round"/>)"},
        {"bell.badge",
         R"(<path d="M6 16.5V11a6 6 0 0 1 8.5-5.5M18 11v5.5l1.5 1.5h-15M10 20.5h4" fill="none" stroke="C" stroke-width="W" stroke-linejoin="round" stroke-linecap="round"/>)"
         R"(<circle cx="18" cy="6" r="2.8" fill="C"/>)"},
        {"lock",
         R"(<path d="M6.5 10.5h11a1.5 1.5 0 0 1 1.5 1.5v7a1.5 1.5 0 0 1-1.5 1.5h-11A1.5 1.5 0 0 1 5 19v-7a1.5 1.5 0 0 1 1.5-1.5z)"
         R"(M8.5 10.5V7.5a3.5 3.5 0 0 1 7 0v3" fill="none" stroke="C" stroke-width="W" stroke-linejoin="round"/>)"},
        {"cpu",
         R"(<path d="M8 6h8a2 2 0 0 1 2 2v8a2 2 0 0 1-2 2H8a2 2 0 0 1-2-2V8a2 2 0 0 1 2-2zM10 10h4v4h-4z)"
         R"(M9.5 3v3M14.5 3v3M9.5 18v3M14.5 18v3M3 9.5h3M3 14.5h3M18 9.5h3M18 14.5h3" fill="none" stroke="C" stroke-width="W" stroke-linecap="round" stroke-linejoin="round"/>)"},
        {"memorychip",
         R"(<path d="M4.5 8h15a1.5 1.5 0 0 1 1.5 1.5v5a1.5 1.5 0 0 1-1.5 1.5h-15A1.5 1.5 0 0 1 3 14.5v-5A1.5 1.5 0 0 1 4.5 8z)"
         R"(M7 8V5M10.3 8V5M13.7 8V5M17 8V5M7 16v3M10.3 16v3M13.7 16v3M17 16v3" fill="none" stroke="C" stroke-width="W")"
         R"( stroke-linecap="round" stroke-linejoin="round"/>)"},
        {"network",
         R"(<path d="M20.5 12a8.5 8.5 0 1 1-17 0a8.5 8.5 0 1 1 17 0zM12 3.5c-2.5 2.4-3.7 5.2-3.7 8.5s1.2 6.1 3.7 8.5)"
         R"(M12 3.5c2.5 2.4 3.7 5.2 3.7 8.5s-1.2 6.1-3.7 8.5M3.5 12h17" fill="none" stroke="C" stroke-width="W")"
         R"( stroke-linecap="round" stroke-linejoin="round"/>)"},
        {"cube.transparent",
         R"(<path d="M12 3l8 4.5v9L12 21l-8-4.5v-9zM4 7.5l8 4.5 8-4.5M12 12v9" fill="none" stroke="C" stroke-width="W")"
         R"( stroke-linecap="round" stroke-linejoin="round"/>)"},
        // The tube and bulb stroked, the mercury filled well inside them.
        {"thermometer.medium",
         R"(<path d="M9.5 14.5V5.5a2.5 2.5 0 0 1 5 0v9a4.2 4.2 0 1 1-5 0z" fill="none" stroke="C" stroke-width="W")"
         R"( stroke-linejoin="round"/><path d="M11.35 10h1.3v6h-1.3zM14 17.9a2 2 0 1 1-4 0a2 2 0 1 1 4 0z" fill="C"/>)"},
        {"battery.75percent",
         R"(<path d="M4.5 7h13a2 2 0 0 1 2 2v6a2 2 0 0 1-2 2h-13a2 2 0 0 1-2-2V9a2 2 0 0 1 2-2z" fill="none" stroke="C")"
         R"( stroke-width="W" stroke-linejoin="round"/><path d="M21 10h.5a.8.8 0 0 1 .8.8v2.4a.8.8 0 0 1-.8.8H21z)"
         R"(M5.2 9.6h8.8v4.8H5.2z" fill="C"/>)"},
        {"menubar.rectangle",
         R"(<path d="M5 4.5h14a2 2 0 0 1 2 2v11a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2v-11a2 2 0 0 1 2-2zM3 8.5h18" fill="none" stroke="C" stroke-width="W" stroke-linejoin="round"/>)"},
        {"circle.dashed",
         R"(<circle cx="12" cy="12" r="8.5" fill="none" stroke="C" stroke-width="W" stroke-dasharray="3.1 2.25"/>)"},
        {"exclamationmark.triangle.fill",
         R"(<path d="M12 2.5l10 17.5H2z" fill="C" stroke="C" stroke-width="1.5" stroke-linejoin="round"/>)"
         R"(<path d="M12 9.5v4.5" fill="none" stroke="#FFFFFF" stroke-width="2.2" stroke-linecap="round"/><circle cx="12" cy="17" r="1.2" fill="#FFFFFF"/>)"},
        {"clock",
         R"(<path d="M20.5 12a8.5 8.5 0 1 1-17 0a8.5 8.5 0 1 1 17 0zM12 7v5.3l3.3 2" fill="none" stroke="C")"
         R"( stroke-width="W" stroke-linecap="round" stroke-linejoin="round"/>)"},
        {"lightbulb",
         R"(<path d="M9.3 17.5h5.4M9.8 20.5h4.4M9.3 17.5c0-2.2-3.3-3.6-3.3-7.3a6 6 0 0 1 12 0c0 3.7-3.3 5.1-3.3 7.3" fill="none")"
         R"( stroke="C" stroke-width="W" stroke-linecap="round" stroke-linejoin="round"/>)"},
        {"arrow.down.circle.fill",
         R"(<circle cx="12" cy="12" r="10" fill="C"/>)"
         R"(<path d="M12 6.8v9.6M7.9 12.6l4.1 4.1 4.1-4.1" fill="none" stroke="#FFFFFF" stroke-width="2.2" stroke-linecap="round" stroke-linejoin="round"/>)"},
        {"arrow.down.circle",
         R"(<path d="M20.5 12a8.5 8.5 0 1 1-17 0a8.5 8.5 0 1 1 17 0zM12 7.3v9M8.3 12.6l3.7 3.7 3.7-3.7" fill="none" stroke="C")"
         R"( stroke-width="W" stroke-linecap="round" stroke-linejoin="round"/>)"},
        {"chart.xyaxis.line",
         R"(<path d="M4 3.5v16.5h16.5M7 15.5l4-4.5 3 2.5 5.5-6.5" fill="none" stroke="C" stroke-width="W")"
         R"( stroke-linecap="round" stroke-linejoin="round"/>)"},
    };
    return table;
}

// The waveform's bars on the 24-point grid, 4 points apart from x = 4: top
// and bottom of each.
struct Bar {
    qreal top, bottom;
};
constexpr Bar waveformBars[] = {{10, 14}, {7, 17}, {4, 20}, {8, 16}, {11, 13}};

// Bars whose edges fall on whole device pixels: a bar straddling two pixel
// columns at 1× would be two half-grey columns instead of one sharp one.
// Pitch and width are rounded to device pixels, a gap of at least one pixel
// kept between bars, and the group centred where the outline would be.
// Under a rotation or shear there is no pixel grid to keep: false.
bool paintWaveform(QPainter& painter, const QRectF& rect, qreal side, qreal strokePixels, const QColor& color)
{
    const QTransform toDevice = painter.deviceTransform();
    if (toDevice.type() > QTransform::TxScale || toDevice.m11() <= 0 || toDevice.m22() <= 0) return false;
    const qreal sx = toDevice.m11();
    const qreal sy = toDevice.m22();
    const qreal unit = side / 24;
    const qreal pitch = std::max<qreal>(2, std::round(4 * unit * sx));
    const qreal width = std::clamp<qreal>(std::round(strokePixels * sx), 1, pitch - 1);
    const QPointF centre = toDevice.map(rect.center());
    const qreal left = std::round(centre.x() - (4 * pitch + width) / 2);
    const QTransform toLogical = toDevice.inverted();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    qreal x = left;
    for (const Bar& bar : waveformBars) {
        // Round caps reach half the stroke beyond each end.
        const qreal top = std::round(centre.y() + ((bar.top - 12) * unit - strokePixels / 2) * sy);
        const qreal bottom = std::round(centre.y() + ((bar.bottom - 12) * unit + strokePixels / 2) * sy);
        const QRectF device(x, top, width, bottom - top);
        x += pitch;
        const QRectF logical = toLogical.mapRect(device);
        const qreal r = logical.width() / 2;
        painter.drawRoundedRect(logical, r, r);
    }
    painter.restore();
    return true;
}

}  // namespace

bool HalvoraSymbol::has(const QString& name) { return outlines().contains(name); }

void HalvoraSymbol::paint(QPainter& painter, const QString& name, const QRectF& rect, qreal pointSize,
                          const QColor& color, bool bold)
{
    const auto it = outlines().constFind(name);
    if (it == outlines().constEnd() || color.alpha() == 0) return;
    if (name == QLatin1String("waveform")) {
        const qreal s = side(pointSize);
        if (paintWaveform(painter, rect, s, pointSize * (bold ? 0.13 : 0.105), color)) return;
    }
    paintOutline(painter, *it, rect, pointSize, color, bold);
}

void HalvoraSymbol::paintOutline(QPainter& painter, const QString& outline, const QRectF& rect, qreal pointSize,
                                 const QColor& color, bool bold)
{
    if (color.alpha() == 0) return;
    const qreal s = side(pointSize);
    // Strokes of about a tenth of the text size, heavier for bold symbols.
    const qreal strokePixels = pointSize * (bold ? 0.13 : 0.105);
    const qreal width = strokePixels * 24 / s;
    QString body = outline;
    body.replace(QLatin1String("\"C\""), QLatin1Char('"') + color.name(QColor::HexRgb) + QLatin1Char('"'));
    body.replace(QLatin1String("\"W\""), QLatin1Char('"') + QString::number(width, 'f', 2) + QLatin1Char('"'));
    const QString svg = QStringLiteral(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24">%1</svg>)").arg(body);
    // Views repaint their symbols every second: each document is parsed once.
    thread_local QHash<QString, std::shared_ptr<QSvgRenderer>> parsed;
    auto found = parsed.constFind(svg);
    if (found == parsed.constEnd()) {
        if (parsed.size() >= 256) parsed.clear();
        found = parsed.insert(svg, std::make_shared<QSvgRenderer>(svg.toUtf8()));
    }
    QSvgRenderer& renderer = **found;
    painter.save();
    painter.setOpacity(painter.opacity() * color.alphaF());
    renderer.render(&painter, QRectF(rect.center().x() - s / 2, rect.center().y() - s / 2, s, s));
    painter.restore();
}

}  // namespace zentrol
