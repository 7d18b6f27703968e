#include "Zentrol/TrafficViews/TrafficTheme.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QWidget>

#include <cmath>
#include <initializer_list>

#include "halvora/HalvoraEnvironment.h"
#include "halvora/HalvoraSymbol.h"
#include "halvora/HalvoraThemeColor.h"

namespace zentrol {

namespace {

constexpr const char* roleProperty = "zentrolTrafficRole";
constexpr const char* levelProperty = "zentrolTrafficLevel";
constexpr const char* followsProperty = "zentrolTrafficFollows";

HalvoraThemeColor::Token token(TrafficTheme::Role role)
{
    using T = HalvoraThemeColor::Token;
    switch (role) {
    case TrafficTheme::Role::background: return T::background;
    case TrafficTheme::Role::surface: return T::surface;
    case TrafficTheme::Role::text: return T::text;
    case TrafficTheme::Role::textSecondary: return T::textSecondary;
    case TrafficTheme::Role::textTertiary: return T::textTertiary;
    case TrafficTheme::Role::accent: return T::accent;
    case TrafficTheme::Role::stroke: return T::separator;
    }
    return T::text;
}

}  // namespace

QColor TrafficTheme::color(Role role, const QWidget* widget) { return HalvoraThemeColor::resolve(token(role), widget); }

QColor TrafficTheme::level(StatusLevel level, const QWidget* widget)
{
    const bool dark = HalvoraEnvironment::of(widget).isDark();
    switch (level) {
    case StatusLevel::normal: return color(Role::textSecondary, widget);
    case StatusLevel::elevated: return dark ? QColor(0xFF, 0xA4, 0x2E) : QColor(0xB8, 0x5C, 0x00);
    case StatusLevel::critical: return dark ? QColor(0xFF, 0x5F, 0x57) : QColor(0xC9, 0x1F, 0x1A);
    }
    return color(Role::text, widget);
}

QColor TrafficTheme::tone(FlowPresentation::Tone tone, const QWidget* widget)
{
    using T = FlowPresentation::Tone;
    switch (tone) {
    case T::text: return color(Role::text, widget);
    case T::textSecondary: return color(Role::textSecondary, widget);
    case T::textTertiary: return color(Role::textTertiary, widget);
    case T::accent: return color(Role::accent, widget);
    case T::elevated: return level(StatusLevel::elevated, widget);
    case T::critical: return level(StatusLevel::critical, widget);
    }
    return color(Role::text, widget);
}

bool TrafficTheme::increasedContrast(const QWidget* widget) { return HalvoraEnvironment::of(widget).increasedContrast; }

QFont TrafficTheme::font(HalvoraType::Style style) { return HalvoraType::font(style); }

void TrafficTheme::setRole(QWidget* widget, Role role)
{
    widget->setProperty(roleProperty, static_cast<int>(role));
    widget->setProperty(levelProperty, QVariant());
    applyPalette(widget);
}

void TrafficTheme::setLevel(QWidget* widget, StatusLevel level)
{
    widget->setProperty(levelProperty, static_cast<int>(level));
    applyPalette(widget);
}

QLabel* TrafficTheme::label(const QString& text, HalvoraType::Style style, Role role, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(font(style));
    setRole(label, role);
    return label;
}

void TrafficTheme::applyPalette(QWidget* root)
{
    const auto apply = [](QWidget* w) {
        QPalette p = w->palette();
        const QColor text = color(Role::text, w);
        const QColor secondary = color(Role::textSecondary, w);
        const QColor tertiary = color(Role::textTertiary, w);
        const QColor background = color(Role::background, w);
        const QColor surface = color(Role::surface, w);
        const QColor accent = color(Role::accent, w);
        const QColor stroke = color(Role::stroke, w);
        // The accent where it is read as text: as far from it as it must be to read.
        const QColor accentText = HalvoraThemeColor::accentText(w);
        QColor foreground = text;
        if (const QVariant role = w->property(roleProperty); role.isValid()) {
            const auto given = static_cast<Role>(role.toInt());
            foreground = given == Role::accent ? accentText : color(given, w);
        }
        if (const QVariant lvl = w->property(levelProperty); lvl.isValid())
            foreground = level(static_cast<StatusLevel>(lvl.toInt()), w);
        for (auto group : {QPalette::Active, QPalette::Inactive}) {
            p.setColor(group, QPalette::Window, background);
            p.setColor(group, QPalette::Base, surface);
            p.setColor(group, QPalette::AlternateBase, surface);
            p.setColor(group, QPalette::Button, surface);
            p.setColor(group, QPalette::WindowText, foreground);
            p.setColor(group, QPalette::Text, foreground);
            p.setColor(group, QPalette::ButtonText, foreground);
            p.setColor(group, QPalette::PlaceholderText, tertiary);
            p.setColor(group, QPalette::Highlight, accent);
            p.setColor(group, QPalette::HighlightedText, HalvoraThemeColor::textOn(accent, w));
            p.setColor(group, QPalette::Mid, stroke);
            p.setColor(group, QPalette::Dark, stroke);
            p.setColor(group, QPalette::Light, surface.lighter(110));
            p.setColor(group, QPalette::Midlight, surface);
            p.setColor(group, QPalette::Shadow, stroke);
            p.setColor(group, QPalette::Link, accentText);
            p.setColor(group, QPalette::ToolTipBase, surface);
            p.setColor(group, QPalette::ToolTipText, text);
        }
        for (auto roleName : {QPalette::Window, QPalette::Base, QPalette::AlternateBase, QPalette::Button})
            p.setColor(QPalette::Disabled, roleName, p.color(QPalette::Active, roleName));
        for (auto roleName : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            p.setColor(QPalette::Disabled, roleName, tertiary);
        p.setColor(QPalette::Disabled, QPalette::Highlight, secondary);
        w->setPalette(p);
    };
    apply(root);
    for (QWidget* child : root->findChildren<QWidget*>()) apply(child);
}

void TrafficTheme::follow(QWidget* root)
{
    root->setProperty(followsProperty, true);
    root->setAutoFillBackground(true);
    applyPalette(root);
    QPointer<QWidget> guard(root);
    QObject::connect(static_cast<HalvoraEnvironmentNotifier*>(HalvoraEnvironment::notifier()),
                     &HalvoraEnvironmentNotifier::changed, root, [guard] {
                         if (!guard) return;
                         applyPalette(guard);
                         guard->update();
                     });
}

void retire(QWidget* widget)
{
    if (!widget) return;
    widget->hide();
    widget->deleteLater();
}

// MARK: Symbols

namespace {

// Open lines through the given points, each a stroke of its own, in the
// unit square the glyphs are drawn in.
using Polyline = std::initializer_list<QPointF>;
void addLines(QPainterPath& path, std::initializer_list<Polyline> lines)
{
    for (const Polyline& line : lines) {
        auto point = line.begin();
        path.moveTo(*point);
        for (++point; point != line.end(); ++point) path.lineTo(*point);
    }
}

QPainterPath glyph(const QString& name, bool& filled)
{
    QPainterPath path;
    filled = false;
    if (name == "pin" || name == "pin.fill") {
        filled = name == "pin.fill";
        path.addEllipse(QRectF(0.3, 0.05, 0.4, 0.4));
        path.addRect(QRectF(0.47, 0.45, 0.06, 0.5));
    } else if (name == "nosign") {
        path.addEllipse(QRectF(0.1, 0.1, 0.8, 0.8));
        addLines(path, {{{0.22, 0.78}, {0.78, 0.22}}});
    } else if (name == "pause.circle.fill") {
        filled = true;
        path.addEllipse(QRectF(0.05, 0.05, 0.9, 0.9));
        QPainterPath bars;
        bars.addRect(QRectF(0.33, 0.28, 0.12, 0.44));
        bars.addRect(QRectF(0.55, 0.28, 0.12, 0.44));
        path = path.subtracted(bars);
    } else if (name == "arrow.triangle.branch") {
        addLines(path, {{{0.5, 0.95}, {0.5, 0.55}, {0.2, 0.2}},
                        {{0.5, 0.55}, {0.8, 0.2}},
                        {{0.1, 0.3}, {0.2, 0.12}, {0.33, 0.25}},
                        {{0.67, 0.25}, {0.8, 0.12}, {0.9, 0.3}}});
    } else if (name == "network") {
        path.addEllipse(QRectF(0.08, 0.08, 0.84, 0.84));
        path.addEllipse(QRectF(0.3, 0.08, 0.4, 0.84));
        addLines(path, {{{0.08, 0.5}, {0.92, 0.5}}, {{0.16, 0.28}, {0.84, 0.28}}, {{0.16, 0.72}, {0.84, 0.72}}});
    } else if (name == "trash") {
        addLines(path, {{{0.12, 0.22}, {0.88, 0.22}},
                        {{0.38, 0.22}, {0.4, 0.1}, {0.6, 0.1}, {0.62, 0.22}},
                        {{0.2, 0.22}, {0.26, 0.92}, {0.74, 0.92}, {0.8, 0.22}},
                        {{0.42, 0.36}, {0.42, 0.78}},
                        {{0.58, 0.36}, {0.58, 0.78}}});
    } else if (name == "stop.fill") {
        filled = true;
        path.addRoundedRect(QRectF(0.18, 0.18, 0.64, 0.64), 0.1, 0.1);
    } else if (name == "slider.horizontal.3") {
        addLines(path, {{{0.08, 0.2}, {0.92, 0.2}}, {{0.08, 0.5}, {0.92, 0.5}}, {{0.08, 0.8}, {0.92, 0.8}}});
        path.addEllipse(QPointF(0.65, 0.2), 0.09, 0.09);
        path.addEllipse(QPointF(0.3, 0.5), 0.09, 0.09);
        path.addEllipse(QPointF(0.55, 0.8), 0.09, 0.09);
    } else if (name == "line.3.horizontal.decrease.circle") {
        path.addEllipse(QRectF(0.05, 0.05, 0.9, 0.9));
        addLines(path, {{{0.25, 0.35}, {0.75, 0.35}}, {{0.33, 0.5}, {0.67, 0.5}}, {{0.42, 0.65}, {0.58, 0.65}}});
    } else if (name == "minus.circle") {
        path.addEllipse(QRectF(0.08, 0.08, 0.84, 0.84));
        addLines(path, {{{0.3, 0.5}, {0.7, 0.5}}});
    } else if (name == "seal" || name == "checkmark.seal.fill") {
        filled = name == "checkmark.seal.fill";
        for (int i = 0; i <= 24; ++i) {
            const double a = i * M_PI / 12;
            const double r = i % 2 ? 0.38 : 0.46;
            const QPointF p(0.5 + r * std::cos(a), 0.5 + r * std::sin(a));
            i == 0 ? path.moveTo(p) : path.lineTo(p);
        }
        path.closeSubpath();
        if (filled) {
            QPainterPath tick;
            addLines(tick, {{{0.33, 0.5}, {0.46, 0.63}, {0.68, 0.38}}});
            QPainterPathStroker stroker;
            stroker.setWidth(0.09);
            path = path.subtracted(stroker.createStroke(tick));
        }
    } else if (name == "exclamationmark.lock" || name == "lock.open") {
        path.addRoundedRect(QRectF(0.18, 0.45, 0.64, 0.48), 0.08, 0.08);
        path.moveTo(0.32, 0.45);
        path.lineTo(0.32, 0.3);
        path.arcTo(QRectF(0.32, 0.08, 0.36, 0.44), 180, -180);
        if (name == "lock.open") {
            path.lineTo(0.68, 0.36);
        } else {
            path.lineTo(0.68, 0.45);
            addLines(path, {{{0.5, 0.56}, {0.5, 0.72}}, {{0.5, 0.8}, {0.5, 0.83}}});
        }
    } else if (name == "arrow.right") {
        addLines(path, {{{0.1, 0.5}, {0.88, 0.5}}, {{0.6, 0.22}, {0.88, 0.5}, {0.6, 0.78}}});
    } else if (name == "chevron.right") {
        addLines(path, {{{0.35, 0.15}, {0.7, 0.5}, {0.35, 0.85}}});
    } else if (name == "chevron.down") {
        addLines(path, {{{0.15, 0.35}, {0.5, 0.7}, {0.85, 0.35}}});
    }
    return path;
}

}  // namespace

void TrafficTheme::paintSymbol(QPainter& painter, const QString& name, const QRectF& rect, qreal pointSize,
                               const QColor& color)
{
    if (HalvoraSymbol::has(name)) {
        HalvoraSymbol::paint(painter, name, rect, pointSize, color);
        return;
    }
    bool filled = false;
    const QPainterPath path = glyph(name, filled);
    if (path.isEmpty()) return;
    const qreal side = HalvoraSymbol::side(pointSize) * 0.8;
    const QRectF box(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(box.topLeft());
    painter.scale(side, side);
    QPen pen(color, 1.4 / side);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    // Filled glyphs keep their cut-outs: no outline over them.
    painter.setPen(filled ? QPen(Qt::NoPen) : pen);
    painter.setBrush(filled ? QBrush(color) : Qt::NoBrush);
    painter.drawPath(path);
    painter.restore();
}

}  // namespace zentrol
