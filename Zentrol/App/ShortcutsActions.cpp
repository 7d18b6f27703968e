#include "Zentrol/App/ShortcutsActions.h"

#include <unistd.h>

#include <cmath>
#include <csignal>
#include <map>

#include <fmt/format.h>

#include "Zentrol/Live/ProcessMonitor.h"
#include "Zentrol/Live/SharedModels.h"
#include "Zentrol/Live/HardwareStore.h"
#include "Zentrol/Common/OffThread.h"
#include "core/alerts/QuitAllowList.h"
#include "core/cli/CLIReports.h"
#include "core/common/SettingsKeys.h"
#include "core/common/UnicodeText.h"
#include "core/process/PendingSignal.h"
#include "core/process/ProcessSafety.h"
#include "core/system/ZentrolFormat.h"
#include "platform/linux/ListeningSocketReader.h"
#include "platform/linux/SignalDelivery.h"
#include "services/IntentSnapshot.h"
#include "zentrol/platform/SettingsStore.h"

namespace zentrol {

// --- Readings -------------------------------------------------------------------

bool IntentReadings::isFresh(const ProcessMonitor& monitor, Date now)
{
    if (monitor.rows().empty() || !monitor.systemCPU() || !monitor.lastUpdated()) return false;
    const double age = now.timeIntervalSince(*monitor.lastUpdated());
    return age >= 0 && age < ProcessMonitor::intentFreshnessSeconds;
}

IntentReadings IntentReadings::fromMonitor(const ProcessMonitor& monitor)
{
    IntentReadings r;
    r.rows = monitor.rows();
    r.cpu = monitor.systemCPU();
    r.memory = monitor.memory();
    r.network = monitor.network();
    r.disk = monitor.disk();
    r.gpu = monitor.gpu();
    r.power = monitor.power();
    r.health = monitor.hardware().health();
    return r;
}

IntentReadings IntentReadings::fromSnapshot(const MonitorSnapshot& snapshot, const std::vector<RunningApplication>& apps,
                                            HealthDiagnosis health)
{
    std::map<int32_t, std::string> names;
    for (const RunningApplication& app : apps)
        if (!app.localizedName.empty()) names[app.pid] = app.localizedName;
    IntentReadings r;
    r.rows = snapshot.rows;
    for (ProcessRow& row : r.rows)
        if (const auto it = names.find(row.sample.pid); it != names.end()) row.sample.name = it->second;
    r.cpu = snapshot.system.cpu;
    r.memory = snapshot.system.memory;
    r.network = snapshot.system.network;
    r.disk = snapshot.system.disk;
    r.gpu = snapshot.system.gpu;
    r.power = snapshot.system.power;
    r.health = std::move(health);
    return r;
}

IntentError IntentError::notRunning(std::string_view app)
{
    return {Kind::notRunning, "No app named “" + std::string(app) + "” is running."};
}

// --- Metrics --------------------------------------------------------------------

std::string_view title(MacReadingMetric m)
{
    switch (m) {
    case MacReadingMetric::cpu: return "CPU Usage";
    case MacReadingMetric::memory: return "Memory Used";
    case MacReadingMetric::gpu: return "GPU Usage";
    case MacReadingMetric::battery: return "Battery Charge";
    case MacReadingMetric::download: return "Network Download";
    case MacReadingMetric::upload: return "Network Upload";
    case MacReadingMetric::diskRead: return "Disk Read";
    case MacReadingMetric::diskWrite: return "Disk Write";
    }
    return "CPU Usage";
}

std::string_view subtitle(MacReadingMetric m)
{
    switch (m) {
    case MacReadingMetric::cpu:
    case MacReadingMetric::memory:
    case MacReadingMetric::gpu:
    case MacReadingMetric::battery: return "Percent";
    default: return "Bytes per second";
    }
}

std::string_view systemImage(MacReadingMetric m)
{
    switch (m) {
    case MacReadingMetric::cpu: return "cpu";
    case MacReadingMetric::memory: return "memorychip";
    case MacReadingMetric::gpu: return "cube.transparent";
    case MacReadingMetric::battery: return "battery.75percent";
    case MacReadingMetric::download: return "arrow.down.circle";
    case MacReadingMetric::upload: return "arrow.up.circle";
    case MacReadingMetric::diskRead:
    case MacReadingMetric::diskWrite: return "internaldrive";
    }
    return "cpu";
}

std::string_view dialogLabel(MacReadingMetric m)
{
    switch (m) {
    case MacReadingMetric::cpu: return "CPU usage";
    case MacReadingMetric::memory: return "Memory used";
    case MacReadingMetric::gpu: return "GPU usage";
    case MacReadingMetric::battery: return "Battery charge";
    case MacReadingMetric::download: return "Network download";
    case MacReadingMetric::upload: return "Network upload";
    case MacReadingMetric::diskRead: return "Disk read";
    case MacReadingMetric::diskWrite: return "Disk write";
    }
    return "CPU usage";
}

std::optional<double> value(MacReadingMetric m, const IntentReadings& r)
{
    switch (m) {
    case MacReadingMetric::cpu:
        if (!r.cpu) return std::nullopt;
        return std::min(r.cpu->user + r.cpu->system, 1.0) * 100;
    case MacReadingMetric::memory:
        if (!r.memory) return std::nullopt;
        return r.memory->usedFraction() * 100;
    case MacReadingMetric::gpu:
        if (!r.gpu) return std::nullopt;
        return *r.gpu * 100;
    case MacReadingMetric::battery:
        if (!r.power || !r.power->percent) return std::nullopt;
        return static_cast<double>(*r.power->percent);
    case MacReadingMetric::download:
        if (!r.network) return std::nullopt;
        return r.network->inPerSec;
    case MacReadingMetric::upload:
        if (!r.network) return std::nullopt;
        return r.network->outPerSec;
    case MacReadingMetric::diskRead:
        if (!r.disk) return std::nullopt;
        return r.disk->inPerSec;
    case MacReadingMetric::diskWrite:
        if (!r.disk) return std::nullopt;
        return r.disk->outPerSec;
    }
    return std::nullopt;
}

std::string formatted(MacReadingMetric m, double value)
{
    switch (m) {
    case MacReadingMetric::download:
    case MacReadingMetric::upload:
    case MacReadingMetric::diskRead:
    case MacReadingMetric::diskWrite: return ZentrolFormat::byteRate(value);
    default: break;
    }
    if (!std::isfinite(value)) return "—";
    return fmt::format("{}%", static_cast<long long>(std::round(value)));
}

// --- Answers ----------------------------------------------------------------------

IntentResult ShortcutsAnswers::macReading(MacReadingMetric metric, const IntentReadings& readings)
{
    const auto reading = value(metric, readings);
    if (!reading) return Unexpected{IntentError::failed(std::string(dialogLabel(metric)) + " isn't available on this Mac right now.")};
    return IntentAnswer{std::string(dialogLabel(metric)) + ": " + formatted(metric, *reading), *reading};
}

IntentResult ShortcutsAnswers::busiestApp(BusiestAppMetric metric, const IntentReadings& readings)
{
    const CLITopMetric top = metric == BusiestAppMetric::cpu ? CLITopMetric::cpu : CLITopMetric::memory;
    AppGrouping::DesktopApps desktop;
    if (const auto& models = SharedModels::current(); models && models->monitor) desktop = models->monitor->desktopApps();
    const CLITopReport report = CLIReports::top(readings.rows, top, 1, false, AppGrouping::Profile::linuxProfile(), desktop);
    if (report.entries.empty()) return Unexpected{IntentError::failed("Zentrol couldn't measure any app yet.")};
    const CLITopEntry& entry = report.entries.front();
    const std::string figure = metric == BusiestAppMetric::memory ? ZentrolFormat::bytes(entry.memoryBytes)
                                                                  : ZentrolFormat::cpuPercent(entry.cpuPercent) + "% CPU";
    return IntentAnswer{entry.name + ", " + figure, entry.name};
}

IntentResult ShortcutsAnswers::macHealth(const IntentReadings& readings)
{
    return IntentAnswer{readings.health.sentence, readings.health.sentence};
}

std::optional<IntentError> ShortcutsAnswers::portRefusal(int64_t port)
{
    if (port >= 1 && port <= 65535) return std::nullopt;
    return IntentError::failed(std::to_string(port) + " isn't a port number (1–65535).");
}

std::vector<std::pair<int32_t, std::string>> ShortcutsAnswers::portCandidates(const IntentReadings& readings, uint32_t uid)
{
    std::vector<std::pair<int32_t, std::string>> candidates;
    for (const ProcessRow& row : readings.rows)
        if (row.sample.uid == uid && row.sample.pid > 0) candidates.emplace_back(row.sample.pid, row.sample.name);
    return candidates;
}

IntentResult ShortcutsAnswers::portAnswer(uint16_t port, const std::vector<ListeningSocket>& sockets)
{
    const CLIPortReport report = CLIReports::port(port, sockets);
    std::vector<std::string> lines;
    for (const CLIListener& listener : report.listeners)
        lines.push_back(listener.process + " (pid " + std::to_string(listener.pid) + ")");
    if (lines.empty()) return IntentAnswer{"Nothing of yours is listening on " + std::to_string(port) + ".", lines};
    std::string joined;
    for (const auto& line : lines) joined += (joined.empty() ? "" : ", ") + line;
    return IntentAnswer{"Port " + std::to_string(port) + ": " + joined, lines};
}

// --- The actions ----------------------------------------------------------------------

ShortcutsActions::Dependencies ShortcutsActions::machineDependencies(const Clock& clock, SettingsStore& settings,
                                                                    RunningApplications& runningApplications,
                                                                    QuitConfirmation& confirmation)
{
    return Dependencies{
        clock,
        settings,
        runningApplications,
        confirmation,
        [] {
            MonitorSnapshot snapshot = freshIntentSnapshot();
            HealthDiagnosis health = healthDiagnosis(snapshot);
            return std::make_pair(std::move(snapshot), std::move(health));
        },
        [](const std::vector<std::pair<int32_t, std::string>>& processes) {
            return ListeningSocketReader::ofProcesses(processes, false);
        },
        [](int32_t pid) { return LiveProcessIdentity::read(pid); },
        static_cast<uint32_t>(::getuid()),
        static_cast<int32_t>(::getpid()),
    };
}

ShortcutsActions::ShortcutsActions(Dependencies dependencies, QObject* parent)
    : QObject(parent), deps_(std::move(dependencies))
{
}

void ShortcutsActions::gather(std::function<void(IntentReadings)> done)
{
    const auto& models = SharedModels::current();
    if (models && models->monitor && IntentReadings::isFresh(*models->monitor, deps_.clock.now())) {
        done(IntentReadings::fromMonitor(*models->monitor));
        return;
    }
    runOffThread(this, deps_.freshSnapshot, [this, done = std::move(done)](std::pair<MonitorSnapshot, HealthDiagnosis> fresh) {
        done(IntentReadings::fromSnapshot(fresh.first, deps_.runningApplications.list(), std::move(fresh.second)));
    });
}

void ShortcutsActions::getMacReading(MacReadingMetric metric, Reply reply)
{
    gather([metric, reply = std::move(reply)](IntentReadings readings) { reply(ShortcutsAnswers::macReading(metric, readings)); });
}

void ShortcutsActions::getBusiestApp(BusiestAppMetric metric, Reply reply)
{
    gather([metric, reply = std::move(reply)](IntentReadings readings) { reply(ShortcutsAnswers::busiestApp(metric, readings)); });
}

void ShortcutsActions::getMacHealth(Reply reply)
{
    gather([reply = std::move(reply)](IntentReadings readings) { reply(ShortcutsAnswers::macHealth(readings)); });
}

void ShortcutsActions::whoIsUsingPort(int64_t port, Reply reply)
{
    if (auto refused = ShortcutsAnswers::portRefusal(port)) {
        reply(Unexpected{std::move(*refused)});
        return;
    }
    gather([this, port, reply = std::move(reply)](IntentReadings readings) mutable {
        auto candidates = ShortcutsAnswers::portCandidates(readings, deps_.realUID);
        runOffThread(
            this, [listeners = deps_.listeners, candidates = std::move(candidates)] { return listeners(candidates); },
            [port, reply = std::move(reply)](std::vector<ListeningSocket> sockets) {
                reply(ShortcutsAnswers::portAnswer(static_cast<uint16_t>(port), sockets));
            });
    });
}

// --- Quit App ---------------------------------------------------------------------------

// The process the action will ask to quit, and what identifies it.
struct ShortcutsActions::QuitTarget {
    int32_t pid = 0;
    std::string name;
    std::optional<RunningApplication> application;
    // The start time of the process the user means: read when it was found
    // among the running applications, or the sampled row's own.
    std::optional<Date> expectedStart;
    // A sampled row's executable and user: the rest of its identity.
    std::optional<std::string> expectedPath;
    std::optional<uint32_t> expectedUID;
    // What marks it as the operating system's own.
    ProcessSafety::Runs runs = ProcessSafety::Runs::program;
};

void ShortcutsActions::quitApp(const std::string& app, Reply reply)
{
    const std::string query(UnicodeText::trimmed(app, UnicodeText::Trim::whitespaceAndNewlines));
    if (query.empty()) {
        reply(Unexpected{IntentError::notRunning(app)});
        return;
    }
    auto target = std::make_shared<QuitTarget>();
    for (const RunningApplication& running : deps_.runningApplications.list()) {
        if (running.activationPolicy != RunningApplication::ActivationPolicy::regular || running.localizedName.empty()) continue;
        if (!UnicodeText::caseInsensitiveEquals(running.localizedName, query)) continue;
        target->pid = running.pid;
        target->name = running.localizedName;
        target->application = running;
        if (const auto identity = deps_.identity(running.pid)) {
            target->expectedStart = identity->startTime;
            target->runs = ProcessSafety::runs(identity->kernelThread);
        }
        quitResolved(std::move(target), std::move(reply));
        return;
    }
    gather([this, query, target, reply = std::move(reply)](IntentReadings readings) mutable {
        const auto row = CLIReports::matchingRows(CLITarget::name(query), readings.rows);
        // The resolver may answer with a row that only contains the query; such a row is not taken.
        if (!row || !UnicodeText::caseInsensitiveEquals(row->sample.name, query)) {
            reply(Unexpected{IntentError::notRunning(query)});
            return;
        }
        target->pid = row->sample.pid;
        target->name = row->sample.name;
        // The row may be up to 15 s old: its own start time says which
        // process the user means, not whatever has the pid now.
        target->expectedStart = row->sample.startTime;
        target->expectedPath = row->sample.path;
        target->expectedUID = row->sample.uid;
        target->runs = ProcessSafety::runs(row->sample.kernelThread);
        quitResolved(std::move(target), std::move(reply));
    });
}

void ShortcutsActions::quitResolved(std::shared_ptr<QuitTarget> target, Reply reply)
{
    auto refused = ProcessSafety::quitRefusal(target->pid, target->name, target->runs, deps_.ownPID);
    if (!refused) refused = ProcessSafety::protectedQuitRefusal(target->name);
    if (refused) {
        reply(Unexpected{IntentError::refused(std::move(*refused))});
        return;
    }
    if (QuitAllowList::decode(deps_.settings.dataValue(SettingsKeys::quitAllowList)).contains(target->name)) {
        quitConfirmed(std::move(target), std::move(reply));
        return;
    }
    QPointer<ShortcutsActions> self(this);
    deps_.confirmation.confirm("Quit " + target->name + "? Unsaved changes may be lost.",
                               [self, target, reply = std::move(reply)](bool confirmed) mutable {
                                   if (!self) return;
                                   if (!confirmed) {
                                       reply(Unexpected{IntentError::cancelled()});
                                       return;
                                   }
                                   self->quitConfirmed(std::move(target), std::move(reply));
                               });
}

void ShortcutsActions::quitConfirmed(std::shared_ptr<QuitTarget> target, Reply reply)
{
    const auto identity = deps_.identity(target->pid);
    const std::optional<Date> currentStart = identity ? identity->startTime : std::nullopt;
    if (auto refused = ProcessSafety::identityRefusal(identity.has_value(), target->expectedStart, currentStart)) {
        reply(Unexpected{IntentError::refused(std::move(*refused))});
        return;
    }
    // The sampled program and user must be the ones running under the pid now.
    const bool otherProgram = target->expectedPath && identity->path && *target->expectedPath != *identity->path;
    const bool otherUser = target->expectedUID && *target->expectedUID != identity->uid;
    if (otherProgram || otherUser) {
        reply(Unexpected{IntentError::refused("The process has exited, and its PID now belongs to another process.")});
        return;
    }
    if (auto refused = ProcessSafety::systemRefusal(target->pid, identity->name, ProcessSafety::runs(identity->kernelThread))) {
        reply(Unexpected{IntentError::refused(std::move(*refused))});
        return;
    }
    // What the signal will do to it as it is now (a tracer may hold it).
    PendingSignal asked = PendingSignal::of(PendingSignal::Kind::quit, target->pid, target->name, target->expectedStart);
    if (target->application) {
        if (!deps_.runningApplications.terminate(*target->application, currentStart)) {
            reply(Unexpected{IntentError::failed(target->name + " didn't accept the request to quit.")});
            return;
        }
    } else {
        asked.reception = signalReception(target->pid, SIGTERM).value_or(SignalReception{});
        if (auto sent = sendSignal(SIGTERM, SignalTarget{target->pid, target->expectedStart, std::nullopt,
                                                         target->expectedUID});
            !sent) {
            reply(Unexpected{IntentError::failed(sent.error())});
            return;
        }
    }
    reply(IntentAnswer{"Asked " + target->name + " to quit." + asked.holdSentence(), std::monostate{}});
}

}  // namespace zentrol
