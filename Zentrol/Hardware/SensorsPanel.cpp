#include "Zentrol/Hardware/SensorsPanel.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "Zentrol/Live/HardwareStore.h"
#include "Zentrol/HelperClient/FanControlPanel.h"
#include "Zentrol/HelperClient/FanCurveEditor.h"
#include "Zentrol/HelperClient/FanController.h"
#include "Zentrol/Views/HUDTheme.h"
#include "Zentrol/Views/Localized.h"
#include "core/system/SensorFormat.h"
#include "core/system/ZentrolFormat.h"
#include "halvora/HalvoraSymbol.h"

namespace zentrol {
namespace {

struct Slot {
    SensorGroup group;
    const char* title;
};
constexpr Slot hottestSlots[] = {
    {SensorGroup::cpu, "CPU"}, {SensorGroup::gpu, "GPU"}, {SensorGroup::storage, "SSD"}, {SensorGroup::battery, "Battery"}};

QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

SensorsPanel::SensorsPanel(HardwareStore& store, bool showAll, QWidget* parent)
    : HardwareCard("", parent), store_(store), showAll_(showAll)
{
    connect(&store_, &HardwareStore::sensorsChanged, this, &SensorsPanel::refresh);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void SensorsPanel::setFanControl(FanController& controller, HelperManager& helper)
{
    delete fanControl_;
    fanController_ = &controller;
    fanControl_ = new FanControlPanel(controller, helper, this);
    // Its mode and the helper's state change its height: the card follows.
    fanControl_->installEventFilter(this);
    refresh();
}

void SensorsPanel::refresh()
{
    if (fanControl_) {
        const auto& sensors = store_.sensors();
        const std::vector<FanReading> fans = sensors ? sensors->fans : std::vector<FanReading>{};
        // Handing the block new fans rebuilds its controls; while a mode other
        // than automatic shows sliders or a curve, only a change of the fans
        // themselves may do so, or every reading would end a drag.
        const auto sameFans = [&] {
            const auto& shown = handedFans_;
            return std::equal(shown.begin(), shown.end(), fans.begin(), fans.end(), [](const FanReading& a, const FanReading& b) {
                return a.index == b.index && a.minRPM == b.minRPM && a.maxRPM == b.maxRPM;
            });
        };
        if (fanController_->mode().kind() == FanModeKind::automatic || !sameFans()) {
            handedFans_ = fans;
            fanControl_->setFans(fans);
        }
    }
    updateGeometry();
    placeFanControl();
    update();
}

qreal SensorsPanel::fanRowHeight() const { return HUDTheme::of(this).density == HUDDensity::compact ? 20 : 27; }

qreal SensorsPanel::fanControlHeight(qreal width) const
{
    if (!fanControl_ || fanControl_->isHidden()) return 0;
    const int w = static_cast<int>(width);
    return fanControl_->hasHeightForWidth() ? fanControl_->heightForWidth(w) : fanControl_->sizeHint().height();
}

void SensorsPanel::placeFanControl()
{
    if (!fanControl_) return;
    layout(width(), nullptr, nullptr);
    if (fanControlRect_) fanControl_->setGeometry(fanControlRect_->toRect());
}

void SensorsPanel::resizeEvent(QResizeEvent* event)
{
    HardwareCard::resizeEvent(event);
    placeFanControl();
}

bool SensorsPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == fanControl_ && (event->type() == QEvent::LayoutRequest || event->type() == QEvent::ShowToParent ||
                                   event->type() == QEvent::HideToParent)) {
        updateGeometry();
        placeFanControl();
        update();
    }
    return HardwareCard::eventFilter(watched, event);
}

void SensorsPanel::setShowAll(bool show)
{
    if (show == showAll_) return;
    showAll_ = show;
    updateGeometry();
    update();
}

std::optional<double> SensorsPanel::fanFraction(const FanReading& fan)
{
    if (!fan.maxRPM || !(*fan.maxRPM > 0)) return std::nullopt;
    const double f = fan.rpm / *fan.maxRPM;
    return std::isnan(f) ? 0.0 : std::clamp(f, 0.0, 1.0);
}

QString SensorsPanel::fanAccessibilityLabel(const FanReading& fan)
{
    std::string label = fan.name() + " " + SensorFormat::rpmText(fan.rpm);
    if (const auto f = fanFraction(fan)) label += ", " + ZentrolFormat::percent(*f) + " of maximum";
    return localized(label);
}

QString SensorsPanel::allSensorsHeader(const SensorSnapshot& snapshot)
{
    return localized("All Sensors") + " (" + QString::number(snapshot.temperatures.size()) + ")";
}

QSize SensorsPanel::minimumSizeHint() const
{
    QSize size = HardwareCard::minimumSizeHint();
    if (fanControl_ && !fanControl_->isHidden())
        size.setWidth(std::max(size.width(), fanControl_->minimumSizeHint().width() + 2 * padding));
    return size;
}

QSize SensorsPanel::sizeHint() const
{
    const int width = std::max(360, minimumSizeHint().width());
    return {width, heightForWidth(width)};
}

int SensorsPanel::heightForWidth(int width) const
{
    return static_cast<int>(std::ceil(layout(width, nullptr, nullptr)));
}

// Lays the content out for a card `width` wide, painting when given a painter;
// returns the card's height.
std::vector<PaintedElement> SensorsPanel::paintedElements() const
{
    std::vector<PaintedElement> elements;
    layout(width(), nullptr, nullptr, &elements);
    return elements;
}

qreal SensorsPanel::layout(qreal width, QPainter* p, const HardwareStyle* s, std::vector<PaintedElement>* elements) const
{
    const auto element = [elements](QRectF rect, const QString& name, QAccessible::Role role = QAccessible::StaticText,
                                     std::function<void()> press = {}) {
        if (elements) elements->push_back({rect.toAlignedRect(), role, name, {}, std::move(press)});
    };
    const qreal inner = width - 2 * padding;
    qreal y = padding;
    const QFont callout = HardwareStyle::font(HalvoraType::Style::callout);
    const QFont label = HardwareStyle::font(HalvoraType::Style::sectionLabel);
    const qreal labelHeight = std::ceil(QFontMetricsF(label).height());
    const auto& sensors = store_.sensors();

    if (!sensors || sensors->isEmpty()) {
        const QString text = !sensors ? "Reading sensors…" : "Temperature sensors aren’t readable on this Mac.";
        const qreal h = std::max<qreal>(QFontMetricsF(callout).height(), 20);
        if (p) paintText(*p, QRectF(padding, y, inner, !sensors ? 72 - 2 * padding : h), text, callout, s->textSecondary);
        element(QRectF(padding, y, inner, h), localized(text.toStdString()));
        return !sensors ? 72 : y + h + padding;
    }

    // Hottest row.
    qreal x = padding;
    const QFont big = [] {
        QFont f = HardwareStyle::numberFont(HalvoraType::Style::body);
        f = HardwareStyle::sized(f, 28);
        return f;
    }();
    const qreal bigHeight = std::ceil(QFontMetricsF(big).height());
    bool anyHottest = false;
    for (const Slot& slot : hottestSlots) {
        const auto hottest = sensors->hottest(slot.group);
        if (!hottest) continue;
        anyHottest = true;
        const QString number = q(SensorFormat::compactTemperatureText(hottest->celsius));
        const qreal cellWidth = std::max(QFontMetricsF(big).horizontalAdvance(number), QFontMetricsF(label).horizontalAdvance(slot.title));
        if (p) {
            paintText(*p, QRectF(x, y, cellWidth + 4, labelHeight), slot.title, label, s->textSecondary);
            paintText(*p, QRectF(x, y + labelHeight + 2, cellWidth + 4, bigHeight), number, big, s->text);
        }
        element(QRectF(x, y, cellWidth + 4, labelHeight + 2 + bigHeight),
                "Hottest " + localized(slot.title) + " " + q(SensorFormat::temperatureText(hottest->celsius)));
        x += cellWidth + 24;
    }
    if (anyHottest) y += labelHeight + 2 + bigHeight + 12;

    // Fans.
    if (!sensors->fans.empty()) {
        if (p) paintText(*p, QRectF(padding, y, inner, labelHeight), localized(sensors->fans.size() == 1 ? "Fan" : "Fans"), label, s->textSecondary);
        y += labelHeight + 6;
        const qreal rowHeight = fanRowHeight();
        const QFont number = HardwareStyle::numberFont(HalvoraType::Style::callout, QFont::Medium);
        for (const FanReading& fan : sensors->fans) {
            if (p) {
                const qreal mid = y + rowHeight / 2;
                paintText(*p, QRectF(padding, y, 52, rowHeight), localized(fan.name()), callout, s->text);
                const qreal barLeft = padding + 52 + 10;
                const qreal barRight = padding + inner - 40 - 10 - 78 - 10;
                QPainterPath track;
                track.addRoundedRect(QRectF(barLeft, mid - 2, barRight - barLeft, 4), 2, 2);
                p->fillPath(track, s->faintFill);
                if (const auto f = fanFraction(fan); f && *f > 0) {
                    QPainterPath fill;
                    fill.addRoundedRect(QRectF(barLeft, mid - 2, (barRight - barLeft) * *f, 4), 2, 2);
                    p->fillPath(fill, s->accent);
                }
                paintText(*p, QRectF(barRight + 10, y, 78, rowHeight), q(SensorFormat::rpmText(fan.rpm)), number, s->text,
                          Qt::AlignRight | Qt::AlignVCenter);
                const auto f = fanFraction(fan);
                paintText(*p, QRectF(padding + inner - 40, y, 40, rowHeight),
                          q(f ? ZentrolFormat::percent(*f) : std::string(ZentrolFormat::placeholder)), number,
                          s->textSecondary, Qt::AlignRight | Qt::AlignVCenter);
            }
            element(QRectF(padding, y, inner, rowHeight), fanAccessibilityLabel(fan));
            y += rowHeight;
        }
        fanControlRect_.reset();
        if (const qreal h = fanControlHeight(inner); h > 0) {
            fanControlRect_ = QRectF(padding, y, inner, h);
            y += h;
        }
        y += 12;
    }

    // All sensors.
    if (!sensors->temperatures.empty()) {
        const qreal headerHeight = 20;
        disclosure_ = QRectF(padding, y, inner, headerHeight);
        if (p) {
            HalvoraSymbol::paint(*p, "chevron.right", QRectF(padding - 2, y + 3, 14, 14), 9, s->textSecondary, true);
            if (showAll_) {
                // Drawn turned down while open.
                p->save();
                p->fillRect(QRectF(padding - 2, y + 2, 15, 16), s->surface);
                p->translate(padding + 5, y + 10);
                p->rotate(90);
                HalvoraSymbol::paint(*p, "chevron.right", QRectF(-7, -7, 14, 14), 9, s->textSecondary, true);
                p->restore();
            }
            paintText(*p, QRectF(padding + 16, y, inner - 16, headerHeight), allSensorsHeader(*sensors), label, s->textSecondary);
        }
        auto* self = const_cast<SensorsPanel*>(this);
        element(disclosure_, allSensorsHeader(*sensors), QAccessible::Button, [self] { self->setShowAll(!self->showAll_); });
        y += headerHeight;
        if (showAll_) {
            y += 6;
            const QFont value = HardwareStyle::numberFont(HalvoraType::Style::callout, QFont::Medium);
            const int columns = std::max(1, static_cast<int>((inner + 18) / (200 + 18)));
            const qreal columnWidth = (inner - 18 * (columns - 1)) / columns;
            for (const auto& [group, readings] : sensors->grouped()) {
                QColor accent = s ? s->accentText : QColor();
                if (p) paintText(*p, QRectF(padding, y, inner, labelHeight), q(std::string(displayName(group))), label, accent);
                y += labelHeight + 2;
                for (size_t i = 0; i < readings.size(); ++i) {
                    const int column = static_cast<int>(i % static_cast<size_t>(columns));
                    const qreal cx = padding + column * (columnWidth + 18);
                    if (p) {
                        const QString temp = q(SensorFormat::temperatureText(readings[i].celsius));
                        const qreal tw = QFontMetricsF(value).horizontalAdvance(temp);
                        paintText(*p, QRectF(cx, y, columnWidth - tw - 8, 20), localized(readings[i].label), callout, s->text);
                        paintText(*p, QRectF(cx, y, columnWidth, 20), temp, value, s->text, Qt::AlignRight | Qt::AlignVCenter);
                    }
                    element(QRectF(cx, y, columnWidth, 20),
                            localized(readings[i].label) + " " + q(SensorFormat::temperatureText(readings[i].celsius)));
                    if (column == columns - 1 || i + 1 == readings.size()) y += 22;
                }
                y += 8;
            }
        }
    }
    return y + padding - (y > padding ? 8 : 0);
}

void SensorsPanel::paintContent(QPainter& painter, const HardwareStyle& style) { layout(width(), &painter, &style); }

void SensorsPanel::mousePressEvent(QMouseEvent* event)
{
    if (disclosure_.contains(event->position())) {
        setShowAll(!showAll_);
        return;
    }
    HardwareCard::mousePressEvent(event);
}

}  // namespace zentrol
