#include "Zentrol/Live/ProcessMonitor.h"

#include <QCoreApplication>

#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "Zentrol/Live/ChartHistoryStore.h"
#include "Zentrol/Live/WidgetSnapshotWriter.h"
#include "Zentrol/Live/HardwareStore.h"
#include "Zentrol/Live/TimelineModel.h"
#include "core/alerts/AlertRuleConfig.h"
#include "core/alerts/AlertRuleStorage.h"
#include "core/common/SettingsKeys.h"
#include "core/history/TimelineOffender.h"
#include "core/history/TimelineSample.h"
#include "core/process/ProcessSafety.h"
#include "core/status/SamplingSchedule.h"
#include "platform/linux/DesktopEntries.h"
#include "platform/linux/SignalDelivery.h"
#include "Zentrol/Live/StoredDataNotices.h"
#include "core/common/StoredDamage.h"
#include "zentrol/platform/SettingsStore.h"

namespace zentrol {

namespace {

AlertRuleStorage readAlertStorage(const SettingsStore& settings)
{
    AlertRuleStorage storage;
    storage.data = settings.dataValue(SettingsKeys::alertRules);
    if (!storage.data) storage.data = settings.stringValue(SettingsKeys::alertRules);
    storage.unreadableData = settings.dataValue(SettingsKeys::alertRulesUnreadable);
    storage.enabled = settings.exactBool(SettingsKeys::alertEnabled);
    storage.thresholdPercent = settings.exactNumber(SettingsKeys::alertThresholdPercent);
    storage.durationSeconds = settings.exactNumber(SettingsKeys::alertDurationSeconds);
    return storage;
}

template <class T>
T worse(T a, T b)
{
    return static_cast<int>(b) > static_cast<int>(a) ? b : a;
}

}  // namespace

ProcessMonitor::ProcessMonitor(Dependencies deps, QObject* parent)
    : QObject(parent),
      settings_(deps.settings),
      timeline_(deps.timeline),
      clock_(deps.clock),
      runningApplications_(deps.runningApplications),
      desktopEntries_(deps.desktopEntries),
      widgetWriter_(deps.widgetWriter),
      chartHistory_(deps.chartHistory),
      journal_(deps.settings),
      currentUID_(deps.currentUID),
      ownPID_(deps.ownPID),
      hardware_(std::make_unique<HardwareStore>()),
      processNetwork_(std::make_unique<ProcessNetworkStore>(std::move(deps.networkSampler))),
      insights_(std::make_unique<ProcessInsights>(deps.alertDelivery, deps.demands)),
      source_(std::move(deps.source)),
      loop_(deps.sleeper, SamplingLoop::Callbacks{
                              [this] { return foreground_; },
                              [this](bool foreground) { return loopPlan(foreground); },
                              [this] { return processesDue(); },
                              [this](bool include, SamplingLoop::Cancelled cancelled, std::function<void()> done) {
                                  runTick(include, std::move(cancelled), std::move(done));
                              }})
{
    for (MenuBarMetric metric : EnumCases<MenuBarMetric>::all) menuBarMetrics_.insert(metric);
    if (desktopEntries_) desktopApps_.executables = desktopEntries_->executables();
    processNetwork_->onChange = [this] { emit processNetworkChanged(); };

    interval_ = samplingIntervalFromSetting(settings_.exactNumber(SettingsKeys::samplingInterval));
    // Read as stored; nothing is written until the rules change, but rules
    // that can't be read are first copied to a key of their own.
    const AlertRuleStorage storedRules = readAlertStorage(settings_);
    alertRules_ = storedRules.load();
    if (storedRules.isUnreadable()) {
        const std::string key(SettingsKeys::alertRules);
        const auto kept = settings_.keepValueAside(key);
        StoredDataNotices::shared().post(
            QString::fromStdString(key),
            QString::fromStdString(kept ? StoredDamage::keptInSettings("alert rules", storedRules.usedInstead(), *kept, true)
                                        : *storedRules.damageSentence(key)));
    }

    journal_.resumeJournaled();
    if (const auto& damage = journal_.damage())
        StoredDataNotices::shared().post(QString::fromUtf8(SettingsKeys::suspendedProcesses.data(),
                                                           static_cast<qsizetype>(SettingsKeys::suspendedProcesses.size())),
                                         QString::fromStdString(*damage));

    if (auto* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { (void)resumeAllSuspended(); });
    connect(&timeline_, &TimelineModel::enabledChanged, this, &ProcessMonitor::refreshBackgroundSampling);

    startLoop();
}

ProcessMonitor::~ProcessMonitor()
{
    loop_.cancel();
    // The tick source goes before the network store its reads use.
    source_.reset();
}

const ProcessRow* ProcessMonitor::row(int32_t pid) const
{
    const auto it = rowsByPID_.find(pid);
    return it == rowsByPID_.end() ? nullptr : &it->second;
}

std::optional<Date> ProcessMonitor::startTime(int32_t pid) const
{
    const ProcessRow* listed = row(pid);
    return listed ? listed->sample.startTime : std::nullopt;
}

bool ProcessMonitor::isSuspended(int32_t pid, std::optional<Date> startTime) const
{
    const auto it = paused_.find(pid);
    return it != paused_.end() && startTime && isSameProcess(it->second, startTime);
}

std::set<int32_t> ProcessMonitor::suspendedPIDs() const
{
    std::set<int32_t> pids;
    for (const auto& [pid, start] : paused_) pids.insert(pid);
    return pids;
}

// --- Derived views ------------------------------------------------------------

const AppGroupingResult& ProcessMonitor::grouping() const
{
    if (groupedCache_.rowsGeneration != rowsGeneration_) {
        // Made again over the last sample's grouping, whose rows lend theirs
        // their strings' room.
        static const AppGrouping::Profile profile = AppGrouping::Profile::linuxProfile();
        GroupCache& cache = groupedCache_;
        cache.rowsGeneration = rowsGeneration_;
        AppGrouping::regroup(cache.grouping, rows_, profile, desktopApps_, cache.plan);
        cache.rows.resize(cache.grouping.groups.size());
        for (size_t i = 0; i < cache.grouping.groups.size(); ++i) {
            const AppGroup& group = cache.grouping.groups[i];
            if (group.members.size() == 1) cache.rows[i] = group.members.front();
            else cache.rows[i] = group.combinedRow();
        }
    }
    return groupedCache_.grouping;
}

const std::vector<ProcessRow>& ProcessMonitor::appGroups() const
{
    (void)grouping();
    return groupedCache_.rows;
}

int32_t ProcessMonitor::mainPID(const ProcessRow& row) const
{
    if (row.sample.pid >= 0) return row.sample.pid;
    for (const AppGroup& group : grouping().groups)
        if (group.id == row.sample.pid) return group.mainPID.value_or(row.sample.pid);
    return row.sample.pid;
}

std::vector<PaletteProcess> ProcessMonitor::paletteProcesses() const
{
    std::vector<PaletteProcess> out;
    out.reserve(rows_.size());
    for (const ProcessRow& row : rows_)
        out.push_back({row.sample.pid, row.sample.name, row.cpuPercent, paused_.contains(row.sample.pid)});
    return out;
}

// --- Surfaces and the loop ----------------------------------------------------

void ProcessMonitor::setSurface(const std::string& name, bool visible)
{
    if (visible) visibleSurfaces_.insert(name);
    else visibleSurfaces_.erase(name);
    const bool foreground = !visibleSurfaces_.empty();
    if (foreground == foreground_) return;
    foreground_ = foreground;
    processNetwork_->setForeground(foreground);
    changed(&ProcessMonitor::foregroundChanged);
    restartLoop();
}

void ProcessMonitor::setMenuBarDemand(std::set<MenuBarMetric> metrics, bool dashboard, bool needsSampling)
{
    menuBarMetrics_ = std::move(metrics);
    menuBarDashboard_ = dashboard;
    if (needsSampling == menuBarNeedsSampling_) return;
    menuBarNeedsSampling_ = needsSampling;
    refreshBackgroundSampling();
}

void ProcessMonitor::setEnergyGuardPolicy(const EnergyGuardPolicy& policy)
{
    const bool wasEngaged = energyGuard_.isEngaged();
    energyGuard_ = policy;
    if (energyGuard_.isEngaged() != wasEngaged) restartLoop();
}

void ProcessMonitor::startLoop()
{
    if (loop_.isRunning()) return;
    if (!foreground_ && !needsBackgroundSampling()) return;
    loop_.start();
}

void ProcessMonitor::restartLoop()
{
    loop_.cancel();
    startLoop();
}

bool ProcessMonitor::needsBackgroundSampling() const
{
    if (menuBarNeedsSampling_) return true;
    return timeline_.isEnabled() || alertRules_.hasEnabledRules();
}

void ProcessMonitor::refreshBackgroundSampling()
{
    if (foreground_) return;
    if (needsBackgroundSampling()) startLoop();
    else loop_.cancel();
}

HostReadings ProcessMonitor::backgroundReadings() const
{
    if (foreground_) return HostReadings::all();
    const std::set<MenuBarMetric> metrics = menuBarNeedsSampling_ ? menuBarMetrics_ : std::set<MenuBarMetric>{};
    const bool dashboard = menuBarNeedsSampling_ && menuBarDashboard_;
    // Not knowing yet whether a widget is placed counts as having one.
    const bool widgets = !widgetWriter_ || widgetWriter_->hasWidgets().value_or(true);
    return HostReadings::needed(metrics, dashboard, timeline_.isEnabled(), alertRules_.hasEnabledRules(),
                                widgetWriter_ ? widgets : false);
}

SamplingLoop::Plan ProcessMonitor::loopPlan(bool foreground) const
{
    const double period = energyGuard_.interval(foreground, rawValue(interval_), backgroundPeriod);
    return {period, SamplingSchedule::sleepTolerance(period, foreground)};
}

bool ProcessMonitor::processesDue() const
{
    return SamplingSchedule::isProcessSampleDue(lastFullSample_, clock_.now(),
                                                SamplingSchedule::processPeriod(alertRules_));
}

void ProcessMonitor::tick(bool includeProcesses, std::function<void()> done)
{
    runTick(includeProcesses, [] { return false; }, std::move(done));
}

void ProcessMonitor::runTick(bool includeProcesses, SamplingLoop::Cancelled cancelled, std::function<void()> done)
{
    bool networkDue = false;
    if (includeProcesses) {
        const Date now = clock_.now();
        networkDue = processNetwork_->isDue(foreground_ && processNetwork_->isShown(), timeline_.isEnabled(), now);
        if (networkDue) processNetwork_->recordAttempt(now);
    }
    const TickRequest request{backgroundReadings(), includeProcesses, networkDue};
    source_->sample(request, processNetwork_->sampler(),
                    [this, cancelled = std::move(cancelled), done = std::move(done)](TickResult result) {
                        // A run cancelled while its sample was taken never applies it.
                        if (!cancelled()) {
                            processNetwork_->receive(result.network);
                            apply(std::move(result.snapshot));
                        }
                        if (done) done();
                    });
}

// --- Applying a snapshot ------------------------------------------------------

void ProcessMonitor::changed(Signal signal)
{
    if (applying_ == 0) {
        emit(this->*signal)();
        return;
    }
    if (std::find(pending_.begin(), pending_.end(), signal) == pending_.end()) pending_.push_back(signal);
}

void ProcessMonitor::apply(MonitorSnapshot snapshot)
{
    // Observers hear of the tick once it is whole.
    ++applying_;
    applySteps(snapshot);
    --applying_;
    if (applying_ > 0) return;
    const auto pending = std::exchange(pending_, {});
    for (const Signal signal : pending) emit(this->*signal)();
    emit tickApplied();
}

void ProcessMonitor::applySteps(MonitorSnapshot& snapshot)
{
    if (snapshot.includesProcesses) applyProcesses(snapshot);
    assign(lastUpdated_, std::optional<Date>(snapshot.date), &ProcessMonitor::lastUpdatedChanged);

    const SystemSnapshot& system = snapshot.system;
    if (system.cpu) assign(systemCPU_, system.cpu, &ProcessMonitor::systemCPUChanged);
    assign(memory_, system.memory, &ProcessMonitor::memoryChanged);
    assign(pressure_, system.pressure, &ProcessMonitor::pressureChanged);
    if (system.network) assign(network_, system.network, &ProcessMonitor::networkChanged);
    if (system.disk) assign(disk_, system.disk, &ProcessMonitor::diskChanged);
    if (snapshot.readings.contains(HostReadings::gpu())) assign(gpu_, system.gpu, &ProcessMonitor::gpuChanged);
    assign(thermal_, system.thermal, &ProcessMonitor::thermalChanged);
    if (snapshot.readings.contains(HostReadings::power()))
        assign(power_, system.power, &ProcessMonitor::powerChanged);

    ++tick_;

    if (systemCPU_ && memory_) {
        SystemHistoryPoint point;
        point.tick = tick_;
        point.date = snapshot.date;
        point.cpuUser = systemCPU_->user;
        point.cpuSystem = systemCPU_->system;
        point.memoryUsed = memory_->usedFraction();
        if (network_) {
            point.networkIn = network_->inPerSec;
            point.networkOut = network_->outPerSec;
        }
        if (disk_) {
            point.diskRead = disk_->inPerSec;
            point.diskWrite = disk_->outPerSec;
        }
        point.gpu = gpu_;
        systemHistory_.append(point);
        changed(&ProcessMonitor::systemHistoryChanged);
        if (chartHistory_) chartHistory_->record(*systemHistory_.latest());
    }

    recordTimelineSample(snapshot.date);
    hardware_->apply(system.hardware, *this, snapshot.date);
    insights_->post(insights_->systemAlerts(*this, snapshot.date), snapshot.date, notificationsPerTick);
    if (widgetWriter_) widgetWriter_->update(*this, snapshot.date);
}

void ProcessMonitor::applyProcesses(MonitorSnapshot& snapshot)
{
    const Date date = snapshot.date;

    runningApps_.clear();
    for (auto& app : runningApplications_.list()) runningApps_[app.pid] = std::move(app);
    desktopApps_.windowOwners.clear();
    for (const auto& [pid, app] : runningApps_) desktopApps_.windowOwners.insert(pid);

    rows_ = std::move(snapshot.rows);
    for (ProcessRow& row : rows_)
        if (const auto it = runningApps_.find(row.sample.pid); it != runningApps_.end() && !it->second.localizedName.empty())
            row.sample.name = it->second.localizedName;

    const std::optional<Date> previousFullSample = lastFullSample_;
    lastFullSample_ = date;

    // The same in the table by pid, where the processes that ended are dropped.
    std::vector<int32_t> pids;
    pids.reserve(rows_.size());
    for (const ProcessRow& row : rows_) {
        rowsByPID_[row.sample.pid] = row;
        pids.push_back(row.sample.pid);
    }
    std::sort(pids.begin(), pids.end());
    pids.erase(std::unique(pids.begin(), pids.end()), pids.end());
    if (rowsByPID_.size() != pids.size())
        std::erase_if(rowsByPID_, [&](const auto& entry) { return !std::binary_search(pids.begin(), pids.end(), entry.first); });
    ++rowsGeneration_;
    changed(&ProcessMonitor::rowsChanged);
    assign(restrictedCount_, snapshot.restrictedCount, &ProcessMonitor::restrictedCountChanged);

    processHistory_.record(rows_, date);
    changed(&ProcessMonitor::processHistoryChanged);

    // A paused pid that ended, that names another process now, or whose
    // process runs again, is not ours any more.
    if (!paused_.empty()) {
        std::map<int32_t, std::optional<Date>> running;
        for (const auto& [pid, start] : paused_)
            if (const auto it = rowsByPID_.find(pid); it != rowsByPID_.end()) running[pid] = it->second.sample.startTime;
        const bool gone = SuspendJournal::keepRunning(paused_, running);
        if (forgetTheContinued() || gone) {
            saveJournal();
            changed(&ProcessMonitor::suspendedPIDsChanged);
        }
    }

    const AppGroupingResult& grouped = grouping();
    std::unordered_map<int32_t, std::string> appNames;
    std::vector<OffenderInput> inputs;
    inputs.reserve(grouped.groups.size() + grouped.ungrouped.size());
    for (const AppGroup& group : grouped.groups) {
        for (const ProcessRow& member : group.members) appNames[member.sample.pid] = group.name;
        auto input = group.members.size() == 1 ? OffenderInput::of(group.members.front())
                                               : OffenderInput::of(group.combinedRow());
        if (input) inputs.push_back(std::move(*input));
    }
    for (const ProcessRow& row : grouped.ungrouped)
        if (auto input = OffenderInput::of(row)) inputs.push_back(std::move(*input));
    std::optional<double> seconds;
    if (previousFullSample) seconds = std::clamp(date.timeIntervalSince(*previousFullSample), 0.25, 120.0);
    inputs = processNetwork_->apply(rows_, std::move(inputs), seconds);
    if (seconds) offenders_.add(inputs, *seconds);
    // A clock set back restarts the window instead of waiting for the clock
    // to catch up with it.
    if (!offenderWindowStart_ || date < *offenderWindowStart_) offenderWindowStart_ = date;
    if (date.timeIntervalSince(*offenderWindowStart_) >= offenderWindowSeconds && offenders_.seconds() > 0) {
        const double span = date.timeIntervalSince(*offenderWindowStart_);
        TimelineOffenderSnapshot window;
        window.offenders = offenders_.drain(5, 12);
        window.span = static_cast<float>(span);
        window.date = Date::fromTimeIntervalSince1970(offenderWindowStart_->timeIntervalSince1970() + span / 2);
        if (timeline_.isEnabled())
            if (auto* recorder = timeline_.recorder()) recorder->record(window);
        offenderWindowStart_ = date;
    }

    // The engine reads no input while no rule is on.
    std::vector<AlertInput> alertInputs;
    if (alertRules_.hasEnabledRules()) {
        alertInputs.reserve(rows_.size());
        for (const ProcessRow& row : rows_) {
            const auto name = appNames.find(row.sample.pid);
            alertInputs.push_back(
                AlertInput::fromRow(row, name == appNames.end() ? std::nullopt : std::optional<std::string>(name->second)));
        }
    }
    std::vector<AlertFiring> firings = alertEngine_.evaluate(alertInputs, alertRules_, date);
    for (auto& firing : insights_->update(rows_, grouped, std::move(appNames), alertRules_, currentUID_, date))
        firings.push_back(std::move(firing));
    insights_->post(firings, date, notificationsPerTick);

    AlertRuleSet pruned = alertRules_;
    if (pruned.pruneSnoozes(date)) setAlertRules(std::move(pruned));
}

void ProcessMonitor::recordTimelineSample(Date date)
{
    if (!systemCPU_ || !memory_) return;
    const double cpu = std::min(systemCPU_->user + systemCPU_->system, 1.0);
    cpuPeakSinceRecord_ = std::max(cpuPeakSinceRecord_, cpu);
    thermalSinceRecord_ = worse(thermalSinceRecord_, thermal_);
    pressureSinceRecord_ = worse(pressureSinceRecord_, pressure_);

    // A date before the last sample (the clock was set back) is due at once
    // and starts the spacing again.
    const bool wentBack = lastTimelineSample_ && date < *lastTimelineSample_;
    if (lastTimelineSample_ && !wentBack && date.timeIntervalSince(*lastTimelineSample_) < historySampleSpacing) return;
    const double span = lastTimelineSample_ && !wentBack
                            ? std::clamp(date.timeIntervalSince(*lastTimelineSample_), 1.0, 60.0)
                            : firstHistorySpan;
    lastTimelineSample_ = date;

    std::optional<float> batteryWatts;
    if (power_ && power_->percent && !power_->isCharging && !power_->isOnACPower && power_->watts)
        batteryWatts = static_cast<float>(*power_->watts);
    const TimelineSample sample(
        date, static_cast<float>(span), static_cast<float>(cpu), static_cast<float>(cpuPeakSinceRecord_),
        static_cast<float>(memory_->usedFraction()), static_cast<uint8_t>(pressureSinceRecord_),
        static_cast<uint8_t>(thermalSinceRecord_), gpu_ ? std::optional<float>(static_cast<float>(*gpu_)) : std::nullopt,
        storedFloat(network_ ? network_->inPerSec : 0), storedFloat(network_ ? network_->outPerSec : 0),
        storedFloat(disk_ ? disk_->inPerSec : 0), storedFloat(disk_ ? disk_->outPerSec : 0), batteryWatts);
    if (timeline_.isEnabled())
        if (auto* recorder = timeline_.recorder()) recorder->record(sample);

    cpuPeakSinceRecord_ = 0;
    thermalSinceRecord_ = ThermalLevel::nominal;
    pressureSinceRecord_ = MemoryPressure::normal;
}

// --- Settings -----------------------------------------------------------------

void ProcessMonitor::setInterval(SamplingInterval interval)
{
    if (interval == interval_) return;
    interval_ = interval;
    changed(&ProcessMonitor::intervalChanged);
    (void)settings_.setDouble(SettingsKeys::samplingInterval, rawValue(interval));
    restartLoop();
}

void ProcessMonitor::setAlertRules(AlertRuleSet rules)
{
    if (rules == alertRules_) return;
    const bool hadEnabled = alertRules_.hasEnabledRules();
    alertRules_ = std::move(rules);
    changed(&ProcessMonitor::alertRulesChanged);
    storeAlertRules(alertRules_);
    if (alertRules_.hasEnabledRules() != hadEnabled) refreshBackgroundSampling();
}

void ProcessMonitor::storeAlertRules(const AlertRuleSet& rules)
{
    const AlertRuleStorage current = readAlertStorage(settings_);
    const auto next = current.storing(rules);
    if (!next) {
        (void)settings_.remove(SettingsKeys::alertRules);
        return;
    }
    if (next->unreadableData && next->unreadableData != current.unreadableData)
        (void)settings_.setData(SettingsKeys::alertRulesUnreadable, *next->unreadableData);
    if (next->data) (void)settings_.setData(SettingsKeys::alertRules, *next->data);
    if (next->enabled) (void)settings_.setBool(SettingsKeys::alertEnabled, *next->enabled);
    if (next->thresholdPercent) (void)settings_.setDouble(SettingsKeys::alertThresholdPercent, *next->thresholdPercent);
    if (next->durationSeconds) (void)settings_.setDouble(SettingsKeys::alertDurationSeconds, *next->durationSeconds);
}

void ProcessMonitor::setCPUAlert(bool enabled, double thresholdPercent, double durationSeconds)
{
    AlertRuleSet rules = alertRules_;
    rules.setRule(AlertRuleConfig::clamped(AlertKind::cpu, enabled, thresholdPercent, durationSeconds));
    setAlertRules(std::move(rules));
}

void ProcessMonitor::handleNotificationAction(const NotificationAction& action)
{
    AlertRuleSet rules = alertRules_;
    if (action.kind == NotificationAction::Kind::ignore) rules.ignore(action.app);
    else rules.snooze(action.app, action.alertKind, clock_.now(), 3600);
    setAlertRules(std::move(rules));
}

// --- Process actions ----------------------------------------------------------

Expected<void, std::string> ProcessMonitor::setSuspended(bool pause, int32_t pid)
{
    if (!pause) {
        const ProcessRow* seen = row(pid);
        auto resumed = journal_.resume(pid, paused_, seen ? seen->sample.startTime : std::nullopt);
        if (!paused_.contains(pid)) seenStopped_.erase(pid);
        changed(&ProcessMonitor::suspendedPIDsChanged);
        return resumed;
    }
    const ProcessRow* seen = row(pid);
    if (!seen) return Unexpected{std::string("The process is no longer running.")};
    if (auto refused = ProcessSafety::suspendRefusal(pid, seen->sample.name, seen->sample.path,
                                                     ProcessSafety::runs(seen->sample.kernelThread), seen->sample.uid,
                                                     currentUID_, ownPID_))
        return Unexpected{std::move(*refused)};
    // The identity the rows saw: a pid reused since the sample is refused.
    if (!seen->sample.startTime) return Unexpected{std::string("The process has exited.")};
    auto paused = journal_.pause(pid, paused_, seen->sample.startTime);
    if (!paused) return paused;
    // It stops once it runs to take the signal, which on a busy machine may
    // take a moment; until it is seen stopped, a tick doesn't take it for
    // one continued from outside.
    seenStopped_.erase(pid);
    for (int i = 0; i < 100; ++i) {
        const auto stopped = isStopped(pid);
        if (!stopped) break;
        if (*stopped) {
            seenStopped_.insert(pid);
            break;
        }
        ::usleep(2000);
    }
    changed(&ProcessMonitor::suspendedPIDsChanged);
    return paused;
}

bool ProcessMonitor::forgetTheContinued()
{
    bool dropped = false;
    for (auto it = paused_.begin(); it != paused_.end();) {
        const int32_t pid = it->first;
        // A pid gone or taken by another process is the rows' to tell.
        const auto stopped = isStopped(pid);
        if (stopped && *stopped) seenStopped_.insert(pid);
        if (stopped && !*stopped && seenStopped_.contains(pid)) {
            it = paused_.erase(it);
            dropped = true;
        } else {
            ++it;
        }
    }
    std::erase_if(seenStopped_, [&](int32_t pid) { return !paused_.contains(pid); });
    return dropped;
}

std::vector<SuspendJournal::ResumeFailure> ProcessMonitor::resumeAllSuspended()
{
    // Only what still waits as Zentrol left it: a process continued from
    // outside since, and perhaps stopped again there, is not Zentrol's.
    if (forgetTheContinued()) saveJournal();
    if (paused_.empty()) {
        saveJournal();
        return {};
    }
    auto failures = journal_.resumeAll(paused_);
    seenStopped_.clear();
    changed(&ProcessMonitor::suspendedPIDsChanged);
    return failures;
}

void ProcessMonitor::endingDelivered(int32_t pid, std::optional<Date> startTime)
{
    if (!isSuspended(pid, startTime)) return;
    // Still stopped: it takes the signal only once it runs (it handles it, or
    // a tracer holds it), and it is still Zentrol's to resume.
    if (const auto stopped = isStopped(pid); stopped && *stopped) return;
    paused_.erase(pid);
    seenStopped_.erase(pid);
    saveJournal();
    changed(&ProcessMonitor::suspendedPIDsChanged);
}

void ProcessMonitor::saveJournal() { journal_.save(paused_); }

}  // namespace zentrol
