#include "core/process/PendingSignal.h"

#include <algorithm>

#include "core/system/ZentrolFormat.h"

namespace zentrol {
namespace {

std::string quoted(const std::string& name) { return "\u201C" + name + "\u201D"; }

// The short names and titles the dialogs use; kept here so they read the
// same whatever the signal tables elsewhere call them.
std::string_view signalTitle(ProcessSignal signal)
{
    switch (signal) {
    case ProcessSignal::hangup: return "Hangup";
    case ProcessSignal::interrupt: return "Interrupt";
    case ProcessSignal::quit: return "Quit";
    case ProcessSignal::abort: return "Abort";
    case ProcessSignal::user1: return "User Defined 1";
    case ProcessSignal::user2: return "User Defined 2";
    case ProcessSignal::info: return "Information Request";
    }
    return "Hangup";
}

std::string_view signalShortName(ProcessSignal signal)
{
    switch (signal) {
    case ProcessSignal::hangup: return "HUP";
    case ProcessSignal::interrupt: return "INT";
    case ProcessSignal::quit: return "QUIT";
    case ProcessSignal::abort: return "ABRT";
    case ProcessSignal::user1: return "USR1";
    case ProcessSignal::user2: return "USR2";
    case ProcessSignal::info: return "INFO";
    }
    return "HUP";
}

std::string_view signalDescription(ProcessSignal signal)
{
    switch (signal) {
    case ProcessSignal::hangup: return "Many servers reload their configuration on SIGHUP; other programs exit.";
    case ProcessSignal::interrupt: return "The same as pressing Control-C in Terminal. Most programs stop.";
    case ProcessSignal::quit: return "Asks the program to quit and write a core dump if it's set up to.";
    case ProcessSignal::abort: return "Stops the program immediately with a crash report. Unsaved work is lost.";
    case ProcessSignal::user1:
    case ProcessSignal::user2: return "Its meaning depends on the program; unless it handles the signal, it exits.";
    case ProcessSignal::info: return "Asks the program to print its status, like Control-T in Terminal. Most ignore it.";
    }
    return "";
}

}  // namespace

std::string_view rawValue(PendingSignal::Kind kind)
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

std::optional<PendingSignal> PendingSignal::quit(std::optional<int32_t> pid, const std::string& name,
                                                 const std::vector<ProcessRow>& rows, bool force,
                                                 const std::function<bool(int32_t)>& isGUIApp,
                                                 const std::function<std::optional<Date>(int32_t)>& startOf)
{
    if (!pid && rows.empty()) return std::nullopt;
    const int32_t target = pid ? *pid : rows.front().sample.pid;
    std::optional<Date> start;
    const auto own = std::find_if(rows.begin(), rows.end(), [&](const ProcessRow& r) { return r.sample.pid == target; });
    if (own != rows.end()) start = own->sample.startTime;
    else if (startOf) start = startOf(target);
    PendingSignal request = of(force ? Kind::forceQuit : Kind::quit, target, name, start);
    request.isGUIApp = isGUIApp && isGUIApp(target);
    if (own != rows.end()) request.runs = ProcessSafety::runs(own->sample.kernelThread);
    for (const ProcessRow& row : rows) {
        if (row.sample.pid == target || row.sample.pid < 1) continue;
        request.members.push_back({row.sample.pid, row.sample.name, row.sample.startTime, row.memoryBytes()});
    }
    return request;
}

PendingSignal PendingSignal::forRow(const ProcessRow& row, Kind kind, ProcessSignal signal, bool isGUIApp)
{
    // The row is what the user looked at: its start time names the process
    // meant, even when the pid has been taken by another since.
    PendingSignal request = of(kind, row.sample.pid, row.sample.name, row.sample.startTime);
    request.signal = signal;
    request.isGUIApp = isGUIApp;
    request.runs = ProcessSafety::runs(row.sample.kernelThread);
    return request;
}

std::string PendingSignal::id() const
{
    if (kind == Kind::signal) return std::to_string(pid) + "-signal-" + std::string(rawValue(signal));
    return std::to_string(pid) + "-" + std::string(rawValue(kind));
}

std::string PendingSignal::title() const
{
    switch (kind) {
    case Kind::quit: return "Quit " + quoted(name) + "?";
    case Kind::forceQuit: return "Force quit " + quoted(name) + "?";
    case Kind::suspend: return "Suspend " + quoted(name) + "?";
    case Kind::resume: return "Resume " + quoted(name) + "?";
    case Kind::signal: return "Send " + std::string(signalTitle(signal)) + " to " + quoted(name) + "?";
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
    case Kind::signal: return "Send " + std::string(signalShortName(signal));
    }
    return {};
}

bool PendingSignal::isDestructive() const
{
    if (kind == Kind::resume) return false;
    return !(kind == Kind::signal && signal == ProcessSignal::info);
}

bool PendingSignal::endsProcess() const
{
    switch (kind) {
    case Kind::quit:
    case Kind::forceQuit: return true;
    case Kind::signal: return endsByDefault(signal);
    case Kind::suspend:
    case Kind::resume: return false;
    }
    return false;
}

std::string PendingSignal::heaviestMembersSentence() const
{
    std::vector<const Member*> weighed;
    for (const auto& member : members)
        if (member.memoryBytes) weighed.push_back(&member);
    std::stable_sort(weighed.begin(), weighed.end(),
                     [](const Member* a, const Member* b) { return *a->memoryBytes > *b->memoryBytes; });
    if (weighed.size() > 3) weighed.resize(3);
    if (weighed.empty()) return {};
    std::string sentence = " The heaviest: ";
    for (size_t i = 0; i < weighed.size(); ++i) {
        if (i > 0) sentence += ", ";
        sentence += weighed[i]->name + " (" + ZentrolFormat::bytes(*weighed[i]->memoryBytes) + ")";
    }
    return sentence + ".";
}

std::string PendingSignal::message() const { return action() + receptionSentence(); }

std::string PendingSignal::signalName() const
{
    switch (kind) {
    case Kind::quit: return "SIGTERM";
    case Kind::forceQuit: return "SIGKILL";
    case Kind::suspend: return "SIGSTOP";
    case Kind::resume: return "SIGCONT";
    case Kind::signal: return "SIG" + std::string(signalShortName(signal));
    }
    return {};
}

std::string PendingSignal::holdSentence() const
{
    // SIGKILL reaches a process in any state, a traced one too; a group's
    // message speaks of several processes.
    if (kind == Kind::forceQuit || !members.empty() || !endsProcess()) return {};
    const std::string sent = signalName();
    const bool suspended = isSuspended;
    const bool stopped = suspended || reception.stopped;
    if (reception.tracerPID) {
        const std::string tracer = "held by a debugger (PID " + std::to_string(*reception.tracerPID) + ")";
        if (suspended)
            return " It is suspended and " + tracer + ": it acts on " + sent +
                   " only once the debugger lets it go and it is resumed.";
        return " It is " + tracer + ": it acts on " + sent + " only once the debugger lets it go.";
    }
    switch (reception.disposition) {
    case SignalReception::Disposition::ignored: return " It ignores " + sent + ", so the signal changes nothing.";
    case SignalReception::Disposition::caught:
        if (suspended)
            return " It is suspended and handles " + sent + " itself: it stays suspended and acts on the signal once resumed.";
        if (stopped)
            return " It is stopped and handles " + sent + " itself: it stays stopped and acts on the signal once continued.";
        return {};
    case SignalReception::Disposition::byDefault: return {};
    }
    return {};
}

std::string PendingSignal::receptionSentence() const
{
    if (std::string held = holdSentence(); !held.empty()) return held;
    if (kind == Kind::forceQuit || !members.empty() || !endsProcess()) return {};
    if (isSuspended) return " It is suspended: Zentrol resumes it so that it can quit.";
    if (reception.stopped) return " It is stopped: Zentrol continues it so that it can quit.";
    return {};
}

std::string PendingSignal::action() const
{
    const std::string pidText = std::to_string(pid);
    const std::string count = std::to_string(members.size() + 1);
    switch (kind) {
    case Kind::quit:
        if (!members.empty()) return count + " processes will close." + heaviestMembersSentence();
        if (isGUIApp) return "Zentrol asks the app to quit, as if you chose Quit from its menu. It may ask to save changes.";
        return "Zentrol sends SIGTERM to PID " + pidText + ", asking it to exit cleanly.";
    case Kind::forceQuit:
        if (!members.empty())
            return count + " processes are killed immediately. Unsaved changes will be lost." + heaviestMembersSentence();
        if (isGUIApp) return "The app is stopped immediately. Unsaved changes will be lost.";
        return "The process (PID " + pidText + ") is killed immediately with SIGKILL. Unsaved changes will be lost.";
    case Kind::suspend:
        return "Zentrol sends SIGSTOP to PID " + pidText +
               ". It stops using CPU but keeps its memory, and won't respond until resumed. Zentrol resumes it "
               "automatically when it quits.";
    case Kind::resume: return "Zentrol sends SIGCONT to PID " + pidText + " so it continues running.";
    case Kind::signal:
        return "SIG" + std::string(signalShortName(signal)) + " to PID " + pidText + ". " +
               std::string(signalDescription(signal));
    }
    return {};
}

}  // namespace zentrol
