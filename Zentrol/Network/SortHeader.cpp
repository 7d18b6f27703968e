#include "Zentrol/Network/SortHeader.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include "Zentrol/Network/NetworkStyle.h"
#include "zentrol/platform/SettingsStore.h"

namespace zentrol {

NetworkSort::State NetworkSort::clicked(State current, NetworkTrafficSortKey key)
{
    if (current.key != key) return {key, key == NetworkTrafficSortKey::name};
    return {key, !current.ascending};
}

NetworkSort::NetworkSort(SettingsStore* settings, QObject* parent) : QObject(parent), settings_(settings)
{
    if (!settings_) return;
    if (const auto raw = settings_->stringValue(keySetting))
        state_.key = fromRawValue<NetworkTrafficSortKey>(*raw).value_or(NetworkTrafficSortKey::download);
    state_.ascending = settings_->boolValue(ascendingSetting);
}

void NetworkSort::click(NetworkTrafficSortKey key)
{
    state_ = clicked(state_, key);
    if (settings_) {
        (void)settings_->setString(keySetting, std::string(rawValue(state_.key)));
        (void)settings_->setBool(ascendingSetting, state_.ascending);
    }
    emit changed();
}

SortHeader::SortHeader(const QString& title, NetworkTrafficSortKey key, NetworkSort& sort, Qt::Alignment alignment,
                       QWidget* parent)
    : QWidget(parent), title_(title), key_(key), sort_(sort), alignment_(alignment)
{
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(QStringLiteral("Sort by ") + title);
    connect(&sort_, &NetworkSort::changed, this, qOverload<>(&QWidget::update));
}

QSize SortHeader::sizeHint() const
{
    const QFontMetricsF metrics(NetworkStyle::font(HalvoraType::Style::sectionLabel));
    return QSize(static_cast<int>(metrics.horizontalAdvance(title_) + 14), static_cast<int>(metrics.height() + 2));
}

void SortHeader::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const bool current = sort_.state().key == key_;
    p.setFont(NetworkStyle::font(HalvoraType::Style::sectionLabel));
    const QColor color = current ? NetworkStyle::text(this) : NetworkStyle::textSecondary(this);
    p.setPen(color);
    const qreal arrow = current ? 11 : 0;
    const QFontMetricsF metrics(p.font());
    const qreal textWidth = std::min<qreal>(metrics.horizontalAdvance(title_), width() - arrow);
    qreal x = alignment_ & Qt::AlignRight ? width() - textWidth - arrow : 0;
    NetworkStyle::drawText(p, QRectF(x, 0, textWidth + 1, height()), title_, Qt::AlignLeft);
    if (current)
        NetworkStyle::paintSortArrow(p, QRectF(x + textWidth + 2, 0, 9, height()), sort_.state().ascending, color);
}

void SortHeader::mouseReleaseEvent(QMouseEvent* event)
{
    if (rect().contains(event->position().toPoint())) sort_.click(key_);
}

RecordingBadge::RecordingBadge(QWidget* parent) : QWidget(parent)
{
    setToolTip(QStringLiteral("The Traffic Inspector is capturing. Captured data stays in memory unless you export it."));
    setAccessibleName(QStringLiteral("Traffic Inspector is recording"));
}

QColor RecordingBadge::fill(bool dark)
{
    QColor c = NetworkStyle::red();
    c.setAlphaF(dark ? 0.22 : 0.12);
    return c;
}

QSize RecordingBadge::sizeHint() const
{
    const QFontMetricsF metrics(NetworkStyle::font(HalvoraType::Style::caption));
    return QSize(static_cast<int>(8 + 7 + 5 + metrics.horizontalAdvance(QStringLiteral("Recording")) + 8 + 1),
                 static_cast<int>(metrics.height() + 6));
}

void RecordingBadge::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    p.setPen(Qt::NoPen);
    p.setBrush(fill(NetworkStyle::isDark(this)));
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    p.setBrush(NetworkStyle::red());
    p.drawEllipse(QRectF(8, r.center().y() - 3.5, 7, 7));
    p.setPen(NetworkStyle::red());
    p.setFont(NetworkStyle::font(HalvoraType::Style::caption));
    NetworkStyle::drawText(p, QRectF(20, 0, r.width() - 28, r.height()), QStringLiteral("Recording"), Qt::AlignLeft);
}

}  // namespace zentrol
