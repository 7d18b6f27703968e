#pragma once

#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Zentrol/MenuBar/MenuBarControl.h"
#include "Zentrol/MenuBar/MenuBarPopover.h"
#include "Zentrol/MenuBar/StatusBarHost.h"
#include "core/common/Clock.h"
#include "core/common/UUID.h"
#include "core/status/DashboardItemState.h"
#include "core/status/MenuBarVisibilityState.h"

class QWidget;

namespace zentrol {

class AppWindows;
class BluetoothBatteryStore;
class ProcessMonitor;
class SamplerDemandBoard;
class SettingsStore;
class TimelineModel;
class ZentrolNavigation;

// The menu bar: one status item per metric and one for the dashboard, made
// visible or hidden from the settings, redrawn from the live monitor on
// every tick when their content changed, and one popover shared by all of
// them. It also tells the monitor and the hardware sampler what it needs in
// the background and decides between a task-bar entry and a tray-only app.
// GUI thread only; lives as long as the application.
class MenuBarController final : public MenuBarControl {
    Q_OBJECT
public:
    struct Dependencies {
        ProcessMonitor& monitor;
        TimelineModel& timeline;
        ZentrolNavigation& navigation;
        SettingsStore& settings;
        StatusBarHost& host;
        SamplerDemandBoard& demands;
        const Clock& clock;
        AppWindows* windows = nullptr;  // none: the popovers open no window
        // When the last alert notification was posted; none before any.
        std::function<std::optional<Date>()> lastAlertDate;
        // true: tray only (no task-bar entry).
        std::function<void(bool accessory)> setAccessoryPolicy;
        // The desktop's increase-contrast option.
        std::function<bool()> increaseContrast;
        // The Bluetooth batteries the battery popover lists; none leaves them out.
        BluetoothBatteryStore* bluetooth = nullptr;
    };

    static constexpr double reopenGuardSeconds = 0.3;

    explicit MenuBarController(Dependencies dependencies, QObject* parent = nullptr);
    ~MenuBarController() override;

    // The running app's menu bar: the system tray as the status area, the
    // shared demand board, the desktop's contrast option, and the app's
    // activation policy through `setAccessoryPolicy`.
    static MenuBarController* makeForApp(ProcessMonitor& monitor, TimelineModel& timeline,
                                         ZentrolNavigation& navigation, SettingsStore& settings, AppWindows& windows,
                                         std::function<void(bool accessory)> setAccessoryPolicy, QObject* parent,
                                         std::function<std::optional<Date>()> lastAlertDate = {},
                                         BluetoothBatteryStore* bluetooth = nullptr);

    bool toggleDropdown() override;
    // A click on an item: a second click closes its popover, a click on
    // another item switches, a click right after the popover closed by it does nothing.
    void itemClicked(const std::string& identifier);
    // After an alert notification was posted: the badge follows at once.
    void alertPosted();
    // After the desktop's contrast option changed.
    void contrastChanged();
    // Reads the settings again; unforced, nothing happens when none of the menu bar's settings changed.
    void rebuild(bool force);
    // Redraws the dashboard and each visible metric item whose content changed.
    void redrawAll();

    // --- What it shows (for tests and the settings preview) ---
    const std::map<MenuBarItemID, std::unique_ptr<StatusItem>>& items() const { return items_; }
    const MenuBarVisibilityState& visibility() const { return visibility_; }
    std::optional<MenuBarItemID> popoverItem() const { return popoverItem_; }
    MenuBarPopover* popover() const { return popover_; }
    std::optional<StatusLevel> badgeLevel() const;
    std::optional<bool> lastAccessoryPolicy() const { return accessory_; }
    int drawCount() const { return drawCount_; }

private:
    void environmentChanged();
    MenuBarController(Dependencies dependencies, QObject* parent, std::unique_ptr<StatusBarHost> host);
    void settleStoredLayout();
    void synchroniseItems();
    void createItem(const MenuBarItemID& item);
    void updateMetricItem(MenuBarMetric metric);
    void updateDashboardItem();
    void openPopover(const MenuBarItemID& item);
    void closePopover();
    void popoverClosed();
    void applyDockIconPolicy(bool anyItemVisible);
    void scheduleRedraw();
    void scheduleRebuild();
    bool increaseContrast() const;

    std::unique_ptr<StatusBarHost> ownedHost_;  // before deps_, which may refer to it
    Dependencies deps_;
    std::map<MenuBarItemID, std::unique_ptr<StatusItem>> items_;
    std::map<MenuBarItemID, std::string> renderedKeys_;
    std::optional<DashboardItemState> renderedDashboard_;
    bool increaseContrast_ = false;
    MenuBarVisibilityState visibility_;
    std::map<MenuBarMetric, MenuBarItemStyle> styles_;
    MenuBarPalette palette_ = MenuBarPalette::standard;
    bool dockPreference_ = true;
    MenuBarDrawOptions drawOptions_;
    bool loaded_ = false;
    UUID coreDemandToken_;
    QPointer<MenuBarPopover> popover_;
    std::optional<MenuBarItemID> popoverItem_;
    std::optional<std::pair<MenuBarItemID, Date>> lastClosed_;
    int settingsObserver_ = -1;
    bool redrawQueued_ = false;
    bool rebuildQueued_ = false;
    std::optional<bool> accessory_;
    int drawCount_ = 0;
};

}  // namespace zentrol
