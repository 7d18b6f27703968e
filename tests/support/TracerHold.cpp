#include "tests/support/TracerHold.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <string_view>

#include "platform/linux/ProcFiles.h"

namespace zentrol::test {
namespace {

// The tracer's part, in the forked child: only calls a forked child of a
// threaded program may make.
[[noreturn]] void trace(pid_t tracee, int ready, int command)
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    int status = 0;
    const bool held = ::ptrace(PTRACE_SEIZE, tracee, nullptr, nullptr) == 0 &&
                      ::ptrace(PTRACE_INTERRUPT, tracee, nullptr, nullptr) == 0 &&
                      ::waitpid(tracee, &status, __WALL) == tracee && WIFSTOPPED(status);
    (void)!::write(ready, held ? "y" : "n", 1);
    if (!held) ::_exit(1);
    for (;;) {
        pollfd wait{command, POLLIN, 0};
        if (::poll(&wait, 1, 25) == 1) {
            // Let go (a tracee that was killed meanwhile is gone already).
            (void)::ptrace(PTRACE_DETACH, tracee, nullptr, nullptr);
            ::_exit(0);
        }
        // A tracee that was killed reports its end here first.
        if (::waitpid(tracee, &status, __WALL | WNOHANG) == tracee && (WIFEXITED(status) || WIFSIGNALED(status)))
            ::_exit(0);
    }
}

}  // namespace

TracerHold::TracerHold(pid_t tracee)
{
    int ready[2], command[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) return;
    if (::pipe2(command, O_CLOEXEC) != 0) {
        ::close(ready[0]);
        ::close(ready[1]);
        return;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
        ::close(ready[0]);
        ::close(command[1]);
        trace(tracee, ready[1], command[0]);
    }
    ::close(ready[1]);
    ::close(command[0]);
    command_ = command[1];
    char answer = 0;
    pollfd wait{ready[0], POLLIN, 0};
    holds_ = pid_ > 0 && ::poll(&wait, 1, 20'000) == 1 && ::read(ready[0], &answer, 1) == 1 && answer == 'y';
    ::close(ready[0]);
}

TracerHold::~TracerHold() { end(); }

void TracerHold::end()
{
    if (command_ >= 0) ::close(command_);
    command_ = -1;
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

bool TracerHold::letGo()
{
    if (pid_ <= 0 || command_ < 0) return false;
    (void)!::write(command_, "d", 1);
    int status = 0;
    for (int i = 0; i < 800; ++i) {
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            end();
            holds_ = false;
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
        ::usleep(25'000);
    }
    end();
    return false;
}

uint64_t pendingSignals(pid_t pid)
{
    std::string text;
    if (ProcFiles::read("/proc/" + std::to_string(pid) + "/status", text) != 0) return 0;
    uint64_t pending = 0;
    for (std::string_view rest(text); !rest.empty();) {
        const std::string_view line = ProcFiles::nextLine(rest);
        if (!line.starts_with("SigPnd:") && !line.starts_with("ShdPnd:")) continue;
        pending |= std::stoull(std::string(line.substr(7)), nullptr, 16);
    }
    return pending;
}

}  // namespace zentrol::test
