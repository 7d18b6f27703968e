#pragma once

#include <QObject>

#include <memory>
#include <string>
#include <vector>

#include "halvora/HalvoraThemeColor.h"

class QSocketNotifier;

namespace zentrol {

class AlertLogStore;
class AlertNotifier;
class AlertRouting;
class AppInstance;
class OptimizeService;
class AppWindows;
class HalvoraApplicationThemed;
class ChartHistoryStore;
class DesktopAppearance;
class DesktopEntries;
class FanController;
class GlobalShortcutBindings;
struct HardwareServices;
class HelperManager;
class HelperService;
class PlistSettingsStore;
class ProcessMonitor;
class QtSleeper;
class QuitConfirmationDialog;
class RunningApplications;
class ShortcutsActions;
class TimelineModel;
class WidgetSnapshotWriter;
class XdgAutostartLoginItem;
class ZentrolAppDelegate;
class ZentrolCommands;
class ZentrolNavigation;
class ZentrolRouter;
struct OverviewContext;
struct SectionContext;
struct SettingsContext;

// The application object: builds the long-lived models in a fixed order,
// publishes them in SharedModels, sets up the windows and the delegate, and
// listens on the single-instance channel. One per process, made after the
// QApplication; GUI thread only.
class ZentrolApp : public QObject {
    Q_OBJECT
public:
    static constexpr const char* appName = "Zentrol";
    static constexpr const char* appSlug = "zentrol";
    static constexpr const char* appDescriptor = "System monitor";

    struct Options {
        std::vector<std::string> arguments;  // argv without the program
        std::vector<std::string> urls;       // "zentrol:" links to route once running
        bool launchedAtLogin = false;
        // The bus whose notification service shows alerts; empty: the session bus.
        std::string notificationBus;
        // The bus whose settings portal says the desktop's appearance; empty: the session bus.
        std::string desktopBus;
    };

    explicit ZentrolApp(Options options, QObject* parent = nullptr);
    ~ZentrolApp() override;

    // Before Qt starts: this process runs only code from its files, which
    // the helper asks of whoever it answers. Qt would compile its regular
    // expressions to machine code in anonymous memory at their first match;
    // they are interpreted instead.
    static void runOnlyCodeFromFiles();

    // Before Qt starts: with no bus address given (a cron job, an ssh shell),
    // the session bus is the user's at its place in the runtime folder, or
    // none. Never one started for this launch, which libdbus would do by
    // forking this process to run dbus-launch.
    static void useOnlyTheUsersSessionBus();

    // Finishes launching: answers on the single-instance channel (already
    // listening), runs the delegate's two steps, shows the main window
    // (unless a login launch keeps it closed) and routes the links given at
    // launch.
    void launch(AppInstance& instance);

    ProcessMonitor& monitor() const { return *monitor_; }
    AlertLogStore& alertLog() const { return *alertLog_; }
    AlertNotifier& notifier() const { return *notifier_; }
    OptimizeService& optimize() const { return *optimize_; }
    ZentrolNavigation& navigation() const { return *navigation_; }
    TimelineModel& timeline() const { return *timeline_; }
    AppWindows& windows() const { return *windows_; }
    ZentrolAppDelegate& delegate() const { return *delegate_; }
    ZentrolRouter& router() const { return *router_; }
    PlistSettingsStore& settings() const { return *settings_; }
    // The models the main window's sections are built from.
    SectionContext& sectionContext() const { return *sectionContext_; }
    // Whether the settings were used before this launch wrote anything.
    bool hadPriorSettings() const { return priorSettings_; }

private:
    void registerScenes();
    void mainWindowShown();
    void notifyStoredDataNotice(const QString& subject, const QString& sentence);
    void applyActivationPolicy();

    Options options_;
    std::shared_ptr<PlistSettingsStore> settings_;
    bool priorSettings_ = false;
    bool launched_ = false;
    std::unique_ptr<QSocketNotifier> settingsWatch_;
    HalvoraThemeColor::Defaults kitDefaults_ = nullptr;
    std::unique_ptr<DesktopAppearance> desktopAppearance_;
    std::unique_ptr<HalvoraApplicationThemed> appAppearance_;
    std::unique_ptr<AppWindows> windows_;
    std::unique_ptr<ZentrolRouter> router_;
    std::unique_ptr<XdgAutostartLoginItem> loginItem_;
    std::unique_ptr<ZentrolAppDelegate> delegate_;
    std::unique_ptr<DesktopEntries> desktopEntries_;
    std::unique_ptr<RunningApplications> runningApplications_;
    std::unique_ptr<QtSleeper> sleeper_;
    std::unique_ptr<WidgetSnapshotWriter> widgetWriter_;
    std::unique_ptr<TimelineModel> timeline_;
    std::unique_ptr<AlertLogStore> alertLog_;
    std::unique_ptr<AlertNotifier> notifier_;
    std::unique_ptr<AlertRouting> alertRouting_;
    std::unique_ptr<ProcessMonitor> monitor_;
    std::unique_ptr<OptimizeService> optimize_;
    std::unique_ptr<ZentrolNavigation> navigation_;
    std::unique_ptr<SectionContext> sectionContext_;
    std::unique_ptr<OverviewContext> snapshotContext_;
    std::unique_ptr<SettingsContext> settingsContext_;
    std::unique_ptr<GlobalShortcutBindings> shortcutBindings_;
    std::unique_ptr<HelperService> helperService_;
    std::unique_ptr<HelperManager> helperManager_;
    std::unique_ptr<FanController> fans_;
    std::unique_ptr<HardwareServices> hardwareServices_;
    std::unique_ptr<ZentrolCommands> commands_;
    std::unique_ptr<QuitConfirmationDialog> confirmation_;
    std::unique_ptr<ShortcutsActions> actions_;
};

}  // namespace zentrol
