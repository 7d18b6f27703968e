#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Zentrol/MenuBar/MenuBarControl.h"
#include "zentrol/platform/LoginItem.h"

namespace zentrol {

class AppWindows;
class GlobalShortcuts;
class HalvoraThemeStore;
class SettingsStore;
class ZentrolRouter;
struct SharedModels;

// The start-up work that needs the running application rather than a
// window: the one-time menu-bar settings migration, the choice between a
// task-bar entry and a tray-only app, the launch at login (which keeps the
// main window closed), the menu bar, the three global shortcuts and the
// hook that reveals a process. It also receives the "zentrol:" links the
// single-instance channel hands over. GUI thread only.
class ZentrolAppDelegate : public QObject {
    Q_OBJECT
public:
    enum class ActivationPolicy { regular, accessory };

    struct Dependencies {
        SettingsStore& settings;
        AppWindows& windows;
        ZentrolRouter& router;
        LoginItem& loginItem;
        GlobalShortcuts& shortcuts;
        HalvoraThemeStore* theme = nullptr;
        // Seconds since boot; none when unknown.
        std::function<std::optional<double>()> uptime;
        // Started with LoginItem::launchArgument.
        bool launchedWithLoginArgument = false;
    };

    static constexpr double loginUptimeSeconds = 180;

    explicit ZentrolAppDelegate(Dependencies dependencies, QObject* parent = nullptr);
    ~ZentrolAppDelegate() override;

    // The menu bar's maker; without one there is no menu bar. The menu bar
    // controller sets it before launching finishes.
    std::function<MenuBarControl*(const SharedModels& models, QObject* parent)> makeMenuBar;
    // Shows or hides the floating command palette; set by the palette.
    std::function<void()> togglePalette;

    void applicationWillFinishLaunching();
    void applicationDidFinishLaunching();
    // Closing the last window never quits.
    bool applicationShouldTerminateAfterLastWindowClosed() const { return false; }
    void applicationOpen(const std::vector<std::string>& urls);

    ActivationPolicy activationPolicy() const { return policy_; }
    // The menu bar's choice as its items show and hide.
    void setActivationPolicy(ActivationPolicy policy);
    bool isLoginLaunch() const;
    static bool isLoginLaunch(bool loginArgument, LoginItem::Status status, std::optional<double> uptimeSeconds);
    // Runs once per settings domain: stores the menu-bar layout version,
    // and for an installation used before, the metric items' visibility.
    static void migrateMenuBarSettings(SettingsStore& settings);
    // The task-bar entry unless a menu-bar item shows and the user chose to hide it.
    static ActivationPolicy activationPolicy(const SettingsStore& settings);

    // Processes, that pid selected, the inspector open, the main window up.
    // None: the processes with nothing selected.
    void revealProcess(std::optional<int32_t> pid);
    void toggleMainWindow();
    MenuBarControl* menuBar() const { return menuBar_; }

signals:
    void activationPolicyChanged();

private:
    Dependencies deps_;
    ActivationPolicy policy_ = ActivationPolicy::regular;
    QPointer<MenuBarControl> menuBar_;
    bool shortcutsRegistered_ = false;
};

// Process-wide hooks for code that cannot reach the delegate, such as the
// notifier revealing the process of a clicked alert. Set once launching
// has finished; empty before.
struct AppHooks {
    static std::function<void(std::optional<int32_t> pid)>& revealProcess();
};

}  // namespace zentrol
