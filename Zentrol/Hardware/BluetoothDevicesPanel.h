#pragma once

#include "Zentrol/Hardware/HardwareCard.h"
#include "core/common/StatusLevel.h"
#include "core/system/BluetoothBatteryDevice.h"

namespace zentrol {

class BluetoothBatteryStore;
class HalvoraToggle;
class SettingsStore;

// The battery levels of connected Bluetooth devices: a card with a
// "Notify when low" switch (full), or a titled list (compact). Shows
// nothing at all while no device reports a level. Keeps the store reading
// while shown.
class BluetoothDevicesPanel : public HardwareCard {
    Q_OBJECT
public:
    BluetoothDevicesPanel(BluetoothBatteryStore& store, SettingsStore& settings, bool compact = false,
                          bool compactDensity = false, QWidget* parent = nullptr);
    ~BluetoothDevicesPanel() override;

    static StatusLevel level(const BluetoothBatteryDevice& device);
    HalvoraToggle* notifySwitch() const { return toggle_; }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int) const override { return sizeHint().height(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void paintContent(QPainter& painter, const HardwareStyle& style) override;
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    qreal rowTop() const;
    qreal toggleTop() const;
    void refresh();

    BluetoothBatteryStore& store_;
    SettingsStore& settings_;
    bool compact_;
    qreal rowHeight_;
    HalvoraToggle* toggle_ = nullptr;
    bool registered_ = false;
};

}  // namespace zentrol
