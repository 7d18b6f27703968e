#include "Zentrol/Alerts/OptimizeService.h"

#include <QCoreApplication>
#include <QProcess>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <limits>
#include <set>

#include "Zentrol/Live/ProcessMonitor.h"
#include "Zentrol/Live/HardwareStore.h"
#include "Zentrol/Live/QtSleeper.h"
#include "core/alerts/OptimizePlanner.h"
#include "core/alerts/OptimizeSafety.h"
#include "core/common/ZentrolPaths.h"
#include "core/process/ProcessSafety.h"
#include "platform/linux/LinuxProcessIntrospection.h"
#include "platform/linux/LogindInhibitorReader.h"
#include "platform/linux/SignalDelivery.h"
#include "zentrol/platform/LiveProcessIdentity.h"
#include "zentrol/platform/SettingsStore.h"

namespace zentrol {

// --- App activity --------------------------------------------------------------

void AppActivityTracker::start(ProcessMonitor& monitor)
{
    if (started_) return;
    started_ = true;
    auto poll = [this, &monitor] {
        const auto front = monitor.runningApplications().frontmostPID();
        if (!front || front == front_) return;
        front_ = front;
        record(*front, monitor.clock().now(), [&monitor] {
            std::set<int32_t> pids;
            for (const auto& app : monitor.runningApplications().list()) pids.insert(app.pid);
            return pids;
        });
    };
    poll();
    connect(&monitor, &ProcessMonitor::tickApplied, this, poll);
}

void AppActivityTracker::record(int32_t pid, Date date, const std::function<std::set<int32_t>()>& running)
{
    lastActivated_[pid] = date;
    if (pid != ownPID_) lastOtherApp_ = pid;
    if (lastActivated_.size() > pruneAbove && running) {
        const auto alive = running();
        std::erase_if(lastActivated_, [&](const auto& entry) { return !alive.contains(entry.first); });
    }
}

// --- The service ------------------------------------------------------------------

namespace {

std::string stepText(const OptimizeProposal& proposal)
{
    switch (proposal.kind) {
    case OptimizeActionKind::quitIdleApp:
    case OptimizeActionKind::quitOrphanedHelpers: return "Quitting " + proposal.name + "…";
    case OptimizeActionKind::pauseRunaway: return "Pausing " + proposal.name + "…";
    case OptimizeActionKind::purgeMemory: return "Freeing inactive memory (waiting for your password)…";
    }
    return "";
}

// A QTimer takes whole milliseconds in an int.
int timerMilliseconds(double seconds)
{
    if (!(seconds > 0)) return 0;
    return static_cast<int>(std::min(seconds * 1000.0, static_cast<double>(std::numeric_limits<int>::max())));
}

void runAfter(QObject* context, double seconds, std::function<void()> then)
{
    QTimer::singleShot(timerMilliseconds(seconds), context, std::move(then));
}

}  // namespace

OptimizeService::OptimizeService(ProcessMonitor& monitor, Sleeper* sleeper, QObject* parent)
    : QObject(parent),
      monitor_(monitor),
      activity_(std::make_unique<AppActivityTracker>(monitor.ownPID())),
      ownSleeper_(sleeper ? nullptr : std::make_unique<QtSleeper>()),
      sleeper_(sleeper ? *sleeper : *ownSleeper_)
{
    activity_->start(monitor_);
    // Resumed elsewhere (the process list, the inspector): the planned resume
    // no longer belongs to a pause of ours.
    connect(&monitor_, &ProcessMonitor::suspendedPIDsChanged, this, [this] {
        const auto suspended = monitor_.suspendedPIDs();
        std::vector<int32_t> stale;
        for (const auto& [pid, wait] : resumeWaits_)
            if (!suspended.contains(pid)) stale.push_back(pid);
        for (int32_t pid : stale) cancelResume(pid);
    });
    readLaunchItems_ = [uid = monitor.currentUID()] {
        LinuxProcessIntrospection introspection;
        return introspection.loadLaunchItems({LaunchItemDomain::userAgents, LaunchItemDomain::globalAgents}, uid);
    };
    readAssertions_ = [] { return LogindInhibitorReader::assertions(); };
}

OptimizeService::~OptimizeService()
{
    for (const auto& [pid, wait] : resumeWaits_) sleeper_.cancel(wait);
}

void OptimizeService::setPhase(Phase phase)
{
    if (phase == phase_) return;
    phase_ = std::move(phase);
    emit phaseChanged();
}

void OptimizeService::setSelection(std::set<std::string> selection)
{
    if (selection == selection_) return;
    selection_ = std::move(selection);
    emit selectionChanged();
}

void OptimizeService::setSelected(const std::string& id, bool selected)
{
    auto next = selection_;
    if (selected) next.insert(id);
    else next.erase(id);
    setSelection(std::move(next));
}

std::vector<OptimizeProposal> OptimizeService::selectedProposals() const
{
    std::vector<OptimizeProposal> chosen;
    if (!plan_) return chosen;
    for (const auto& proposal : plan_->proposals)
        if (selection_.contains(proposal.id())) chosen.push_back(proposal);
    return chosen;
}

OptimizeSettings OptimizeService::readSettings(const SettingsStore& settings)
{
    // A CPU level or duration of 0 or less (written outside the app) is no choice: the default stands.
    auto positive = [](std::optional<double> value) {
        return value && *value > 0 ? value : std::nullopt;
    };
    return OptimizeSettings::fromStored(settings.exactInteger(idleAppBytesKey), positive(settings.exactNumber(runawayCPUKey)),
                                        positive(settings.exactNumber(runawaySecondsKey)),
                                        settings.exactNumber(autoResumeSecondsKey));
}

OptimizeSettings OptimizeService::readSettings() const { return readSettings(monitor_.settings()); }

void OptimizeService::reset()
{
    if (phase_.kind == PhaseKind::scanning || phase_.kind == PhaseKind::applying) return;
    clearResults();
    setPhase({PhaseKind::idle, {}});
}

void OptimizeService::restore(Snapshot snapshot)
{
    plan_ = std::move(snapshot.plan);
    emit planChanged();
    setSelection(std::move(snapshot.selection));
    scannedAt_ = snapshot.scannedAt;
    outcomes_ = std::move(snapshot.outcomes);
    emit outcomesChanged();
    before_ = snapshot.before;
    after_ = snapshot.after;
    emit memoryChanged();
    autoResume_ = std::move(snapshot.autoResume);
    emit autoResumeChanged();
    setPhase(std::move(snapshot.phase));
}

void OptimizeService::clearResults()
{
    if (!outcomes_.empty()) {
        outcomes_.clear();
        emit outcomesChanged();
    }
    if (before_ || after_) {
        before_.reset();
        after_.reset();
        emit memoryChanged();
    }
}

// --- Scan ---------------------------------------------------------------------------

void OptimizeService::startScan()
{
    if (phase_.kind == PhaseKind::scanning || phase_.kind == PhaseKind::applying) return;
    setPhase({PhaseKind::scanning, {}});
    clearResults();
    const Date now = monitor_.clock().now();
    // Launch agents run system tools: read at most every 300 s. Power
    // assertions are read for every scan. Both off the GUI thread.
    const bool readItems = !launchItemsRead_ || now - *launchItemsRead_ > 300;
    QPointer<OptimizeService> self(this);
    auto itemsReader = readItems ? readLaunchItems_ : std::function<std::vector<LaunchItem>()>{};
    auto assertionsReader = readAssertions_;
    QThreadPool::globalInstance()->start([self, readItems, itemsReader, assertionsReader] {
        auto items = itemsReader ? itemsReader() : std::vector<LaunchItem>{};
        std::set<int32_t> holders;
        if (assertionsReader)
            for (const PowerAssertion& assertion : assertionsReader()) holders.insert(assertion.pid);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, readItems, items = std::move(items), holders = std::move(holders)]() mutable {
                if (!self) return;
                if (readItems) {
                    self->launchItems_ = std::move(items);
                    self->launchItemsRead_ = self->monitor_.clock().now();
                }
                self->finishScan(self->launchItems_, holders);
            },
            Qt::QueuedConnection);
    });
}

void OptimizeService::finishScan(std::vector<LaunchItem> items, const std::set<int32_t>& assertionPIDs)
{
    auto [windows, onScreen] = windowCounts();
    const Collected collected = collectProcesses(windows, onScreen, assertionPIDs);

    std::vector<RestartLoop> loops;
    for (const auto& [key, loop] : monitor_.insights().restartLoops()) loops.push_back(loop);
    std::map<std::string, std::string> relaunchPaths;
    for (const auto& ended : monitor_.insights().ended()) {
        const auto key = RestartLoop::identityKey(ended.name, ended.path, ended.uid);
        if (monitor_.insights().restartLoops().contains(key) && ended.path) relaunchPaths[key] = *ended.path;
    }
    const OptimizeContext context{monitor_.currentUID(), monitor_.ownPID(), std::string(ZentrolPaths::appBundleID),
                                  monitor_.clock().now()};
    auto plan = OptimizePlanner::plan(collected.apps, collected.processes, collected.appBundlePaths, loops, relaunchPaths,
                                      items, readSettings(), context);
    const auto selection = plan.defaultSelection();
    const bool changed = !plan_ || *plan_ != plan;
    plan_ = std::move(plan);
    if (changed) emit planChanged();
    setSelection(selection);
    scannedAt_ = monitor_.clock().now();
    setPhase({PhaseKind::ready, {}});
}

std::tuple<std::map<int32_t, int64_t>, std::map<int32_t, int64_t>> OptimizeService::windowCounts() const
{
    // An app's own windows only (no docks, panels or menus), and none too
    // small to be a real window; a window of unknown size counts.
    std::map<int32_t, int64_t> all, onScreen;
    for (const DesktopWindow& window : monitor_.runningApplications().windows()) {
        if (!window.ordinary || window.ownerPID <= 0) continue;
        if ((window.width && *window.width < 60) || (window.height && *window.height < 40)) continue;
        ++all[window.ownerPID];
        if (window.onScreen) ++onScreen[window.ownerPID];
    }
    return {all, onScreen};
}

std::vector<CPUPoint> OptimizeService::cpuHistory(const std::vector<int32_t>& pids) const
{
    std::map<Date, double> sums;
    for (int32_t pid : pids)
        for (const auto& point : monitor_.processHistory().points(pid)) sums[point.date] += point.cpuPercent;
    std::vector<CPUPoint> history;
    history.reserve(sums.size());
    for (const auto& [date, percent] : sums) history.push_back({date, percent});
    return history;
}

OptimizeService::Collected OptimizeService::collectProcesses(const std::map<int32_t, int64_t>& windowCounts,
                                                             const std::map<int32_t, int64_t>& onScreenCounts,
                                                             const std::set<int32_t>& assertionPIDs) const
{
    Collected collected;
    std::map<int32_t, const RunningApplication*> regular;
    for (const auto& [pid, app] : monitor_.runningApps())
        if (app.activationPolicy == RunningApplication::ActivationPolicy::regular) regular[pid] = &app;

    std::set<int32_t> frontmost;
    if (auto front = monitor_.runningApplications().frontmostPID()) {
        frontmost.insert(*front);
        if (*front == monitor_.ownPID() && activity_->lastOtherApp()) frontmost.insert(*activity_->lastOtherApp());
    }
    const auto suspended = monitor_.suspendedPIDs();
    auto count = [](const std::map<int32_t, int64_t>& counts, int32_t pid) {
        const auto found = counts.find(pid);
        return found == counts.end() ? int64_t(0) : found->second;
    };

    const auto describe = [&](const AppGroup& group) {
        const int32_t main = *group.mainPID;
        if (!group.bundlePath.empty()) collected.appBundlePaths.insert(group.bundlePath);
        OptimizeProcess app;
        for (const auto& member : group.members) app.memberPIDs.push_back(member.sample.pid);
        const ProcessRow combined = group.combinedRow();
        const ProcessRow* leader = nullptr;
        for (const auto& member : group.members)
            if (member.sample.pid == main) {
                leader = &member;
                break;
            }
        app.pid = main;
        const auto& running = *regular.at(main);
        app.name = running.localizedName.empty() ? group.name : running.localizedName;
        if (leader) {
            app.path = leader->sample.path;
            app.uid = leader->sample.uid;
            app.ppid = leader->sample.ppid;
            app.startTime = leader->sample.startTime;
        } else {
            app.uid = 0;
            app.ppid = 1;
        }
        for (const auto& member : group.members)
            if (member.sample.pid != main && member.sample.startTime)
                app.memberStartTimes[member.sample.pid] = *member.sample.startTime;
        app.memoryBytes = combined.memoryBytes();
        app.cpuPercent = combined.cpuPercent;
        app.cpuHistory = cpuHistory(app.memberPIDs);
        app.isGUIApp = true;
        app.bundleID = running.desktopEntryID;
        app.windowCount = count(windowCounts, main);
        app.onScreenWindowCount = count(onScreenCounts, main);
        app.isFrontmost = frontmost.contains(main);
        app.holdsPowerAssertion =
            std::any_of(app.memberPIDs.begin(), app.memberPIDs.end(), [&](int32_t pid) { return assertionPIDs.contains(pid); });
        app.isSuspended = suspended.contains(main);
        const auto& activated = activity_->lastActivated();
        if (auto found = activated.find(main); found != activated.end()) app.lastActivated = found->second;
        collected.apps.push_back(std::move(app));
    };

    // A group holds one app: another app that owns windows of its own (a
    // program of its own run from the same folder) is no helper of it, and
    // is described by itself, or the scan would never see it.
    std::set<int32_t> described;
    for (const auto& group : monitor_.grouping().groups) {
        if (!group.mainPID || !regular.contains(*group.mainPID)) continue;
        AppGroup own = group;
        std::erase_if(own.members,
                      [&](const ProcessRow& r) { return r.sample.pid != *group.mainPID && regular.contains(r.sample.pid); });
        describe(own);
        described.insert(*group.mainPID);
    }
    for (const auto& entry : regular) {
        const int32_t pid = entry.first;
        if (described.contains(pid)) continue;
        const auto row = monitor_.rowsByPID().find(pid);
        if (row == monitor_.rowsByPID().end()) continue;
        AppGroup alone;
        alone.name = row->second.sample.name;
        alone.mainPID = pid;
        alone.members = {row->second};
        describe(alone);
    }

    for (const auto& row : monitor_.rows()) {
        const int32_t pid = row.sample.pid;
        if (pid < 1 || regular.contains(pid)) continue;
        OptimizeProcess process;
        process.pid = pid;
        process.name = row.sample.name;
        process.path = row.sample.path;
        process.uid = row.sample.uid;
        process.ppid = row.sample.ppid;
        process.startTime = row.sample.startTime;
        process.memberPIDs = {pid};
        process.memoryBytes = row.memoryBytes();
        process.cpuPercent = row.cpuPercent;
        process.cpuHistory = cpuHistory({pid});
        process.holdsPowerAssertion = assertionPIDs.contains(pid);
        process.isSuspended = suspended.contains(pid);
        collected.processes.push_back(std::move(process));
    }
    return collected;
}

std::optional<MemoryMeasurement> OptimizeService::measureMemory() const
{
    const auto& memory = monitor_.memory();
    if (!memory) return std::nullopt;
    MemoryMeasurement measured;
    const uint64_t internal = memory->internalPages > memory->purgeable ? memory->internalPages - memory->purgeable : 0;
    const uint64_t used = memory->pageSize * internal + memory->pageSize * memory->wired + memory->pageSize * memory->compressed;
    measured.usedBytes = std::min(used, memory->totalBytes);
    measured.compressedBytes = memory->pageSize * memory->compressed;
    if (const auto& swap = monitor_.hardware().swap()) measured.swapUsedBytes = swap->usedBytes;
    measured.pressure = monitor_.pressure();
    return measured;
}

// --- Apply ---------------------------------------------------------------------------


void OptimizeService::apply(std::vector<OptimizeProposal> proposals)
{
    if (proposals.empty() || phase_.kind == PhaseKind::applying) return;
    before_ = measureMemory();
    emit memoryChanged();
    if (!outcomes_.empty()) {
        outcomes_.clear();
        emit outcomesChanged();
    }
    setPhase({PhaseKind::applying, "Starting…"});
    QTimer::singleShot(0, this, [this, proposals = std::move(proposals)] { applyNext(proposals, 0); });
}

void OptimizeService::applyNext(std::vector<OptimizeProposal> proposals, size_t index)
{
    if (index < proposals.size()) {
        const OptimizeProposal proposal = proposals[index];
        setPhase({PhaseKind::applying, stepText(proposal)});
        apply(proposal, [this, proposals = std::move(proposals), index, proposal](OptimizeOutcome::Status status) {
            outcomes_.push_back({proposal.id(), proposal.kind, proposal.name, std::move(status)});
            emit outcomesChanged();
            applyNext(proposals, index + 1);
        });
        return;
    }
    setPhase({PhaseKind::applying, "Measuring…"});
    runAfter(this, measureDelays_.first, [this] {
        monitor_.tick(true);
        runAfter(this, measureDelays_.second, [this] {
            after_ = measureMemory();
            emit memoryChanged();
            setPhase({PhaseKind::done, {}});
        });
    });
}

void OptimizeService::apply(const OptimizeProposal& proposal, std::function<void(OptimizeOutcome::Status)> done)
{
    switch (proposal.kind) {
    case OptimizeActionKind::quitIdleApp: quitApp(proposal, std::move(done)); return;
    case OptimizeActionKind::pauseRunaway: {
        if (auto reason = refusalReason(proposal)) {
            done(OptimizeOutcome::Status::failed(*reason));
            return;
        }
        if (auto paused = monitor_.setSuspended(true, proposal.pid); !paused) {
            done(OptimizeOutcome::Status::failed(paused.error()));
            return;
        }
        if (auto delay = readSettings().autoResumeAfter) scheduleAutoResume(proposal.pid, proposal.startTime, *delay);
        done(OptimizeOutcome::Status::done());
        return;
    }
    case OptimizeActionKind::quitOrphanedHelpers: done(closeHelpers(proposal)); return;
    case OptimizeActionKind::purgeMemory: runPurge(std::move(done)); return;
    }
}

std::optional<std::string> OptimizeService::refusalReason(const OptimizeProposal& proposal) const
{
    const auto identity = LiveProcessIdentity::read(proposal.pid);
    if (!identity) return std::string("it already quit");
    // Without the start time the scan saw, nothing proves the pid is the same process.
    if (!proposal.startTime || !identity->startTime) return std::string("The process has exited.");
    if (auto refused = ProcessSafety::identityRefusal(true, proposal.startTime, identity->startTime)) return refused;

    OptimizeProcess live;
    live.pid = proposal.pid;
    live.name = identity->name;
    live.path = identity->path;
    live.uid = identity->uid;
    live.ppid = 1;
    live.memberPIDs = proposal.pids;
    live.isGUIApp = proposal.kind == OptimizeActionKind::quitIdleApp;
    if (auto found = monitor_.runningApps().find(proposal.pid); found != monitor_.runningApps().end())
        live.bundleID = found->second.desktopEntryID;
    live.isSuspended = monitor_.suspendedPIDs().contains(proposal.pid);
    const OptimizeContext context{monitor_.currentUID(), monitor_.ownPID(), std::string(ZentrolPaths::appBundleID),
                                  monitor_.clock().now()};
    if (auto protection = OptimizeSafety::protection(live, context)) {
        switch (*protection) {
        case OptimizeProtection::system: return std::string("it's part of the system");
        case OptimizeProtection::otherUser: return std::string("belongs to another user or the system");
        case OptimizeProtection::zentrol: return std::string("it's Zentrol itself");
        case OptimizeProtection::frontmost: return std::string("it's the app you're using");
        case OptimizeProtection::sessionApp: return std::string("it's needed by your login session");
        case OptimizeProtection::suspended: return std::string("it's already paused");
        }
    }
    if (proposal.kind == OptimizeActionKind::pauseRunaway)
        return ProcessSafety::suspendRefusal(proposal.pid, identity->name, identity->path,
                                             ProcessSafety::runs(identity->kernelThread), identity->uid,
                                             monitor_.currentUID(), monitor_.ownPID());
    return std::nullopt;
}

void OptimizeService::quitApp(const OptimizeProposal& proposal, std::function<void(OptimizeOutcome::Status)> done)
{
    if (auto reason = refusalReason(proposal)) {
        done(OptimizeOutcome::Status::failed(*reason));
        return;
    }
    auto& apps = monitor_.runningApplications();
    const auto front = apps.frontmostPID();
    if (front && (*front == proposal.pid ||
                  (*front == monitor_.ownPID() && activity_->lastOtherApp() == proposal.pid))) {
        done(OptimizeOutcome::Status::failed("it's the app you're using now"));
        return;
    }
    std::optional<RunningApplication> app;
    for (const auto& running : apps.list())
        if (running.pid == proposal.pid) app = running;
    const auto start = proposal.startTime;
    auto gone = [pid = proposal.pid, start] {
        const auto identity = LiveProcessIdentity::read(pid);
        return !identity || ProcessSafety::identityRefusal(true, start, identity->startTime).has_value();
    };
    if (!app || gone()) {
        done(OptimizeOutcome::Status::done());
        return;
    }
    if (auto asked = apps.terminate(*app, start); !asked) {
        done(OptimizeOutcome::Status::failed("it didn't accept the request to quit"));
        return;
    }
    if (gone()) {
        done(OptimizeOutcome::Status::done());
        return;
    }
    // Checked every 0.25 s for 8 s: the app may be asking to save.
    auto waits = std::make_shared<int>(0);
    auto* timer = new QTimer(this);
    timer->setInterval(250);
    connect(timer, &QTimer::timeout, this, [timer, waits, gone, done = std::move(done)] {
        ++*waits;
        if (*waits < 32 && !gone()) return;
        timer->stop();
        timer->deleteLater();
        done(*waits < 32 ? OptimizeOutcome::Status::done() : OptimizeOutcome::Status::stillRunning());
    });
    timer->start();
}

OptimizeOutcome::Status OptimizeService::closeHelpers(const OptimizeProposal& proposal)
{
    // Each helper is the process the scan saw (pid and start time); one that
    // ended or was replaced since is left alone, and the safety rules are
    // asked again about what runs under the pid now.
    const OptimizeContext context{monitor_.currentUID(), monitor_.ownPID(), std::string(ZentrolPaths::appBundleID),
                                  monitor_.clock().now()};
    int64_t failed = 0;
    int64_t sent = 0;
    for (const auto& member : proposal.members) {
        const auto identity = LiveProcessIdentity::read(member.pid);
        if (!identity || identity->uid != monitor_.currentUID()) continue;
        if (!member.startTime || !identity->startTime) {
            ++failed;  // no proof of identity: refused
            continue;
        }
        if (ProcessSafety::identityRefusal(true, member.startTime, identity->startTime)) continue;
        if (ProcessSafety::quitRefusal(member.pid, identity->name, ProcessSafety::runs(identity->kernelThread),
                                       monitor_.ownPID()))
            continue;
        OptimizeProcess live;
        live.pid = member.pid;
        live.name = identity->name;
        live.path = identity->path;
        live.uid = identity->uid;
        live.ppid = 1;
        live.isSuspended = monitor_.suspendedPIDs().contains(member.pid);
        if (auto protection = OptimizeSafety::protection(live, context);
            protection && *protection != OptimizeProtection::suspended)
            continue;
        ++sent;
        if (!sendSignal(SIGTERM, SignalTarget{member.pid, member.startTime, identity->name, identity->uid})) ++failed;
        else monitor_.endingDelivered(member.pid, member.startTime);
    }
    (void)sent;
    if (failed > 0) return OptimizeOutcome::Status::failed(std::to_string(failed) + " couldn't be closed");
    return OptimizeOutcome::Status::done();
}

OptimizeOutcome::Status OptimizeService::purgeStatus(std::optional<int> exitCode, bool timedOut, const std::string& errorText)
{
    if (timedOut) return OptimizeOutcome::Status::failed("purge didn't finish in time");
    if (!exitCode) return OptimizeOutcome::Status::failed("couldn't start purge");
    if (*exitCode == 0) return OptimizeOutcome::Status::done();
    std::string lower = errorText;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // pkexec exits 126 when the prompt was dismissed.
    if (*exitCode == 126 || lower.find("-128") != std::string::npos || lower.find("cancel") != std::string::npos ||
        lower.find("dismissed") != std::string::npos)
        return OptimizeOutcome::Status::cancelled();
    return OptimizeOutcome::Status::failed("purge didn't run");
}

void OptimizeService::runPurge(std::function<void(OptimizeOutcome::Status)> done)
{
    auto* process = new QProcess(this);
    process->setStandardOutputFile(QProcess::nullDevice());
    QStringList arguments;
    for (const auto& argument : purge_.arguments) arguments << QString::fromStdString(argument);
    auto finished = std::make_shared<bool>(false);
    auto finish = [process, finished, done](OptimizeOutcome::Status status) {
        if (*finished) return;
        *finished = true;
        process->deleteLater();
        done(std::move(status));
    };
    auto* timeout = new QTimer(process);
    timeout->setSingleShot(true);
    connect(timeout, &QTimer::timeout, process, [process, finish] {
        finish(purgeStatus(std::nullopt, true, {}));
        process->kill();
        process->waitForFinished(1000);
    });
    connect(process, &QProcess::errorOccurred, process, [finish](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) finish(purgeStatus(std::nullopt, false, {}));
    });
    connect(process, &QProcess::finished, process, [process, finish](int code, QProcess::ExitStatus exit) {
        const std::string text = QString::fromUtf8(process->readAllStandardError()).toStdString();
        finish(purgeStatus(exit == QProcess::NormalExit ? std::optional<int>(code) : std::optional<int>(-1), false, text));
    });
    timeout->start(timerMilliseconds(purge_.timeoutSeconds));
    process->start(QString::fromStdString(purge_.program), arguments);
}

// --- Pause and resume ---------------------------------------------------------------

std::optional<std::string> OptimizeService::pause(int32_t pid, std::optional<Date> startTime,
                                                  std::optional<double> autoResumeAfter)
{
    // The process the caller saw, or nothing: a pid reused since is refused
    // before any signal.
    if (!startTime) return std::string("The process's start time is unknown, so it can't be paused safely.");
    const auto identity = LiveProcessIdentity::read(pid);
    if (!identity) return std::string("The process has exited.");
    if (auto refused = ProcessSafety::identityRefusal(true, startTime, identity->startTime)) return refused;
    if (!identity->startTime) return std::string("The process has exited.");
    if (auto paused = monitor_.setSuspended(true, pid); !paused) return paused.error();
    // The latest choice holds: a timed pause plans its resume afresh, an
    // open-ended one withdraws whatever an earlier pause planned.
    if (autoResumeAfter) scheduleAutoResume(pid, startTime, *autoResumeAfter);
    else cancelResume(pid);
    return std::nullopt;
}

std::optional<std::string> OptimizeService::resume(int32_t pid)
{
    cancelResume(pid);
    if (auto resumed = monitor_.setSuspended(false, pid); !resumed) return resumed.error();
    return std::nullopt;
}

void OptimizeService::cancelResume(int32_t pid)
{
    if (auto found = resumeWaits_.find(pid); found != resumeWaits_.end()) {
        sleeper_.cancel(found->second);
        resumeWaits_.erase(found);
    }
    if (autoResume_.erase(pid) > 0) emit autoResumeChanged();
}

void OptimizeService::scheduleAutoResume(int32_t pid, std::optional<Date> startTime, double after)
{
    if (auto found = resumeWaits_.find(pid); found != resumeWaits_.end()) sleeper_.cancel(found->second);
    // A delay written outside the app may be absurd: it is held to what a timer can wait.
    const double seconds = timerMilliseconds(after) / 1000.0;
    autoResume_[pid] = monitor_.clock().now().addingTimeInterval(after);
    emit autoResumeChanged();
    QPointer<OptimizeService> self(this);
    resumeWaits_[pid] = sleeper_.sleep(seconds, 0, [self, pid, startTime] {
        if (self) self->autoResumeFired(pid, startTime);
    });
}

void OptimizeService::autoResumeFired(int32_t pid, std::optional<Date> startTime)
{
    resumeWaits_.erase(pid);
    if (autoResume_.erase(pid) > 0) emit autoResumeChanged();
    if (!monitor_.suspendedPIDs().contains(pid)) return;
    const auto identity = LiveProcessIdentity::read(pid);
    if (!identity || ProcessSafety::identityRefusal(true, startTime, identity->startTime)) return;
    (void)monitor_.setSuspended(false, pid);
}

}  // namespace zentrol
