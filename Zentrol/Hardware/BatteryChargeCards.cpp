#include "Zentrol/Hardware/BatteryChargeCards.h"

#include <QPainter>

#include "Zentrol/Live/HardwareStore.h"
#include "Zentrol/Views/Localized.h"
#include "core/system/BatteryDetails.h"
#include "core/system/BatterySessionTracker.h"

namespace zentrol {
namespace {

QFont valueFont()
{
    QFont f = HardwareStyle::numberFont(HalvoraType::Style::body);
    f = HardwareStyle::sized(f, 24);
    return f;
}

}  // namespace

BatteryChargeCards::BatteryChargeCards(HardwareStore& store, QWidget* parent)
    : HardwareCard("Charge history", parent), store_(store)
{
    connect(&store_, &HardwareStore::batterySessionsChanged, this, [this] {
        updateGeometry();
        update();
    });
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

std::vector<BatteryChargeCards::Card> BatteryChargeCards::cards(const BatterySessionTracker& tracker)
{
    std::vector<Card> out;
    const auto last = tracker.lastSession();
    if (!last) return out;
    out.push_back({"Last charge lasted", QString::fromStdString(BatteryTimeRemaining::durationText(last->awakeSeconds)),
                   QString::number(last->startPercent) + "% → " + QString::number(last->endPercent) + "%, awake time"});
    if (const auto hours = tracker.typicalHours100To20()) {
        const size_t n = std::min<size_t>(tracker.sessions().size(), 10);
        out.push_back({"Usually 100% → 20%", QString::fromStdString(BatteryTimeRemaining::durationText(*hours * 3600)),
                       "From " + QString::number(n) + (n == 1 ? " charge" : " charges")});
    }
    return out;
}

QSize BatteryChargeCards::sizeHint() const
{
    const bool empty = !store_.batterySessions().lastSession();
    const QFontMetricsF label(HardwareStyle::font(HalvoraType::Style::sectionLabel));
    const QFontMetricsF value(valueFont());
    const QFontMetricsF caption(HardwareStyle::font(HalvoraType::Style::subheadline));
    const qreal body = empty ? 40 : label.height() + 2 + value.height() + 2 + caption.height();
    return {360, static_cast<int>(std::ceil(contentTop() + body + padding))};
}

void BatteryChargeCards::paintContent(QPainter& p, const HardwareStyle& s)
{
    const auto all = cards(store_.batterySessions());
    if (all.empty()) {
        paintText(p, QRectF(padding, contentTop(), width() - 2 * padding, 40), localized("Unplug once to learn your battery."),
                  HardwareStyle::font(HalvoraType::Style::callout), s.textSecondary);
        return;
    }
    const QFont label = HardwareStyle::font(HalvoraType::Style::sectionLabel);
    const QFont value = valueFont();
    const QFont caption = HardwareStyle::font(HalvoraType::Style::subheadline);
    const qreal lh = std::ceil(QFontMetricsF(label).height());
    const qreal vh = std::ceil(QFontMetricsF(value).height());
    const qreal ch = std::ceil(QFontMetricsF(caption).height());
    qreal x = padding;
    for (const Card& card : all) {
        const QString titleText = localized(card.title.toStdString());
        const QString captionText = localized(card.caption.toStdString());
        const qreal w = std::max({QFontMetricsF(label).horizontalAdvance(titleText),
                                  QFontMetricsF(value).horizontalAdvance(card.value),
                                  QFontMetricsF(caption).horizontalAdvance(captionText)}) + 2;
        qreal y = contentTop();
        paintText(p, QRectF(x, y, w, lh), titleText, label, s.textSecondary);
        y += lh + 2;
        paintText(p, QRectF(x, y, w, vh), card.value, value, s.text);
        y += vh + 2;
        paintText(p, QRectF(x, y, w, ch), captionText, caption, s.textSecondary);
        x += w + 24;
    }
}

}  // namespace zentrol
