#include "Zentrol/Alerts/AlertsUI.h"

#include <QEnterEvent>
#include <QHash>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QtMath>

#include "halvora/HalvoraContrast.h"
#include "halvora/HalvoraEnvironment.h"
#include "halvora/HalvoraSymbol.h"
#include "halvora/HalvoraThemeColor.h"

namespace zentrol {

AlertsColors AlertsColors::of(const QWidget* widget)
{
    using T = HalvoraThemeColor::Token;
    const auto env = HalvoraEnvironment::of(widget);
    AlertsColors c;
    c.dark = env.isDark();
    c.increasedContrast = env.increasedContrast;
    c.background = HalvoraThemeColor::resolve(T::background, widget);
    c.surface = HalvoraThemeColor::resolve(T::surface, widget);
    c.elevated = HalvoraThemeColor::resolve(T::elevated, widget);
    c.text = HalvoraThemeColor::resolve(T::text, widget);
    c.secondary = HalvoraThemeColor::resolve(T::textSecondary, widget);
    c.tertiary = HalvoraThemeColor::resolve(T::textTertiary, widget);
    c.accent = env.tintColor();
    c.stroke = c.text;
    c.stroke.setAlphaF(c.increasedContrast ? 0.35 : (c.dark ? 0.14 : 0.12));
    return c;
}

QColor AlertsColors::level(StatusLevel level) const
{
    switch (level) {
    case StatusLevel::normal: return dark ? QColor(0x30, 0xD1, 0x58) : QColor(0x1E, 0x9E, 0x45);
    case StatusLevel::elevated: return dark ? QColor(0xFF, 0x9F, 0x0A) : QColor(0xC9, 0x6A, 0x00);
    case StatusLevel::critical: return dark ? QColor(0xFF, 0x45, 0x3A) : QColor(0xD7, 0x26, 0x1E);
    }
    return text;
}

// --- Symbols -------------------------------------------------------------------------

namespace {

const QHash<QString, QString>& extraOutlines()
{
    static const QHash<QString, QString> table = {
        {"wand.and.stars",
         R"(<path d="M4 20L14.5 9.5M13 8l3 3" fill="none" stroke="C" stroke-width="W" stroke-linecap="round"/>)"
         R"(<path d="M18 2.5l.9 2.1 2.1.9-2.1.9-.9 2.1-.9-2.1-2.1-.9 2.1-.9zM8.5 3l.6 1.4 1.4.6-1.4.6-.6 1.4-.6-1.4-1.4-.6 1.4-.6zM19 12l.6 1.4 1.4.6-1.4.6-.6 1.4-.6-1.4-1.4-.6 1.4-.6z" fill="C"/>)"},
        {"moon.zzz",
         R"(<path d="M13.5 5.5A8 8 0 1 0 20 15.5 6.5 6.5 0 0 1 13.5 5.5z" fill="none" stroke="C" stroke-width="W" stroke-linejoin="round"/>)"
         R"(<path d="M16 3h4l-4 4.5h4" fill="none" stroke="C" stroke-width="W" stroke-linecap="round" stroke-linejoin="round"/>)"},
        {"pause.circle",
         R"(<circle cx="12" cy="12" r="9" fill="none" stroke="C" stroke-width="W"/><path d="M10 8.5v7M14 8.5v7" fill="none" stroke="C" stroke-width="W" stroke-linecap="round"/>)"},
        {"square.stack.3d.down.right",
         R"(<rect x="3" y="3" width="12" height="12" rx="2.5" fill="none" stroke="C" stroke-width="W"/><path d="M18 6.5V17a1 1 0 0 1-1 1H6.5M21 9.5V19a2 2 0 0 1-2 2H9.5" fill="none" stroke="C" stroke-width="W" stroke-linecap="round"/>)"},
        {"arrow.triangle.2.circlepath",
         R"(<path d="M5 11a7 7 0 0 1 12.5-4.3M19 13a7 7 0 0 1-12.5 4.3" fill="none" stroke="C" stroke-width="W" stroke-linecap="round"/>)"
         R"(<path d="M18.5 3.5v4h-4M5.5 20.5v-4h4" fill="none" stroke="C" stroke-width="W" stroke-linecap="round" stroke-linejoin="round"/>)"},
        {"checkmark.seal",
         R"(<path d="M12 2.8l2.3 1.7 2.8-.2.9 2.7 2.3 1.6-.9 2.7.9 2.7-2.3 1.6-.9 2.7-2.8-.2L12 21.2l-2.3-1.7-2.8.2-.9-2.7-2.3-1.6.9-2.7-.9-2.7 2.3-1.6.9-2.7 2.8.2z" fill="none" stroke="C" stroke-width="W" stroke-linejoin="round"/>)"
         R"(<path d="M8.5 12.2l2.4 2.4 4.6-5" fill="none" stroke="C" stroke-width="W" stroke-linecap="round" stroke-linejoin="round"/>)"},
        {"minus.circle",
         R"(<circle cx="12" cy="12" r="9" fill="none" stroke="C" stroke-width="W"/><path d="M8 12h8" fill="none" stroke="C" stroke-width="W" stroke-linecap="round"/>)"},
        {"memorychip",
         R"(<rect x="3" y="7" width="18" height="10" rx="1.5" fill="none" stroke="C" stroke-width="W"/><path d="M7 17v3M11 17v3M15 17v3M19 17v3M7 10.5v3M12 10.5v3M17 10.5v3" fill="none" stroke="C" stroke-width="W" stroke-linecap="round"/>)"},
        {"app.dashed",
         R"(<rect x="4" y="4" width="16" height="16" rx="4" fill="none" stroke="C" stroke-width="W" stroke-dasharray="3 2.5"/>)"},
        {"internaldrive",
         R"(<rect x="2.5" y="7" width="19" height="10" rx="2.5" fill="none" stroke="C" stroke-width="W"/><circle cx="17.5" cy="12" r="1.2" fill="C"/>)"},
        {"thermometer.medium",
         R"(<path d="M10 14.5V5a2 2 0 0 1 4 0v9.5a4 4 0 1 1-4 0z" fill="none" stroke="C" stroke-width="W" stroke-linejoin="round"/><path d="M12 10v7" fill="none" stroke="C" stroke-width="W" stroke-linecap="round"/>)"},
        {"network",
         R"(<circle cx="12" cy="12" r="9" fill="none" stroke="C" stroke-width="W"/><path d="M3 12h18M12 3c2.8 3 2.8 15 0 18M12 3c-2.8 3-2.8 15 0 18" fill="none" stroke="C" stroke-width="W"/>)"},
        {"chevron.up.chevron.down",
         R"(<path d="M8 9.5l4-4 4 4M8 14.5l4 4 4-4" fill="none" stroke="C" stroke-width="W" stroke-linecap="round" stroke-linejoin="round"/>)"},
        {"chevron.right",
         R"(<path d="M9.5 6l6 6-6 6" fill="none" stroke="C" stroke-width="W" stroke-linecap="round" stroke-linejoin="round"/>)"},
        {"chevron.down",
         R"(<path d="M6 9.5l6 6 6-6" fill="none" stroke="C" stroke-width="W" stroke-linecap="round" stroke-linejoin="round"/>)"},
    };
    return table;
}

}  // namespace

void paintAlertsSymbol(QPainter& painter, const QString& name, const QRectF& rect, qreal pointSize, const QColor& color)
{
    const auto found = extraOutlines().constFind(name);
    if (found == extraOutlines().constEnd()) {
        HalvoraSymbol::paint(painter, name, rect, pointSize, color);
        return;
    }
    HalvoraSymbol::paintOutline(painter, *found, rect, pointSize, color, false);
}

AlertsSymbolView::AlertsSymbolView(QString name, qreal pointSize, qreal width, ColorFor color, QWidget* parent)
    : QWidget(parent), name_(std::move(name)), pointSize_(pointSize), width_(width), color_(std::move(color))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(sizeHint());
}

void AlertsSymbolView::setSymbol(QString name, ColorFor color)
{
    name_ = std::move(name);
    color_ = std::move(color);
    update();
}

QSize AlertsSymbolView::sizeHint() const
{
    const int side = qCeil(HalvoraSymbol::side(pointSize_));
    return {qMax(side, qCeil(width_)), side};
}

void AlertsSymbolView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintAlertsSymbol(painter, name_, QRectF(rect()), pointSize_, color_(AlertsColors::of(this)));
}

// --- Card --------------------------------------------------------------------------------

AlertsCard::AlertsCard(qreal inset, int spacing, QWidget* parent) : QWidget(parent), layout_(new QVBoxLayout(this))
{
    const int m = qRound(inset);
    layout_->setContentsMargins(m, m, m, m);
    layout_->setSpacing(spacing);
}

void AlertsCard::paintEvent(QPaintEvent*)
{
    const auto c = AlertsColors::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal border = c.increasedContrast ? 1.0 : 0.5;
    const QRectF shape = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
    painter.setPen(QPen(c.stroke, border));
    painter.setBrush(c.surface);
    painter.drawRoundedRect(shape, cornerRadius, cornerRadius);
}

// --- Labels --------------------------------------------------------------------------

QColor toneColor(AlertsTone tone, const AlertsColors& c)
{
    switch (tone) {
    case AlertsTone::text: return c.text;
    case AlertsTone::secondary: return c.secondary;
    case AlertsTone::tertiary: return c.tertiary;
    case AlertsTone::accent: return c.accent;
    case AlertsTone::normal: return c.level(StatusLevel::normal);
    case AlertsTone::elevated: return c.level(StatusLevel::elevated);
    }
    return c.text;
}

HalvoraLabel* alertsLabel(const QString& text, HalvoraType::Style style, AlertsTone tone, QWidget* parent,
                          HalvoraFontWeight weight, int wrapWidth)
{
    HalvoraTypeSpec spec = HalvoraType::spec(style);
    if (weight != HalvoraFontWeight::regular) spec = spec.withWeight(weight);
    auto* label = new HalvoraLabel(text, spec.font(), HalvoraLabel::Tone::primary, parent);
    QPointer<HalvoraLabel> self(label);
    label->setColor([self, tone](const HalvoraEnvironment&) { return toneColor(tone, AlertsColors::of(self.data())); });
    if (wrapWidth > 0) label->setWrapWidth(wrapWidth);
    return label;
}

AlertsLinkButton::AlertsLinkButton(const QString& text, HalvoraType::Style style, QWidget* parent)
    : QAbstractButton(parent), style_(style)
{
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

QSize AlertsLinkButton::sizeHint() const
{
    const QFontMetricsF metrics(HalvoraType::font(style_));
    return {qCeil(metrics.horizontalAdvance(text())) + 2, qCeil(metrics.height()) + 2};
}

void AlertsLinkButton::paintEvent(QPaintEvent*)
{
    const auto c = AlertsColors::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font = HalvoraType::font(style_);
    font.setUnderline(underMouse() && isEnabled());
    painter.setFont(font);
    QColor color = c.accent;
    if (!isEnabled()) color.setAlphaF(0.4);
    painter.setPen(color);
    painter.drawText(QRectF(rect()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

DisclosureButton::DisclosureButton(const QString& text, HalvoraTypeSpec spec, QWidget* parent)
    : QAbstractButton(parent), spec_(spec)
{
    setText(text);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
}

QSize DisclosureButton::sizeHint() const
{
    const QFontMetricsF metrics(spec_.font());
    return {qCeil(metrics.horizontalAdvance(text())) + 20, qMax(18, qCeil(metrics.height()) + 2)};
}

void DisclosureButton::paintEvent(QPaintEvent*)
{
    const auto c = AlertsColors::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintAlertsSymbol(painter, isChecked() ? "chevron.down" : "chevron.right", QRectF(0, 0, 14, height()), 9, c.secondary);
    painter.setFont(spec_.font());
    painter.setPen(c.text);
    painter.drawText(QRectF(18, 0, width() - 18, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

ChoiceButton::ChoiceButton(QStringList titles, int current, int width, QWidget* parent)
    : QAbstractButton(parent), titles_(std::move(titles)), current_(current), width_(width)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QAbstractButton::clicked, this, &ChoiceButton::openMenu);
}

void ChoiceButton::setCurrent(int index)
{
    if (index == current_) return;
    current_ = index;
    update();
}

QSize ChoiceButton::sizeHint() const
{
    const QFontMetricsF metrics(HalvoraType::font(HalvoraType::Style::callout));
    return {width_, qCeil(metrics.height()) + 8};
}

void ChoiceButton::paintEvent(QPaintEvent*)
{
    const auto c = AlertsColors::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(c.stroke, c.increasedContrast ? 1.0 : 0.5));
    QColor fill = c.dark ? c.elevated.lighter(118) : QColor(Qt::white);
    painter.setBrush(fill);
    painter.drawRoundedRect(box, 6, 6);
    painter.setFont(HalvoraType::font(HalvoraType::Style::callout));
    painter.setPen(c.text);
    const QString title = current_ >= 0 && current_ < titles_.size() ? titles_.at(current_) : QStringLiteral("—");
    painter.drawText(box.adjusted(8, 0, -20, 0), Qt::AlignLeft | Qt::AlignVCenter, title);
    paintAlertsSymbol(painter, "chevron.up.chevron.down", QRectF(box.right() - 18, 0, 14, height()), 9, c.secondary);
}

void ChoiceButton::openMenu()
{
    // No nested event loop: the view that holds the button may rebuild while
    // the menu is open. The menu belongs to the button and goes with it.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (int i = 0; i < titles_.size(); ++i) {
        QAction* action = menu->addAction(titles_.at(i));
        action->setCheckable(true);
        action->setChecked(i == current_);
        action->setData(i);
    }
    connect(menu, &QMenu::triggered, this, [this](QAction* picked) {
        const int index = picked->data().toInt();
        setCurrent(index);
        emit chosen(index);
    });
    menu->popup(mapToGlobal(QPoint(0, height())));
}

CheckRow::CheckRow(QWidget* parent) : QAbstractButton(parent), layout_(new QHBoxLayout(this))
{
    setCheckable(true);
    layout_->setContentsMargins(boxSide + 8, 0, 0, 0);
    layout_->setSpacing(8);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void CheckRow::paintEvent(QPaintEvent*)
{
    const auto c = AlertsColors::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0.5, 1.5, boxSide, boxSide);
    if (isChecked()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(c.accent);
        painter.drawRoundedRect(box, 3.5, 3.5);
        QPainterPath tick;
        tick.moveTo(box.left() + 3.4, box.center().y() + 0.2);
        tick.lineTo(box.left() + 6.0, box.bottom() - 3.6);
        tick.lineTo(box.right() - 3.2, box.top() + 3.8);
        painter.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(tick);
    } else {
        // Empty, the box's edge still reads on the card (3:1).
        painter.setPen(QPen(HalvoraContrast::controlEdge(this, c.increasedContrast ? 0.6 : 0.35), 1));
        painter.setBrush(c.dark ? c.elevated : QColor(Qt::white));
        painter.drawRoundedRect(box, 3.5, 3.5);
    }
    if (hasFocus()) {
        QColor ring = c.accent;
        ring.setAlphaF(0.5);
        painter.setPen(QPen(ring, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(-2, -2, 2, 2), 5, 5);
    }
}

void clearLayout(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        if (QLayout* inner = item->layout()) clearLayout(inner);
        delete item;
    }
}

}  // namespace zentrol
