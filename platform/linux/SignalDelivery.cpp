#include "platform/linux/SignalDelivery.h"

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

// Stopped by a signal: its state, or for a process whose main thread has
// exited (a zombie of its own), a live thread's. A traced stop is not one:
// only its tracer lets it go.
bool isStopped(int32_t pid)
{
    const std::string folder = ProcFiles::pidFolder("/proc", pid);
    std::string text;
    if (ProcFiles::read(folder + "/stat", text) != 0) return false;
    auto stat = ProcStat::parse(text);
    if (stat && stat->outlivesItsMainThread())
        if (const auto thread = ProcFiles::liveThreadFolder(folder))
            stat = ProcFiles::read(*thread + "/stat", text) == 0 ? ProcStat::parse(text) : std::nullopt;
    return stat && stat->state == 'T';
}

// After a signal that ends the process: continued when stopped, so that the
// signal is delivered now. SIGKILL needs none (the kernel wakes a stopped
// process for it); a process that ended meanwhile needs none either.
int continueAfter(int signal, int32_t pid, const std::function<int(int)>& send)
{
    if (!endsProcess(signal) || signal == SIGKILL || !isStopped(pid)) return 0;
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
    if (target.pid <= 0 || !isStopped(target.pid)) return {};
    return sendSignal(SIGCONT, target);
}

Delivery sendSignal(ProcessSignal signal, const SignalTarget& target)
{
    const auto& profile = ProcessSignalProfile::current();
    const auto number = profile.number(signal);
    if (!number) return Unexpected{profile.unavailableReason(signal).value_or("This signal can’t be sent here.")};
    return sendSignal(*number, target);
}

}  // namespace zentrol
