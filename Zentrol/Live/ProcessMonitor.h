#pragma once

#include <QObject>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "Zentrol/Live/ProcessInsights.h"
#include "Zentrol/Live/SamplingLoop.h"
#include "Zentrol/Live/TickSource.h"
#include "core/alerts/AlertKind.h"
#include "core/alerts/AlertRuleEngine.h"
#include "core/alerts/AlertRuleSet.h"
#include "core/commands/PaletteResult.h"
#include "core/common/Clock.h"
#include "core/common/Expected.h"
#include "core/health/EnergyGuardPolicy.h"
#include "core/history/OffenderAccumulator.h"
#include "core/process/AppGrouping.h"
#include "core/process/ProcessHistoryStore.h"
#include "core/process/ProcessRow.h"
#include "core/process/SamplingInterval.h"
#include "core/status/MenuBarMetric.h"
#include "core/system/HistoryPoints.h"
#include "core/system/RingBuffer.h"
#include "services/ProcessNetworkStore.h"
#include "services/SuspendJournal.h"
#include "zentrol/desktop/RunningApplications.h"

namespace zentrol {

class ChartHistoryStore;
class DesktopEntries;
class HardwareStore;
class SettingsStore;
class TimelineModel;
class WidgetSnapshotWriter;

// The app's one live model of the machine. It samples on a loop (often while
// something is on screen, as rarely as its background users allow
// otherwise), publishes the latest readings with their short histories and
// the rows of the last process sample, keeps the processes it paused, owns
// the alert rules and the sampling interval, and feeds the history file,
// the alert engines, the hardware store, the insights and the widget
// snapshot. One instance for the process (SharedModels); GUI thread only.
//
// Observing: every published field has a signal, emitted only when the new
// value differs from the old (processHistoryChanged on every process
// sample). `tickApplied` follows each applied tick, after every other signal
// of the tick: a view that redraws once per tick listens to it alone.
//
// Surfaces: a window or panel that shows live readings reports itself with
// setSurface("main" | "menubar-<metric>" | "menubar-dashboard" |
// "palette-panel", visible); the monitor samples in the foreground while any
// is visible.
class ProcessMonitor : public QObject {
    Q_OBJECT
public:
    static constexpr int64_t historyCapacity = 60;
    static constexpr double foregroundSettleSeconds = SamplingLoop::settleSeconds;
    static constexpr double backgroundPeriod = 5;
    static constexpr double historySampleSpacing = 4.5;
    static constexpr double firstHistorySpan = 5;
    static constexpr double offenderWindowSeconds = 60;
    static constexpr double intentFreshnessSeconds = 15;
    static constexpr int64_t notificationsPerTick = 3;

    // The answer to a notification's action (the notifier hands it over).
    struct NotificationAction {
        enum class Kind { snooze, ignore };
        Kind kind = Kind::ignore;
        std::string app;
        std::optional<AlertKind> alertKind;  // snooze only; none snoozes every kind
    };

    // What the monitor runs on; everything referenced must outlive it.
    struct Dependencies {
        SettingsStore& settings;
        TimelineModel& timeline;
        const Clock& clock;
        Sleeper& sleeper;
        std::unique_ptr<TickSource> source;
        std::unique_ptr<ProcessNetworkSampler> networkSampler;
        RunningApplications& runningApplications;
        SamplerDemandBoard& demands;
        const DesktopEntries* desktopEntries = nullptr;   // names and app grouping; none groups by windows only
        WidgetSnapshotWriter* widgetWriter = nullptr;     // none writes no widget snapshot
        ChartHistoryStore* chartHistory = nullptr;        // none keeps no chart history
        AlertDelivery* alertDelivery = nullptr;           // none logs and notifies nothing
        uint32_t currentUID = 0;
        int32_t ownPID = 0;
    };

    // Reads the interval and the alert rules, resumes what an earlier run
    // left paused, and starts sampling (in the background until a surface
    // reports itself). Quitting the application resumes every paused process.
    explicit ProcessMonitor(Dependencies dependencies, QObject* parent = nullptr);
    ~ProcessMonitor() override;

    // --- Published readings ---------------------------------------------
    const std::vector<ProcessRow>& rows() const { return rows_; }
    const std::unordered_map<int32_t, ProcessRow>& rowsByPID() const { return rowsByPID_; }
    const ProcessRow* row(int32_t pid) const;
    // The start time of the listed process of a pid: what a view that selects
    // it hands on, so the selection names that process and not the pid.
    std::optional<Date> startTime(int32_t pid) const;
    std::optional<Date> lastUpdated() const { return lastUpdated_; }
    const std::optional<HostCPUUsage>& systemCPU() const { return systemCPU_; }
    const std::optional<MemorySnapshot>& memory() const { return memory_; }
    MemoryPressure pressure() const { return pressure_; }
    const std::optional<Throughput>& network() const { return network_; }
    const std::optional<Throughput>& disk() const { return disk_; }
    std::optional<double> gpu() const { return gpu_; }
    ThermalLevel thermal() const { return thermal_; }
    const std::optional<PowerStatus>& power() const { return power_; }
    const RingBuffer<SystemHistoryPoint>& systemHistory() const { return systemHistory_; }
    const ProcessHistoryStore& processHistory() const { return processHistory_; }
    int64_t restrictedCount() const { return restrictedCount_; }
    // The pids this app paused and has not resumed, and the start time of each.
    std::set<int32_t> suspendedPIDs() const;
    const PausedProcesses& pausedProcesses() const { return paused_; }
    bool isSuspended(int32_t pid) const { return paused_.contains(pid); }
    // Whether this app paused the process of this pid that started then.
    bool isSuspended(int32_t pid, std::optional<Date> startTime) const;
    bool isForeground() const { return foreground_; }

    uint32_t currentUID() const { return currentUID_; }
    int32_t ownPID() const { return ownPID_; }
    TimelineModel& timeline() const { return timeline_; }
    HardwareStore& hardware() const { return *hardware_; }
    ProcessNetworkStore& processNetwork() const { return *processNetwork_; }
    ProcessInsights& insights() const { return *insights_; }
    SettingsStore& settings() const { return settings_; }
    const Clock& clock() const { return clock_; }
    // The applications on the desktop at the last process sample, by pid.
    const std::map<int32_t, RunningApplication>& runningApps() const { return runningApps_; }
    RunningApplications& runningApplications() const { return runningApplications_; }
    const DesktopEntries* desktopEntries() const { return desktopEntries_; }
    // What app grouping knows of the desktop: programs with a desktop entry
    // and processes with a window.
    const AppGrouping::DesktopApps& desktopApps() const { return desktopApps_; }

    // --- Derived views -----------------------------------------------------
    // One row per app group of the current rows (a group of several as its
    // combined row, with the group's negative id); grouped once per process
    // sample, however many views ask.
    const std::vector<ProcessRow>& appGroups() const;
    const AppGroupingResult& grouping() const;
    // The pid to act on for a row of appGroups: its own, or the group's main pid.
    int32_t mainPID(const ProcessRow& row) const;
    std::vector<PaletteProcess> paletteProcesses() const;

    // --- Surfaces and sampling ---------------------------------------------
    void setSurface(const std::string& name, bool visible);
    const std::set<std::string>& visibleSurfaces() const { return visibleSurfaces_; }
    // The menu bar's needs, written whenever it rebuilds its items.
    void setMenuBarDemand(std::set<MenuBarMetric> metrics, bool dashboard, bool needsSampling);
    bool menuBarNeedsSampling() const { return menuBarNeedsSampling_; }
    const std::set<MenuBarMetric>& menuBarMetrics() const { return menuBarMetrics_; }
    bool menuBarDashboard() const { return menuBarDashboard_; }
    // The energy guard's policy; a change of whether it is engaged restarts the loop.
    void setEnergyGuardPolicy(const EnergyGuardPolicy& policy);
    const EnergyGuardPolicy& energyGuardPolicy() const { return energyGuard_; }

    void startLoop();
    // Cancels the running loop (its tick's sample is dropped) and starts anew.
    void restartLoop();
    bool needsBackgroundSampling() const;
    void refreshBackgroundSampling();
    HostReadings backgroundReadings() const;
    SamplingLoop::State loopState() const { return loop_.state(); }
    SamplingLoop::Plan loopPlan(bool foreground) const;
    // Whether a background tick must sample processes now.
    bool processesDue() const;
    // One tick outside the loop (Refresh Now); `done` runs once it is applied.
    void tick(bool includeProcesses, std::function<void()> done = {});
    std::optional<Date> lastFullSample() const { return lastFullSample_; }
    int64_t tickCount() const { return tick_; }

    // --- Settings owned here ------------------------------------------------
    SamplingInterval interval() const { return interval_; }
    void setInterval(SamplingInterval interval);
    const AlertRuleSet& alertRules() const { return alertRules_; }
    void setAlertRules(AlertRuleSet rules);
    void setCPUAlert(bool enabled, double thresholdPercent, double durationSeconds);
    void handleNotificationAction(const NotificationAction& action);

    // --- Process actions ----------------------------------------------------
    // Pauses (SIGSTOP) or resumes (SIGCONT) a process; a failure carries the
    // sentence to show. Pausing needs the pid in the current rows and passes
    // the safety rules; the identity the rows saw is checked before the signal.
    Expected<void, std::string> setSuspended(bool pause, int32_t pid);
    // SIGCONT to every process this app paused that is still the one it
    // paused; the set and its journal empty. What could not be resumed.
    std::vector<SuspendJournal::ResumeFailure> resumeAllSuspended();
    // A request that ends the process was delivered: one this app paused and
    // that the delivery continued (or ended) is paused no more; one still
    // stopped (it handles the signal itself, or a tracer holds it) stays
    // paused until a tick sees it run or end. A pid that names another
    // process than the one paused is left as it is.
    void endingDelivered(int32_t pid, std::optional<Date> startTime);

    // --- One tick, in order (the loop's ticks call it) ----------------------
    // Taken whole: its rows move into the monitor.
    void apply(MonitorSnapshot snapshot);
    // Whether a tick is being applied: its signals are still to come.
    bool isApplying() const { return applying_ > 0; }

signals:
    void rowsChanged();
    void lastUpdatedChanged();
    void systemCPUChanged();
    void memoryChanged();
    void pressureChanged();
    void networkChanged();
    void diskChanged();
    void gpuChanged();
    void thermalChanged();
    void powerChanged();
    void systemHistoryChanged();
    void processHistoryChanged();
    void restrictedCountChanged();
    void suspendedPIDsChanged();
    void foregroundChanged();
    void intervalChanged();
    void alertRulesChanged();
    void processNetworkChanged();
    void tickApplied();

private:
    using Signal = void (ProcessMonitor::*)();

    // Emits at once, or at the end of the tick being applied.
    void changed(Signal signal);
    template <class T>
    bool assign(T& field, T value, Signal signal)
    {
        if (field == value) return false;
        field = std::move(value);
        changed(signal);
        return true;
    }
    void applySteps(MonitorSnapshot& snapshot);
    void runTick(bool includeProcesses, SamplingLoop::Cancelled cancelled, std::function<void()> done);
    void applyProcesses(MonitorSnapshot& snapshot);
    void recordTimelineSample(Date date);
    void saveJournal();
    // Drops the paused processes that run again (continued from outside
    // Zentrol since they were seen stopped), as their state says now; true
    // when any was dropped.
    bool forgetTheContinued();
    void storeAlertRules(const AlertRuleSet& rules);

    SettingsStore& settings_;
    TimelineModel& timeline_;
    const Clock& clock_;
    RunningApplications& runningApplications_;
    const DesktopEntries* desktopEntries_;
    WidgetSnapshotWriter* widgetWriter_;
    ChartHistoryStore* chartHistory_;
    SuspendJournal journal_;

    std::vector<ProcessRow> rows_;
    std::unordered_map<int32_t, ProcessRow> rowsByPID_;
    std::optional<Date> lastUpdated_;
    std::optional<HostCPUUsage> systemCPU_;
    std::optional<MemorySnapshot> memory_;
    MemoryPressure pressure_ = MemoryPressure::normal;
    std::optional<Throughput> network_;
    std::optional<Throughput> disk_;
    std::optional<double> gpu_;
    ThermalLevel thermal_ = ThermalLevel::nominal;
    std::optional<PowerStatus> power_;
    RingBuffer<SystemHistoryPoint> systemHistory_{historyCapacity};
    ProcessHistoryStore processHistory_{historyCapacity};
    int64_t restrictedCount_ = 0;
    PausedProcesses paused_;
    // The paused pids that were seen stopped since Zentrol paused them: one
    // seen running after that was continued from outside and is not
    // Zentrol's to resume; one not yet seen stopped may still be on its way.
    std::set<int32_t> seenStopped_;
    bool foreground_ = false;

    uint32_t currentUID_;
    int32_t ownPID_;
    std::unique_ptr<HardwareStore> hardware_;
    std::unique_ptr<ProcessNetworkStore> processNetwork_;
    std::unique_ptr<ProcessInsights> insights_;
    SamplingInterval interval_ = standardSamplingInterval;
    AlertRuleSet alertRules_;
    std::unique_ptr<TickSource> source_;  // after the network store: destroyed before it
    SamplingLoop loop_;
    int64_t tick_ = 0;
    std::map<int32_t, RunningApplication> runningApps_;
    AppGrouping::DesktopApps desktopApps_;
    std::set<std::string> visibleSurfaces_;
    bool menuBarNeedsSampling_ = true;
    std::set<MenuBarMetric> menuBarMetrics_;
    bool menuBarDashboard_ = true;
    EnergyGuardPolicy energyGuard_;
    std::optional<Date> lastFullSample_;
    OffenderAccumulator offenders_;
    std::optional<Date> offenderWindowStart_;
    std::optional<Date> lastTimelineSample_;
    double cpuPeakSinceRecord_ = 0;
    ThermalLevel thermalSinceRecord_ = ThermalLevel::nominal;
    MemoryPressure pressureSinceRecord_ = MemoryPressure::normal;
    AlertRuleEngine alertEngine_;
    int64_t rowsGeneration_ = 0;
    int applying_ = 0;
    std::vector<Signal> pending_;
    struct GroupCache {
        int64_t rowsGeneration = -1;
        AppGroupingResult grouping;
        std::vector<ProcessRow> rows;
        AppGrouping::PlanMemo plan;  // replanned only when what grouping reads changed
    };
    mutable GroupCache groupedCache_;  // of rows_ at rowsGeneration
};

}  // namespace zentrol
