#include "platform/linux/SignalDelivery.h"

#include <dirent.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>

#include "core/process/ProcessSafety.h"
#include "platform/linux/FileDescriptor.h"
#include "platform/linux/ProcFiles.h"
#include "platform/linux/ProcStat.h"

namespace zentrol {
namespace {

std::string failure(int error)
{
    switch (error) {
    case ESRCH: return "The process no longer exists.";
    case EPERM: return "Permission denied. The process belongs to another user or is protected by the system.";
    default: return std::strerror(error);
    }
}

// Straight to the kernel: this C library declares the wrappers without C linkage.
int pidfdOpen(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }
int pidfdSendSignal(int pidfd, int signal) { return static_cast<int>(::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0)); }

std::string refusal(int32_t pid) { return "Refusing to signal pid " + std::to_string(pid) + "."; }

// The hexadecimal signal mask of a status line ("SigCgt:\t0000000000004a02").
uint64_t signalMask(std::string_view value)
{
    uint64_t mask = 0;
    for (const char c : value) {
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else if (c == ' ' || c == '\t') continue;
        if (digit < 0) break;
        mask = (mask << 4) | static_cast<uint64_t>(digit);
    }
    return mask;
}

struct StatusFacts {
    int32_t tracerPID = 0;
    uint64_t ignored = 0;
    uint64_t caught = 0;
};

StatusFacts statusFacts(std::string_view text)
{
    StatusFacts facts;
    while (!text.empty()) {
        const std::string_view line = ProcFiles::nextLine(text);
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string_view key = line.substr(0, colon);
        const std::string_view value = line.substr(colon + 1);
        if (key == "TracerPid") {
            if (const auto pid = ProcFiles::leadingNumber(value); pid && *pid <= INT32_MAX) facts.tracerPID = static_cast<int32_t>(*pid);
        } else if (key == "SigIgn") {
            facts.ignored = signalMask(value);
        } else if (key == "SigCgt") {
            facts.caught = signalMask(value);
        }
    }
    return facts;
}

// After a signal that ends the process: continued when stopped by a signal
// and the signal ends it by its disposition, so that it is delivered now.
// SIGKILL needs none (the kernel wakes a stopped process for it); a process
// that ended meanwhile needs none either. A traced one is the tracer's to
// let go: SIGCONT would not run it, and it would still be stopped.
int continueAfter(int signal, int32_t pid, const std::function<int(int)>& send)
{
    if (!endsProcess(signal) || signal == SIGKILL) return 0;
    const auto reception = signalReception(pid, signal);
    if (!reception || !reception->stopped || reception->tracerPID ||
        reception->disposition != SignalReception::Disposition::byDefault)
        return 0;
    if (send(SIGCONT) == 0 || errno == ESRCH) return 0;
    return errno;
}

// Whether the process now behind the pid is the one the target describes.
std::optional<std::string> identityRefusal(const SignalTarget& target)
{
    const auto current = LiveProcessIdentity::read(target.pid);
    if (auto refused = ProcessSafety::identityRefusal(current.has_value(), target.startTime,
                                                      current ? current->startTime : std::nullopt))
        return refused;
    if ((target.name && *target.name != current->name) || (target.uid && *target.uid != current->uid))
        return std::string("The process has exited, and its PID now belongs to another process.");
    return std::nullopt;
}

}  // namespace

using Delivery = Expected<void, std::string>;

Delivery sendSignal(int signal, int32_t pid)
{
    if (pid <= 0) return Unexpected{refusal(pid)};
    if (::kill(pid, signal) == 0) return {};
    return Unexpected{failure(errno)};
}

Delivery sendSignal(int signal, const SignalTarget& target)
{
    if (target.pid <= 0) return Unexpected{refusal(target.pid)};
    const FileDescriptor pidfd(pidfdOpen(target.pid));
    if (pidfd.get() < 0) {
        if (errno == ESRCH)
            return Unexpected{ProcessSafety::identityRefusal(false, target.startTime, std::nullopt)
                                  .value_or("The process no longer exists.")};
        if (errno != ENOSYS) return Unexpected{failure(errno)};
        // A kernel without pidfds: the same checks, then kill.
        if (auto refused = identityRefusal(target)) return Unexpected{std::move(*refused)};
        if (auto sent = sendSignal(signal, target.pid); !sent) return sent;
        if (const int error = continueAfter(signal, target.pid, [&](int next) { return ::kill(target.pid, next); }))
            return Unexpected{failure(error)};
        return {};
    }
    // The pidfd names whatever process has the pid now: the identity check
    // tells whether it is the one meant, and a signal through the pidfd can
    // never reach a later process that gets the pid after this one ends.
    if (auto refused = identityRefusal(target)) return Unexpected{std::move(*refused)};
    if (pidfdSendSignal(pidfd.get(), signal) != 0) return Unexpected{failure(errno)};
    const auto throughPidfd = [&](int next) { return pidfdSendSignal(pidfd.get(), next); };
    if (const int error = continueAfter(signal, target.pid, throughPidfd)) return Unexpected{failure(error)};
    return {};
}

bool endsProcess(int signal)
{
    switch (signal) {
    case 0:
    case SIGCONT:
    case SIGCHLD:
    case SIGURG:
    case SIGWINCH:
    case SIGSTOP:
    case SIGTSTP:
    case SIGTTIN:
    case SIGTTOU: return false;
    default: return true;
    }
}

Delivery continueIfStopped(const SignalTarget& target)
{
    if (target.pid <= 0) return {};
    const auto reception = signalReception(target.pid, SIGTERM);
    if (!reception || !reception->stopped || reception->tracerPID) return {};
    return sendSignal(SIGCONT, target);
}

namespace {

// The stat of the thread that tells the process's state, and its folder: the
// main thread's, or for a process whose main thread has exited, a live one's.
std::optional<std::pair<ProcStat, std::string>> tellingStat(int32_t pid, const std::string& procRoot, std::string& text)
{
    if (pid <= 0) return std::nullopt;
    const std::string folder = ProcFiles::pidFolder(procRoot, pid);
    if (ProcFiles::read(folder + "/stat", text) != 0) return std::nullopt;
    auto stat = ProcStat::parse(text);
    if (!stat) return std::nullopt;
    if (stat->outlivesItsMainThread())
        if (auto thread = ProcFiles::liveThreadFolder(folder)) {
            stat = ProcFiles::read(*thread + "/stat", text) == 0 ? ProcStat::parse(text) : std::nullopt;
            if (!stat) return std::nullopt;
            return std::pair{*stat, std::move(*thread)};
        }
    return std::pair{*stat, folder};
}

bool stoppedState(char state) { return state == 'T' || state == 't'; }

}  // namespace

std::optional<bool> isStopped(int32_t pid, const std::string& procRoot)
{
    std::string text;
    const auto told = tellingStat(pid, procRoot, text);
    if (!told || told->first.hasEnded()) return std::nullopt;
    return stoppedState(told->first.state);
}

std::optional<SignalReception> signalReception(int32_t pid, int signal, const std::string& procRoot)
{
    std::string text;
    const auto told = tellingStat(pid, procRoot, text);
    if (!told) return std::nullopt;
    const ProcStat& stat = told->first;
    const std::string folder = ProcFiles::pidFolder(procRoot, pid);
    if (ProcFiles::read(told->second + "/status", text) != 0) return std::nullopt;
    const StatusFacts facts = statusFacts(text);
    SignalReception reception;
    // 'T' stopped by a signal, 't' held in a tracer's stop.
    reception.stopped = stoppedState(stat.state);
    if (facts.tracerPID != 0) reception.tracerPID = facts.tracerPID;
    // A tracer may hold any one thread, and the signal may go to that one.
    if (!reception.tracerPID)
        if (DIR* tasks = ::opendir((folder + "/task").c_str())) {
            while (const dirent* entry = ::readdir(tasks)) {
                if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
                if (ProcFiles::read(folder + "/task/" + entry->d_name + "/status", text) != 0) continue;
                if (const int32_t tracer = statusFacts(text).tracerPID; tracer != 0) {
                    reception.tracerPID = tracer;
                    break;
                }
            }
            ::closedir(tasks);
        }
    if (signal >= 1 && signal <= 64) {
        const uint64_t bit = uint64_t{1} << (signal - 1);
        if (facts.ignored & bit) reception.disposition = SignalReception::Disposition::ignored;
        else if (facts.caught & bit) reception.disposition = SignalReception::Disposition::caught;
    }
    return reception;
}

Delivery sendSignal(ProcessSignal signal, const SignalTarget& target)
{
    const auto& profile = ProcessSignalProfile::current();
    const auto number = profile.number(signal);
    if (!number) return Unexpected{profile.unavailableReason(signal).value_or("This signal can’t be sent here.")};
    return sendSignal(*number, target);
}

}  // namespace zentrol
