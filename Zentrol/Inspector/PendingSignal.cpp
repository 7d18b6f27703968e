#include "Zentrol/Inspector/PendingSignal.h"

#include <algorithm>
#include <csignal>

#include "core/process/ProcessSafety.h"
#include "core/system/ZentrolFormat.h"
#include "zentrol/platform/LiveProcessIdentity.h"

namespace zentrol {
namespace {

std::string quoted(const std::string& name) { return "“" + name + "”"; }

std::string kindName(PendingSignal::Kind kind)
{
    switch (kind) {
    case PendingSignal::Kind::signal: return "signal";
    case PendingSignal::Kind::quit: return "quit";
    case PendingSignal::Kind::forceQuit: return "forceQuit";
    case PendingSignal::Kind::suspend: return "suspend";
    case PendingSignal::Kind::resume: return "resume";
    }
    return "quit";
}

// " The heaviest: a (1.2 GB), b (300 MB)." or nothing.
std::string heaviestMembers(const std::vector<PendingSignal::Member>& members)
{
    std::vector<const PendingSignal::Member*> sized;
    for (const auto& member : members)
        if (member.memoryBytes) sized.push_back(&member);
    std::stable_sort(sized.begin(), sized.end(),
                     [](const auto* a, const auto* b) { return *a->memoryBytes > *b->memoryBytes; });
    if (sized.size() > 3) sized.resize(3);
    if (sized.empty()) return {};
    std::string text = " The heaviest: ";
    for (size_t i = 0; i < sized.size(); ++i) {
        if (i) text += ", ";
        text += sized[i]->name + " (" + ZentrolFormat::bytes(sized[i]->memoryBytes) + ")";
    }
    return text + ".";
}

std::optional<Date> liveStart(int32_t pid)
{
    const auto identity = LiveProcessIdentity::read(pid);
    return identity ? identity->startTime : std::nullopt;
}

}  // namespace

std::string PendingSignal::id() const
{
    if (kind == Kind::signal) return std::to_string(pid) + "-signal-" + std::string(rawValue(signal));
    return std::to_string(pid) + "-" + kindName(kind);
}

std::string PendingSignal::title() const
{
    switch (kind) {
    case Kind::quit: return "Quit " + quoted(name) + "?";
    case Kind::forceQuit: return "Force quit " + quoted(name) + "?";
    case Kind::suspend: return "Suspend " + quoted(name) + "?";
    case Kind::resume: return "Resume " + quoted(name) + "?";
    case Kind::signal: return "Send " + std::string(zentrol::title(signal)) + " to " + quoted(name) + "?";
    }
    return {};
}

std::string PendingSignal::confirmTitle() const
{
    switch (kind) {
    case Kind::quit: return "Quit";
    case Kind::forceQuit: return "Force Quit";
    case Kind::suspend: return "Suspend";
    case Kind::resume: return "Resume";
    case Kind::signal: return "Send " + std::string(shortName(signal));
    }
    return {};
}

bool PendingSignal::isDestructive() const
{
    if (kind == Kind::resume) return false;
    return !(kind == Kind::signal && signal == ProcessSignal::info);
}

std::string PendingSignal::message() const
{
    const std::string p = std::to_string(pid);
    const std::string count = std::to_string(members.size() + 1);
    switch (kind) {
    case Kind::quit:
        if (!members.empty()) return count + " processes will close." + heaviestMembers(members);
        if (isGUIApp) return "Zentrol asks the app to quit, as if you chose Quit from its menu. It may ask to save changes.";
        return "Zentrol sends SIGTERM to PID " + p + ", asking it to exit cleanly.";
    case Kind::forceQuit:
        if (!members.empty())
            return count + " processes are killed immediately. Unsaved changes will be lost." + heaviestMembers(members);
        if (isGUIApp) return "The app is stopped immediately. Unsaved changes will be lost.";
        return "The process (PID " + p + ") is killed immediately with SIGKILL. Unsaved changes will be lost.";
    case Kind::suspend:
        return "Zentrol sends SIGSTOP to PID " + p +
               ". It stops using CPU but keeps its memory, and won't respond until resumed. Zentrol resumes it "
               "automatically when it quits.";
    case Kind::resume: return "Zentrol sends SIGCONT to PID " + p + " so it continues running.";
    case Kind::signal:
        return "SIG" + std::string(shortName(signal)) + " to PID " + p + ". " + std::string(explanation(signal));
    }
    return {};
}

std::optional<PendingSignal> PendingSignal::quit(std::optional<int32_t> pid, const std::string& name,
                                                 const std::vector<ProcessRow>& rows, bool force,
                                                 const std::function<bool(int32_t)>& isGUIApp)
{
    if (!pid && rows.empty()) return std::nullopt;
    PendingSignal request;
    request.pid = pid ? *pid : rows.front().sample.pid;
    request.name = name;
    request.kind = force ? Kind::forceQuit : Kind::quit;
    const auto own = std::find_if(rows.begin(), rows.end(), [&](const ProcessRow& r) { return r.sample.pid == request.pid; });
    request.startTime = own != rows.end() && own->sample.startTime ? own->sample.startTime : liveStart(request.pid);
    request.isGUIApp = isGUIApp && isGUIApp(request.pid);
    for (const ProcessRow& row : rows) {
        if (row.sample.pid == request.pid || row.sample.pid < 1) continue;
        request.members.push_back({row.sample.pid, row.sample.name, row.sample.startTime, row.memoryBytes()});
    }
    return request;
}

PendingSignal PendingSignal::forRow(const ProcessRow& row, Kind kind, ProcessSignal signal,
                                    const std::function<bool(int32_t)>& isGUIApp)
{
    PendingSignal request;
    request.pid = row.sample.pid;
    request.name = row.sample.name;
    request.kind = kind;
    request.signal = signal;
    // The row is what the user looked at: its start time names the process
    // meant, even when the pid has been taken by another since.
    request.startTime = row.sample.startTime ? row.sample.startTime : liveStart(row.sample.pid);
    request.isGUIApp = isGUIApp && isGUIApp(row.sample.pid);
    return request;
}

Expected<void, std::string> SignalEnvironment::sendTo(int signal, const SignalTarget& target) const
{
    if (send) return send(signal, target);
    return sendSignal(signal, target);
}

int SignalActions::signalMembers(const std::vector<PendingSignal::Member>& members, int signal,
                                 const SignalEnvironment& environment)
{
    int failures = 0;
    for (const auto& member : members) {
        const auto identity = LiveProcessIdentity::read(member.pid);
        if (!identity) continue;
        // Unknown start times prove nothing: such a member is skipped too.
        if (ProcessSafety::identityRefusal(true, member.startTime, identity->startTime)) continue;
        if (ProcessSafety::quitRefusal(member.pid, identity->name, environment.ownPID)) continue;
        if (!environment.sendTo(signal, SignalTarget{member.pid, member.startTime, std::nullopt, std::nullopt}))
            ++failures;
    }
    return failures;
}

std::optional<std::string> SignalActions::memberFailureText(int failures)
{
    if (failures == 1) return std::string("1 process couldn't be signalled.");
    if (failures > 1) return std::to_string(failures) + " processes couldn't be signalled.";
    return std::nullopt;
}

std::optional<std::string> SignalActions::deliverQuit(const PendingSignal& request, bool force,
                                                      const SignalEnvironment& environment)
{
    const int signal = force ? SIGKILL : SIGTERM;
    const SignalTarget target{request.pid, request.startTime, std::nullopt, std::nullopt};
    std::optional<std::string> error;
    const auto app = environment.runningApp ? environment.runningApp(request.pid) : std::nullopt;
    bool watching = false;
    if (app && !force && environment.applications) {
        // An app is asked to close its windows, as its own Quit would.
        if (auto asked = environment.applications->terminate(*app, request.startTime); !asked) {
            error = "“" + request.name + "” didn't accept the request to quit. Try Force Quit.";
        } else {
            watching = true;
            if (environment.watchQuit) environment.watchQuit(request, *app);
        }
    } else if (auto sent = environment.sendTo(signal, target); !sent) {
        error = sent.error();
    }
    // The members of a watched app go once it has quit (the watch sends them).
    int failures = 0;
    if (!request.members.empty() && !watching) failures = signalMembers(request.members, signal, environment);
    if (error) return error;
    return memberFailureText(failures);
}

std::optional<std::string> SignalActions::perform(const PendingSignal& request, const SignalEnvironment& environment)
{
    const auto identity = LiveProcessIdentity::read(request.pid);
    if (auto refused = ProcessSafety::identityRefusal(identity.has_value(), request.startTime,
                                                      identity ? identity->startTime : std::nullopt))
        return refused;
    switch (request.kind) {
    case PendingSignal::Kind::quit:
    case PendingSignal::Kind::forceQuit:
        if (auto refused = ProcessSafety::quitRefusal(request.pid, request.name, environment.ownPID)) return refused;
        if (auto refused = ProcessSafety::quitRefusal(request.pid, identity->name, environment.ownPID)) return refused;
        return deliverQuit(request, request.kind == PendingSignal::Kind::forceQuit, environment);
    case PendingSignal::Kind::suspend:
        if (auto refused = ProcessSafety::suspendRefusal(request.pid, identity->name, identity->path, identity->uid,
                                                         environment.currentUID, environment.ownPID))
            return refused;
        [[fallthrough]];
    case PendingSignal::Kind::resume: {
        if (!environment.setSuspended) return std::string("The process can't be paused here.");
        auto done = environment.setSuspended(request.kind == PendingSignal::Kind::suspend, request.pid);
        if (!done) return done.error();
        return std::nullopt;
    }
    case PendingSignal::Kind::signal: {
        const auto& profile = ProcessSignalProfile::current();
        for (const std::string* name : {&request.name, &identity->name})
            if (auto refused = processSignalRefusal(request.signal, profile, request.pid, *name, identity->uid,
                                                    environment.currentUID, environment.ownPID))
                return refused;
        const auto number = profile.number(request.signal);
        if (!number) return profile.unavailableReason(request.signal);
        if (auto sent = environment.sendTo(*number, SignalTarget{request.pid, request.startTime, std::nullopt,
                                                                  identity->uid});
            !sent)
            return sent.error();
        return std::nullopt;
    }
    }
    return std::nullopt;
}

}  // namespace zentrol
