#include "cli/ZentrolProgram.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>

#include "core/alerts/AlertRuleStorage.h"
#include "core/process/ProcessSafety.h"
#include "core/cli/CLIOutput.h"
#include "core/cli/CLIReports.h"
#include "core/cli/ZentrolCLI.h"
#include "core/common/AtomicFile.h"
#include "core/common/Clock.h"
#include "core/common/SettingsKeys.h"
#include "core/common/StoredDamage.h"
#include "core/common/ZentrolPaths.h"
#include "core/common/ZonedCalendar.h"
#include "core/history/TimelineCodec.h"
#include "core/history/TimelineStore.h"
#include "core/network/ports/DevProject.h"
#include "core/process/AppGrouping.h"
#include "core/process/PendingSignal.h"
#include "core/process/ProcessSignal.h"
#include "core/process/ShellQuote.h"
#include "core/system/DisplayUnits.h"
#include "platform/linux/PlistSettingsStore.h"
#include "services/IntentSnapshot.h"

namespace zentrol {
namespace {

// How many apps each list of the history report holds.
constexpr int64_t historyAppCount = 5;

void writeAll(std::FILE* stream, std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

CLIStatusReport statusReport(const MonitorSnapshot& snapshot, const HealthDiagnosis& diagnosis)
{
    const SystemSnapshot& system = snapshot.system;
    CLIStatusReport report;
    report.date = snapshot.date;
    report.health = CLIHealth::from(diagnosis);
    if (system.cpu) report.cpu = CLIStatusReport::CPU{system.cpu->total(), system.cpu->user, system.cpu->system};
    if (system.memory) {
        CLIStatusReport::Memory memory{system.memory->usedBytes(), system.memory->totalBytes,
                                       system.memory->usedFraction(),
                                       std::string(CLIHistoryPoint::pressureWord(static_cast<int64_t>(system.pressure))),
                                       std::nullopt};
        if (system.hardware.swap) memory.swapUsedBytes = system.hardware.swap->usedBytes;
        report.memory = memory;
    }
    if (system.network) report.network = CLIStatusReport::Rates{system.network->inPerSec, system.network->outPerSec};
    if (system.disk) report.disk = CLIStatusReport::Rates{system.disk->inPerSec, system.disk->outPerSec};
    report.gpu = system.gpu;
    report.thermal = CLIHistoryPoint::thermalWord(static_cast<int64_t>(system.thermal));
    if (system.power)
        report.battery = CLIStatusReport::Battery{system.power->percent, system.power->isCharging,
                                                  system.power->isOnACPower, system.power->watts};
    report.processes = static_cast<int64_t>(snapshot.rows.size());
    report.restricted = snapshot.restrictedCount;
    if (system.hardware.volumes)
        for (const VolumeInfo& volume : *system.hardware.volumes)
            if (volume.isRoot) {
                report.startupVolume = CLIStatusReport::Volume{volume.name, volume.path, volume.totalBytes,
                                                               volume.availableBytes};
                break;
            }
    return report;
}

// Why `stop` must leave this process alone: the quit rules (the kernel's own
// code among them, as the kernel marks it), another user's process, and the
// processes the operating system stands on.
std::optional<std::string> stopRefusal(int32_t pid, const LiveProcessIdentity& identity)
{
    const ProcessSafety::Profile& profile = ProcessSafety::Profile::linuxProfile();
    if (auto refusal = processSignalRefusal(pid, identity.name, ProcessSafety::runs(identity.kernelThread), identity.uid,
                                            ::geteuid(), ::getpid(), profile))
        return refusal;
    if (auto refusal = ProcessSafety::protectedQuitRefusal(identity.name, profile)) return refusal;
    // Never judged by a link that can't be read: a process whose main
    // thread has exited is read through another.
    if (identity.path && ProcessSafety::isSystemPath(*identity.path, profile))
        return identity.name + " is part of the operating system.";
    return std::nullopt;
}

// The app each process belongs to, by pid.
std::map<int32_t, std::string> appNames(const std::vector<ProcessRow>& rows)
{
    std::map<int32_t, std::string> names;
    for (const AppGroup& group : AppGrouping::groups(rows, AppGrouping::Profile::linuxProfile(), {}).groups)
        for (const ProcessRow& member : group.members) names.emplace(member.sample.pid, group.name);
    return names;
}

AlertRuleStorage storedAlertRules(const SettingsStore& settings)
{
    AlertRuleStorage storage;
    storage.data = settings.dataValue(SettingsKeys::alertRules);
    if (!storage.data) storage.data = settings.stringValue(SettingsKeys::alertRules);
    storage.enabled = settings.exactBool(SettingsKeys::alertEnabled);
    storage.thresholdPercent = settings.exactNumber(SettingsKeys::alertThresholdPercent);
    storage.durationSeconds = settings.exactNumber(SettingsKeys::alertDurationSeconds);
    return storage;
}

}  // namespace

ZentrolProgram::ZentrolProgram(ZentrolProgramMachine machine)
    : out([](std::string_view text) { writeAll(stdout, text); }),
      err([](std::string_view text) { writeAll(stderr, text); }),
      readLine([]() -> std::optional<std::string> {
          char* text = nullptr;
          size_t capacity = 0;
          const ssize_t n = ::getline(&text, &capacity, stdin);
          std::optional<std::string> line;
          if (n >= 0) line = std::string(text, static_cast<size_t>(n) - (n > 0 && text[n - 1] == '\n' ? 1 : 0));
          std::free(text);
          return line;
      }),
      now(SystemClock::shared().now()),
      machine(std::move(machine))
{
}

void ZentrolProgram::print(const std::string& text) { out(text + "\n"); }

const std::string& ZentrolProgram::zone()
{
    if (timeZoneID.empty()) timeZoneID = ZonedCalendar::currentTimeZoneID();
    return timeZoneID;
}

int ZentrolProgram::run(const std::vector<std::string>& arguments)
{
    // Only the history command reads times typed in its arguments; the time
    // zone is looked up for it alone, as the lookup loads the zone data.
    const bool readsTimes = std::find(arguments.begin(), arguments.end(), "history") != arguments.end();
    const auto parsed = ZentrolCLI::parse(arguments, now, readsTimes ? zone() : std::string_view(timeZoneID));
    if (!parsed) {
        err(parsed.error().message + "\n");
        return rawValue(CLIExitCode::usage);
    }
    const CLIInvocation& invocation = *parsed;
    const bool json = invocation.json;
    const CLICommand& command = invocation.command;

    if (const auto* help = command.as<CLICommand::Help>()) {
        print(help->topic == "exit-codes" ? ZentrolCLI::exitCodesHelp() : ZentrolCLI::usage());
        return rawValue(CLIExitCode::ok);
    }
    if (command.as<CLICommand::Version>()) {
        print(std::string(ZentrolCLI::commandName) + " " + ZENTROL_VERSION);
        return rawValue(CLIExitCode::ok);
    }

    // Process CPU figures follow the app's CPU scale. Settings that can't be
    // read give the defaults here and stay where they are: no command writes.
    const PlistSettingsStore settings(machine.settingsFile);
    if (const auto damage = settings.damageSentence()) err(*damage + "\n");
    const long cores = ::sysconf(_SC_NPROCESSORS_ONLN);
    DisplayUnits::setCurrent(DisplayUnits::fromStoredValues(settings.stringValue(SettingsKeys::unitsCPU),
                                                            settings.stringValue(SettingsKeys::unitsNetwork),
                                                            settings.stringValue(SettingsKeys::unitsTemperature),
                                                            cores > 0 ? cores : 1));

    CLIExitCode code = CLIExitCode::ok;
    if (const auto* c = command.as<CLICommand::Top>()) code = top(*c, json);
    else if (const auto* c = command.as<CLICommand::Port>()) code = port(c->port, json);
    else if (const auto* c = command.as<CLICommand::Ports>()) code = ports(c->includeUDP, json);
    else if (const auto* c = command.as<CLICommand::Inspect>()) code = inspect(c->target, json);
    else if (const auto* c = command.as<CLICommand::History>()) code = history(c->query, json);
    else if (const auto* c = command.as<CLICommand::Stop>()) code = stop(*c, json);
    else if (command.as<CLICommand::Status>()) code = status(json);
    else if (command.as<CLICommand::Projects>()) code = projects(json);
    else if (command.as<CLICommand::Check>()) {
        const AlertRuleStorage stored = storedAlertRules(settings);
        if (const auto damage = stored.damageSentence(std::string(SettingsKeys::alertRules))) err(*damage + "\n");
        code = check(stored.load(), json);
    }
    return rawValue(code);
}

CLIExitCode ZentrolProgram::status(bool json)
{
    const MonitorSnapshot taken = machine.healthSnapshot ? machine.healthSnapshot() : machine.snapshot();
    const CLIStatusReport report = statusReport(taken, healthDiagnosis(taken));
    print(json ? CLIOutput::json(report) : CLIOutput::statusText(report));
    return CLIExitCode::ok;
}

CLIExitCode ZentrolProgram::top(const CLICommand::Top& command, bool json)
{
    const CLITopReport report = CLIReports::top(machine.snapshot().rows, command.metric, command.count, command.processes);
    print(json ? CLIOutput::json(report) : CLIOutput::topText(report));
    return CLIExitCode::ok;
}

CLIExitCode ZentrolProgram::port(uint16_t port, bool json)
{
    const CLIPortReport report = CLIReports::port(port, machine.listeningSockets(true));
    print(json ? CLIOutput::json(report) : CLIOutput::portText(report.port, report.listeners));
    return report.listeners.empty() ? CLIExitCode::warning : CLIExitCode::ok;
}

CLIExitCode ZentrolProgram::ports(bool includeUDP, bool json)
{
    const CLIPortsReport report = CLIReports::ports(machine.listeningSockets(includeUDP));
    print(json ? CLIOutput::json(report) : CLIOutput::portsText(report.listeners));
    return CLIExitCode::ok;
}

CLIExitCode ZentrolProgram::projects(bool json)
{
    const MonitorSnapshot taken = machine.snapshot();
    const auto servers = machine.introspection->devProcesses(taken.rows, machine.listeningSockets(false));
    const auto grouped = ProjectGrouping::group(servers, machine.homeFolder, machine.projectMarker,
                                                ProjectGrouping::Profile::linuxProfile());
    const CLIProjectsReport report = CLIReports::projects(grouped);
    print(json ? CLIOutput::json(report) : CLIOutput::projectsText(report.projects));
    return CLIExitCode::ok;
}

CLIExitCode ZentrolProgram::inspect(const CLITarget& target, bool json)
{
    const MonitorSnapshot taken = machine.snapshot();
    const auto row = CLIReports::matchingRows(target, taken.rows);
    if (!row) {
        const std::string name = target.pidValue() ? "PID " + std::to_string(*target.pidValue()) : "“" + *target.nameValue() + "”";
        err("No process matches " + name + ".\n");
        return CLIExitCode::warning;
    }
    const ProcessSample& s = row->sample;
    ProcessIntrospection& introspection = *machine.introspection;
    CLIInspectReport report;
    report.pid = s.pid;
    report.ppid = s.ppid;
    report.name = s.name;
    report.path = s.path;
    report.user = s.userName;
    if (const auto args = introspection.processArguments(s.pid); args && !args->arguments.empty())
        report.commandLine = ShellQuote::commandLine(*args);
    report.workingDirectory = introspection.workingDirectory(s.pid);
    report.started = s.startTime;
    report.restricted = s.accessDenied;
    if (!report.restricted) {
        report.cpuPercent = row->cpuPercent;
        report.memoryBytes = row->memoryBytes();
        report.threads = s.threads;
    }
    if (const auto count = introspection.openFileCount(s.pid)) report.openFiles = *count;
    std::set<uint16_t> ports;
    for (const auto& socket : introspection.listeningSockets(s.pid, s.name, false)) ports.insert(socket.port);
    report.listeningPorts.assign(ports.begin(), ports.end());
    if (s.path) {
        const auto signature = introspection.codeSignature(*s.path);
        if (signature.status != CodeSignatureSummary::Status::unreadable) report.signature = signature.headline();
    }
    const ZonedCalendar calendar(zone());
    print(json ? CLIOutput::json(report) : CLIOutput::inspectText(report, calendar, now));
    return CLIExitCode::ok;
}

CLIExitCode ZentrolProgram::history(const CLIHistoryQuery& query, bool json)
{
    // Read only: a file that can't be read in full is left for the app to
    // keep aside and repair, and the user is told beside the report. Read in
    // pieces, holding only the records the report uses.
    CLIHistoryRecords records(query);
    TimelineCodec::Reader reader({[&](TimelineSample&& s) { records.add(s); },
                                  [&](TimelineOffenderSnapshot&& s) { records.add(std::move(s)); }});
    constexpr std::string_view what = "history";
    const auto read = AtomicFile::readStoredInPieces(machine.timelineFile, TimelineStore::maxFileBytes,
                                                     [&](std::string_view piece) { return reader.add(piece); });
    if (read) {
        switch (TimelineStore::reading(reader)) {
        case TimelineStore::Reading::sound: break;
        case TimelineStore::Reading::partly:
            err(StoredDamage::partlyLeft(what, machine.timelineFile, "showing the part it could read") + "\n");
            break;
        case TimelineStore::Reading::unreadable:
            err(StoredDamage::left(what, machine.timelineFile, "showing none of it") + "\n");
            break;
        }
    } else {
        // What it read before it failed is shown no more than the rest.
        records = CLIHistoryRecords(query);
        if (read.error().code != ENOENT)
            err(StoredDamage::left(what, machine.timelineFile, "showing none of it", false,
                                   StoredDamage::reason(read.error())) +
                "\n");
    }
    const CLIHistoryReport report = CLIReports::history(query, records.samples(), records.snapshots(), historyAppCount);
    const ZonedCalendar calendar(zone());
    print(json ? CLIOutput::json(report) : CLIOutput::historyText(report, calendar, now));
    const bool found = report.kind == "moment" ? report.sample.has_value()
                                               : !report.samples.empty() || !report.topCPU.empty();
    return found ? CLIExitCode::ok : CLIExitCode::warning;
}

CLIExitCode ZentrolProgram::check(const AlertRuleSet& rules, bool json)
{
    const MonitorSnapshot taken = machine.snapshot();
    const CLICheckReport report = CLIReports::check(taken.rows, appNames(taken.rows), rules, healthDiagnosis(taken));
    print(json ? CLIOutput::json(report) : CLIOutput::checkText(report));
    return cliExitCodeFromRaw(report.exitCode).value_or(CLIExitCode::critical);
}

CLIExitCode ZentrolProgram::stop(const CLICommand::Stop& command, bool json)
{
    CLIStopReport report{command.pid, "", command.force ? "SIGKILL" : "SIGTERM", false, std::nullopt};
    // A signal sent that the process does not take now (a tracer holds it,
    // or it ignores the signal) is said, and the status asks for attention.
    bool held = false;
    const auto finish = [&](std::optional<std::string> message, bool sent) {
        report.message = std::move(message);
        report.sent = sent;
        if (json) print(CLIOutput::json(report));
        else if (sent) print(*report.message);
        else err(*report.message + "\n");
        if (!sent) return CLIExitCode::refused;
        return held ? CLIExitCode::warning : CLIExitCode::ok;
    };

    // The identity shown here is the one the signal must still find.
    const auto shown = machine.identity(command.pid);
    if (!shown && machine.ended && machine.ended(command.pid)) return finish("The process has exited.", false);
    if (!shown) return finish("No process has the PID " + std::to_string(command.pid) + ".", false);
    report.name = shown->name;
    if (auto refusal = stopRefusal(command.pid, *shown)) return finish(std::move(refusal), false);

    if (!command.assumeYes) {
        const ZonedCalendar calendar(zone());
        const std::string started =
            shown->startTime ? ", started " + CLIOutput::timeText(*shown->startTime, calendar, now)
                             : "";
        err(std::string(command.force ? "Force quit " : "Quit ") + shown->name + " (PID " + std::to_string(command.pid) +
            started + ")? [y/N] ");
        const auto answer = readLine();
        if (!answer) err("\n");  // no answer typed, so no line ended
        if (!ZentrolCLI::isAffirmative(answer)) return finish("Left " + shown->name + " running.", false);
    }

    const int signal = command.force ? SIGKILL : SIGTERM;
    PendingSignal asked = PendingSignal::of(command.force ? PendingSignal::Kind::forceQuit : PendingSignal::Kind::quit,
                                            command.pid, shown->name, shown->startTime);
    if (machine.reception) asked.reception = machine.reception(command.pid, signal).value_or(SignalReception{});
    if (auto sent = machine.signal(signal, command.pid, *shown); !sent) return finish(sent.error(), false);
    const std::string hold = asked.holdSentence();
    held = !hold.empty();
    return finish((command.force ? "Force quit " + shown->name + "." : "Asked " + shown->name + " to quit.") + hold, true);
}

}  // namespace zentrol
