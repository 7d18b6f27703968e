#pragma once

#include <functional>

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
// while shown. Rows follow the density of the appearance settings.
class BluetoothDevicesPanel : public HardwareCard {
    Q_OBJECT
public:
    // `askForNotices`: asks for permission to post notifications, each time
    // the switch is turned on.
    BluetoothDevicesPanel(BluetoothBatteryStore& store, SettingsStore& settings, bool compact = false,
                          std::function<void()> askForNotices = {}, QWidget* parent = nullptr);
    ~BluetoothDevicesPanel() override;

    static StatusLevel level(const BluetoothBatteryDevice& device);
    // 20 points in the compact density, 27 in the regular one.
    qreal rowHeight() const;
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
    std::function<void()> askForNotices_;
    HalvoraToggle* toggle_ = nullptr;
    bool registered_ = false;
};

}  // namespace zentrol
