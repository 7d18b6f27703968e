#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "core/common/Clock.h"
#include "core/common/StatusLevel.h"
#include "core/status/MenuBarMetric.h"
#include "halvora/SoftCapsuleButton.h"

class QLabel;
class QVBoxLayout;

namespace zentrol {

class AppWindows;
class AppsBehindList;
class BluetoothBatteryStore;
class BluetoothDevicesPanel;
class KeepingAwakeList;
class ProcessMonitor;
class SettingsStore;
struct OverviewContext;
class TimelineModel;
class ZentrolNavigation;

// What the popover panels read and act on.
struct MenuBarPanelContext {
    ProcessMonitor& monitor;
    TimelineModel& timeline;
    ZentrolNavigation& navigation;
    AppWindows* windows = nullptr;
    const Clock& clock;
    std::function<std::optional<Date>()> lastAlertDate;
    std::function<void()> close;  // closes the popover
    // The battery detail's Bluetooth devices; none leaves them out.
    BluetoothBatteryStore* bluetooth = nullptr;
    SettingsStore* settings = nullptr;

    // Brings the main window forward (and closes the popover).
    void openMain() const;
    void openWindow(const char* id) const;
};

QWidget* makeMetricPanel(MenuBarMetric metric, MenuBarPanelContext context);
QWidget* makeDashboardPanel(MenuBarPanelContext context);

// The status colour of a level in the user's palette, for the popovers:
// the main window's, from the theme where `where` is drawn.
QColor menuBarLevelUIColor(StatusLevel level, const QWidget* where);
// The same for the level's word, as text on the popover's background.
QColor menuBarLevelWordColor(StatusLevel level, const QWidget* where);

// The bottom of every popover: the update notice while one waits, the main
// button (Return presses it), an optional second button and the gear menu
// with About, Settings, updates, Help and Quit.
class MenuBarFooter final : public QWidget {
    Q_OBJECT
public:
    MenuBarFooter(QString primaryTitle, std::function<void()> primary, std::optional<QString> secondaryTitle,
                  std::function<void()> secondary, MenuBarPanelContext context, QWidget* parent = nullptr);

    void setPrimaryTitle(const QString& title);
    void triggerPrimary();
    SoftCapsuleButton* primaryButton() const { return primary_; }
    SoftCapsuleButton* secondaryButton() const { return secondary_; }
    // The gear menu's shown item titles, in order ("" for a divider).
    QStringList menuTitles() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    SoftCapsuleButton::Prominence mainProminence() const;

    std::function<void()> primaryAction_;
    SoftCapsuleButton* primary_ = nullptr;
    SoftCapsuleButton* secondary_ = nullptr;
    class QMenu* menu_ = nullptr;
};

// What a metric's number is and who is behind it: title and status, the
// value, its chart, a breakdown line and the apps that drive it.
class MenuBarMetricDetail final : public QWidget {
    Q_OBJECT
public:
    MenuBarMetricDetail(MenuBarMetric metric, MenuBarPanelContext context, QWidget* parent = nullptr);
    ~MenuBarMetricDetail() override;
    MenuBarMetric metric() const { return metric_; }
    // The one-line breakdown under the chart ("User 12% · System 4%").
    static QString breakdown(MenuBarMetric metric, const ProcessMonitor& monitor);
    QString breakdownText() const;
    QStringList appNames() const;
    QSize sizeHint() const override;
    // The apps behind the number, as the Overview ranks them (cpu, memory,
    // disk and battery details).
    AppsBehindList* appsList() const { return apps_; }
    // The network apps section (the five busiest apps), only in the network detail.
    QWidget* networkApps() const { return networkApps_; }
    // The battery detail's compact lists: who keeps the machine awake, and
    // the Bluetooth devices' batteries (none in other details).
    KeepingAwakeList* awakeList() const { return awake_; }
    BluetoothDevicesPanel* bluetoothPanel() const { return bluetooth_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int appsTop() const;
    int appsBottom() const;
    void refreshApps();
    void placeApps();
    void placeBatteryExtras();

    MenuBarMetric metric_;
    MenuBarPanelContext context_;
    std::unique_ptr<OverviewContext> overview_;  // what the apps list reads
    AppsBehindList* apps_ = nullptr;
    QWidget* networkApps_ = nullptr;
    KeepingAwakeList* awake_ = nullptr;
    BluetoothDevicesPanel* bluetooth_ = nullptr;
};

// The popover of one metric item: the machine's verdict, the detail and the footer.
class MenuBarMetricPanel final : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 300;
    MenuBarMetricPanel(MenuBarMetric metric, MenuBarPanelContext context, QWidget* parent = nullptr);
    ~MenuBarMetricPanel() override;
    MenuBarFooter* footer() const { return footer_; }
    QString verdict() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void openAction();

    MenuBarMetric metric_;
    MenuBarPanelContext context_;
    MenuBarFooter* footer_ = nullptr;
    QPointer<ProcessMonitor> monitorAlive_;  // the app may end with the popover open
    bool registered_ = false;
};

// The dashboard item's popover: the whole machine in seven tiles, the
// busiest apps and the way to Optimize; a tile of a menu-bar metric swaps
// the grid for that metric's detail.
class DashboardPanel final : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 320;
    explicit DashboardPanel(MenuBarPanelContext context, QWidget* parent = nullptr);
    ~DashboardPanel() override;

    std::optional<MenuBarMetric> detail() const { return detail_; }
    // The busiest apps under the tiles (none while a detail is shown).
    AppsBehindList* busiestApps() const;
    void showDetail(MenuBarMetric metric);
    void showGrid();
    void tileClicked(TileKind kind);
    MenuBarFooter* footer() const { return footer_; }
    StatusLevel overallLevel() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuildContent();
    void refreshBusiest();
    void openAction();

    MenuBarPanelContext context_;
    std::unique_ptr<OverviewContext> overview_;  // what the busiest apps read
    std::optional<MenuBarMetric> detail_;
    QPointer<AppsBehindList> busiest_;
    QWidget* content_ = nullptr;
    QWidget* body_ = nullptr;  // scrolls the content over the footer
    QVBoxLayout* layout_ = nullptr;
    MenuBarFooter* footer_ = nullptr;
    QPointer<ProcessMonitor> monitorAlive_;  // the app may end with the popover open
    bool registered_ = false;
};

}  // namespace zentrol
