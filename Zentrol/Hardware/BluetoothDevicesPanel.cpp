#include "Zentrol/Hardware/BluetoothDevicesPanel.h"

#include <QPainter>
#include <QPainterPath>

#include "Zentrol/Hardware/BluetoothBatteryStore.h"
#include "Zentrol/Views/HUDTheme.h"
#include "Zentrol/Views/Localized.h"
#include "core/system/BluetoothLowBatteryTracker.h"
#include "halvora/HalvoraSymbol.h"
#include "halvora/HalvoraToggle.h"
#include "zentrol/platform/SettingsStore.h"

namespace zentrol {

BluetoothDevicesPanel::BluetoothDevicesPanel(BluetoothBatteryStore& store, SettingsStore& settings, bool compact,
                                             std::function<void()> askForNotices, QWidget* parent)
    : HardwareCard("Devices", parent),
      store_(store),
      settings_(settings),
      compact_(compact),
      askForNotices_(std::move(askForNotices))
{
    if (!compact_) {
        toggle_ = new HalvoraToggle(localized("Notify when low"), this);
        toggle_->setCheckable(true);
        toggle_->setChecked(store_.notifyWhenLow());
        toggle_->setToolTip(QString("Notify when a device drops below %1%.").arg(BluetoothLowBatteryTracker::lowThreshold));
        connect(toggle_, &QAbstractButton::toggled, this, [this](bool on) {
            (void)settings_.set(BluetoothLowBatteryTracker::defaultsKey, PlistValue::boolean(on));
            // A notice needs the permission to post one; the answer shows elsewhere.
            if (on && askForNotices_) askForNotices_();
            store_.start();
        });
    }
    connect(&store_, &BluetoothBatteryStore::devicesChanged, this, &BluetoothDevicesPanel::refresh);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    refresh();
}

BluetoothDevicesPanel::~BluetoothDevicesPanel()
{
    if (registered_) store_.removeViewer();
}

void BluetoothDevicesPanel::showEvent(QShowEvent*)
{
    if (!registered_) {
        registered_ = true;
        store_.addViewer();
    }
}

void BluetoothDevicesPanel::hideEvent(QHideEvent*)
{
    // An empty list hides the panel too, and it must keep reading then.
    if (registered_ && !store_.devices().empty()) {
        registered_ = false;
        store_.removeViewer();
    }
}

void BluetoothDevicesPanel::refresh()
{
    updateGeometry();
    resizeEvent(nullptr);
    update();
}

qreal BluetoothDevicesPanel::rowHeight() const { return HUDTheme::of(this).density == HUDDensity::compact ? 20 : 27; }

StatusLevel BluetoothDevicesPanel::level(const BluetoothBatteryDevice& device)
{
    const int64_t lowest = device.lowestPercent();
    if (lowest <= 14) return StatusLevel::critical;
    if (lowest <= 24) return StatusLevel::elevated;
    return StatusLevel::normal;
}

qreal BluetoothDevicesPanel::rowTop() const
{
    if (compact_) return std::ceil(QFontMetricsF(HardwareStyle::font(HalvoraType::Style::sectionLabel)).height()) + 3 + 2;
    return std::max<qreal>(contentTop(), toggleTop() + (toggle_ ? toggle_->sizeHint().height() : 0) + 8);
}

// The switch is centred on the heading's line, as one row.
qreal BluetoothDevicesPanel::toggleTop() const
{
    if (!toggle_) return padding;
    return std::max<qreal>(2, std::round(titleRect().center().y() - toggle_->sizeHint().height() / 2.0));
}

QSize BluetoothDevicesPanel::sizeHint() const
{
    const auto n = store_.devices().size();
    if (n == 0) return {0, 0};
    const qreal rows = n * rowHeight() + (n - 1) * 2;
    return {320, static_cast<int>(std::ceil(rowTop() + rows + (compact_ ? 0 : padding)))};
}

void BluetoothDevicesPanel::resizeEvent(QResizeEvent*)
{
    if (!toggle_) return;
    const QSize hint = toggle_->sizeHint();
    toggle_->setGeometry(width() - padding - hint.width(), static_cast<int>(toggleTop()), hint.width(), hint.height());
    toggle_->setVisible(!store_.devices().empty());
}

void BluetoothDevicesPanel::paintEvent(QPaintEvent* event)
{
    if (store_.devices().empty()) return;
    if (!compact_) {
        HardwareCard::paintEvent(event);
        return;
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const HardwareStyle s = HardwareStyle::of(this);
    const QFont label = HardwareStyle::font(HalvoraType::Style::sectionLabel);
    HardwareCardText::paint(p, QRectF(0, 0, width(), QFontMetricsF(label).height()), localized("Devices"), label, s.textSecondary);
    paintContent(p, s);
}

void BluetoothDevicesPanel::paintContent(QPainter& p, const HardwareStyle& s)
{
    const qreal left = compact_ ? 0 : padding;
    const qreal width = this->width() - 2 * left;
    qreal y = rowTop();
    if (!compact_) {
        // The heading sits level with the switch.
        y = rowTop();
    }
    const QFont name = HardwareStyle::font(HalvoraType::Style::callout);
    const QFont number = HardwareStyle::numberFont(HalvoraType::Style::callout, QFont::Medium);
    for (const BluetoothBatteryDevice& device : store_.devices()) {
        const StatusLevel lvl = level(device);
        const QRectF row(left, y, width, rowHeight());
        QColor bar = lvl == StatusLevel::normal ? s.accent : s.level(static_cast<int>(lvl));
        bar.setAlphaF(s.dark ? 0.16 : 0.12);
        QPainterPath path;
        path.addRoundedRect(QRectF(row.left(), row.top(), std::max<int64_t>(0, device.lowestPercent()) * row.width() / 100.0, row.height()), 4, 4);
        p.fillPath(path, bar);
        const QString levels = QString::fromStdString(device.summaryText());
        const qreal numberWidth = QFontMetricsF(number).horizontalAdvance(levels);
        qreal right = row.right() - 8;
        HardwareCardText::paint(p, QRectF(right - numberWidth - 1, row.top(), numberWidth + 2, row.height()), levels, number,
                                lvl == StatusLevel::normal ? s.text : s.level(static_cast<int>(lvl)),
                                Qt::AlignRight | Qt::AlignVCenter);
        right -= numberWidth + 8;
        if (lvl != StatusLevel::normal) {
            p.setPen(Qt::NoPen);
            p.setBrush(s.level(static_cast<int>(lvl)));
            p.drawEllipse(QPointF(right - 3, row.center().y()), 3, 3);
            right -= 6 + 8;
        }
        const qreal nameLeft = row.left() + 8 + 18 + 8;
        HalvoraSymbol::paint(p, QString::fromLatin1(symbolName(device.kind).data()),
                             QRectF(row.left() + 8, row.center().y() - 9, 18, 18), 11, s.textSecondary);
        HardwareCardText::paint(p, QRectF(nameLeft, row.top(), right - 8 - nameLeft, row.height()),
                                QString::fromStdString(device.name), name, s.text, Qt::AlignLeft | Qt::AlignVCenter,
                                Qt::ElideMiddle);
        y += rowHeight() + 2;
    }
}

}  // namespace zentrol
