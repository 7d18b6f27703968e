#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "core/alerts/OptimizeOutcome.h"
#include "core/alerts/OptimizePlan.h"
#include "core/alerts/OptimizeProcess.h"
#include "core/common/Date.h"
#include "Zentrol/Live/SamplingLoop.h"
#include "core/process/LaunchItem.h"
#include "core/system/PowerAssertion.h"

class QTimer;

namespace zentrol {

class ProcessMonitor;
class SettingsStore;

// Remembers when each desktop app was last brought to the front, and which
// app other than this one was in front last: while the user looks at this
// app, that one still counts as the app in use. Polled once per monitor tick
// (the window manager tells only the present). GUI thread only.
class AppActivityTracker : public QObject {
    Q_OBJECT
public:
    static constexpr size_t pruneAbove = 400;

    AppActivityTracker(int32_t ownPID, QObject* parent = nullptr) : QObject(parent), ownPID_(ownPID) {}

    // Follows the monitor's frontmost app from now on; later calls do nothing.
    void start(ProcessMonitor& monitor);
    // One activation; `running` gives the pids of running apps for pruning.
    void record(int32_t pid, Date date, const std::function<std::set<int32_t>()>& running = {});

    const std::map<int32_t, Date>& lastActivated() const { return lastActivated_; }
    std::optional<int32_t> lastOtherApp() const { return lastOtherApp_; }

private:
    int32_t ownPID_;
    bool started_ = false;
    std::optional<int32_t> front_;
    std::map<int32_t, Date> lastActivated_;
    std::optional<int32_t> lastOtherApp_;
};

// The Optimize model: scans the machine for idle apps, runaway background
// processes, leftover helpers and reclaimable memory, keeps the plan and the
// user's selection, applies what the user confirmed one proposal after the
// other with an outcome each, measures memory before and after, and resumes
// processes it paused after the chosen delay. Nothing is signalled without
// checking again that the pid still names the process the scan saw. One per
// app, shown by the sheet and the section alike; GUI thread only.
class OptimizeService : public QObject {
    Q_OBJECT
public:
    enum class PhaseKind { idle, scanning, ready, applying, done };
    struct Phase {
        PhaseKind kind = PhaseKind::idle;
        std::string step;  // applying only
        friend bool operator==(const Phase&, const Phase&) = default;
    };

    // The settings keys.
    static constexpr const char* idleAppBytesKey = "zentrol.optimize.idleAppBytes";
    static constexpr const char* runawayCPUKey = "zentrol.optimize.runawayCPU";
    static constexpr const char* runawaySecondsKey = "zentrol.optimize.runawaySeconds";
    static constexpr const char* autoResumeSecondsKey = "zentrol.optimize.autoResumeSeconds";

    // How the memory purge runs: an administrator prompt for one fixed
    // command, given up after `timeoutSeconds`.
    struct PurgeCommand {
        std::string program = "pkexec";
        std::vector<std::string> arguments{"/bin/sh", "-c", "sync; echo 1 > /proc/sys/vm/drop_caches"};
        double timeoutSeconds = 120;
    };
    // What the purge's end means: exit status, whether it ran out of time, its error text.
    static OptimizeOutcome::Status purgeStatus(std::optional<int> exitCode, bool timedOut, const std::string& errorText);

    // `sleeper` times the automatic resumes (tests hand in their own); none
    // gives the service a timer-based one of its own.
    explicit OptimizeService(ProcessMonitor& monitor, Sleeper* sleeper = nullptr, QObject* parent = nullptr);
    ~OptimizeService() override;

    const Phase& phase() const { return phase_; }
    const std::optional<OptimizePlan>& plan() const { return plan_; }
    const std::set<std::string>& selection() const { return selection_; }
    void setSelection(std::set<std::string> selection);
    void setSelected(const std::string& id, bool selected);
    std::optional<Date> scannedAt() const { return scannedAt_; }
    const std::vector<OptimizeOutcome>& outcomes() const { return outcomes_; }
    const std::optional<MemoryMeasurement>& before() const { return before_; }
    const std::optional<MemoryMeasurement>& after() const { return after_; }
    const std::map<int32_t, Date>& autoResume() const { return autoResume_; }
    AppActivityTracker& activity() const { return *activity_; }
    ProcessMonitor& monitor() const { return monitor_; }
    std::vector<OptimizeProposal> selectedProposals() const;

    OptimizeSettings readSettings() const;
    static OptimizeSettings readSettings(const SettingsStore& settings);

    void startScan();
    // Carries out exactly these proposals, as a confirmation listed them:
    // a scan that replaced the plan meanwhile doesn't change what is done.
    void apply(std::vector<OptimizeProposal> proposals);
    // Back to the start (the views' Done).
    void reset();

    // One proposal; `done` gets its status.
    void apply(const OptimizeProposal& proposal, std::function<void(OptimizeOutcome::Status)> done);
    std::optional<std::string> refusalReason(const OptimizeProposal& proposal) const;
    // Pauses the process that started at `startTime` (refused without it),
    // resuming it by itself after `autoResumeAfter` seconds when given. A
    // pause replaces the automatic resume an earlier one planned: without a
    // delay the process stays paused until resumed by hand.
    std::optional<std::string> pause(int32_t pid, std::optional<Date> startTime, std::optional<double> autoResumeAfter);
    // Resumes now and forgets the planned resume. A process resumed anywhere
    // else loses its planned resume too.
    std::optional<std::string> resume(int32_t pid);
    void scheduleAutoResume(int32_t pid, std::optional<Date> startTime, double after);

    // The scan's inputs, from the monitor as it is now.
    struct Collected {
        std::vector<OptimizeProcess> apps;
        std::vector<OptimizeProcess> processes;
        std::set<std::string> appBundlePaths;
    };
    Collected collectProcesses(const std::map<int32_t, int64_t>& windowCounts,
                               const std::map<int32_t, int64_t>& onScreenCounts,
                               const std::set<int32_t>& assertionPIDs) const;
    std::tuple<std::map<int32_t, int64_t>, std::map<int32_t, int64_t>> windowCounts() const;
    std::vector<CPUPoint> cpuHistory(const std::vector<int32_t>& pids) const;
    std::optional<MemoryMeasurement> measureMemory() const;

    // Seams for tests and previews: a state as a scan and an apply leave it.
    struct Snapshot {
        Phase phase;
        std::optional<OptimizePlan> plan;
        std::set<std::string> selection;
        std::optional<Date> scannedAt;
        std::vector<OptimizeOutcome> outcomes;
        std::optional<MemoryMeasurement> before, after;
        std::map<int32_t, Date> autoResume;
    };
    void restore(Snapshot snapshot);
    void setPurgeCommand(PurgeCommand command) { purge_ = std::move(command); }
    void setLaunchItemsReader(std::function<std::vector<LaunchItem>()> reader) { readLaunchItems_ = std::move(reader); }
    // Who holds power assertions (logind's inhibitors by default); runs off the GUI thread.
    void setPowerAssertionsReader(std::function<std::vector<PowerAssertion>()> reader)
    {
        readAssertions_ = std::move(reader);
    }
    // Seconds waited after the last proposal before and after the extra sample.
    void setMeasureDelays(double first, double second) { measureDelays_ = {first, second}; }

signals:
    void phaseChanged();
    void planChanged();
    void selectionChanged();
    void outcomesChanged();
    void memoryChanged();  // before or after
    void autoResumeChanged();

private:
    void setPhase(Phase phase);
    // Forgets the last run's outcomes and memory figures, telling views when
    // there were any.
    void clearResults();
    void finishScan(std::vector<LaunchItem> items, const std::set<int32_t>& assertionPIDs);
    void applyNext(std::vector<OptimizeProposal> proposals, size_t index);
    void quitApp(const OptimizeProposal& proposal, std::function<void(OptimizeOutcome::Status)> done);
    OptimizeOutcome::Status closeHelpers(const OptimizeProposal& proposal);
    void runPurge(std::function<void(OptimizeOutcome::Status)> done);
    void autoResumeFired(int32_t pid, std::optional<Date> startTime);
    void cancelResume(int32_t pid);

    ProcessMonitor& monitor_;
    std::unique_ptr<AppActivityTracker> activity_;
    Phase phase_;
    std::optional<OptimizePlan> plan_;
    std::set<std::string> selection_;
    std::optional<Date> scannedAt_;
    std::vector<OptimizeOutcome> outcomes_;
    std::optional<MemoryMeasurement> before_;
    std::optional<MemoryMeasurement> after_;
    std::map<int32_t, Date> autoResume_;
    std::unique_ptr<Sleeper> ownSleeper_;
    Sleeper& sleeper_;
    std::map<int32_t, Sleeper::Handle> resumeWaits_;
    std::vector<LaunchItem> launchItems_;
    std::optional<Date> launchItemsRead_;
    PurgeCommand purge_;
    std::function<std::vector<LaunchItem>()> readLaunchItems_;
    std::function<std::vector<PowerAssertion>()> readAssertions_;
    std::pair<double, double> measureDelays_{3, 1.5};
};

}  // namespace zentrol
