#include "platform/linux/LinuxToolRunner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

extern char** environ;

namespace zentrol {
namespace {

uint64_t monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1'000'000'000ULL + static_cast<uint64_t>(ts.tv_nsec);
}

uint64_t secondsToNs(double seconds)
{
    if (!(seconds > 0)) return 0;
    if (seconds > 1e9) return 1'000'000'000ULL * 1'000'000'000ULL;
    return static_cast<uint64_t>(seconds * 1e9);
}

struct Pipe {
    int read = -1;
    int write = -1;
    bool open() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return false;
        read = fds[0];
        write = fds[1];
        return true;
    }
    void closeRead() { if (read >= 0) { ::close(read); read = -1; } }
    void closeWrite() { if (write >= 0) { ::close(write); write = -1; } }
};

class Spawn {
public:
    Spawn() { posix_spawn_file_actions_init(&actions); posix_spawnattr_init(&attributes); }
    ~Spawn() { posix_spawn_file_actions_destroy(&actions); posix_spawnattr_destroy(&attributes); }
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
};

// Reads what is available; false at end of stream or error.
bool drain(int fd, std::string& into, uint64_t cap, bool& truncated)
{
    char buffer[65536];
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            const uint64_t room = into.size() < cap ? cap - into.size() : 0;
            const auto take = static_cast<size_t>(std::min<uint64_t>(room, static_cast<uint64_t>(n)));
            into.append(buffer, take);
            if (take < static_cast<size_t>(n)) truncated = true;
            continue;
        }
        if (n == 0) return false;
        if (errno == EINTR) continue;
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
}

}  // namespace

std::string ToolResult::failureSentence(const std::string& toolName) const
{
    switch (status) {
    case Status::exited:
        if (exitCode == 0) return {};
        return toolName + " exited with status " + std::to_string(exitCode) + ".";
    case Status::signaled:
        return toolName + " was ended by signal " + std::string(sigabbrev_np(signal) ? sigabbrev_np(signal) : "?") + ".";
    case Status::timedOut:
        return toolName + " didn’t finish in time.";
    case Status::failedToStart:
        return toolName + " couldn’t be started: " + std::string(std::strerror(spawnError)) + ".";
    }
    return {};
}

LinuxToolRunner& LinuxToolRunner::shared()
{
    static LinuxToolRunner runner;
    return runner;
}

ToolResult LinuxToolRunner::run(const ToolRequest& request)
{
    ToolResult result;
    const uint64_t start = monotonicNs();
    Pipe out, err;
    if (!out.open() || !err.open()) {
        result.spawnError = errno;
        out.closeRead(); out.closeWrite(); err.closeRead(); err.closeWrite();
        return result;
    }

    Spawn spawn;
    posix_spawn_file_actions_addopen(&spawn.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&spawn.actions, out.write, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&spawn.actions, err.write, STDERR_FILENO);
    if (request.workingDirectory) posix_spawn_file_actions_addchdir_np(&spawn.actions, request.workingDirectory->c_str());
    // Its own process group, default signal dispositions and an empty mask.
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setpgroup(&spawn.attributes, 0);
    posix_spawnattr_setsigdefault(&spawn.attributes, &all);
    posix_spawnattr_setsigmask(&spawn.attributes, &none);
    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    if (request.ownProcessGroup) flags |= POSIX_SPAWN_SETPGROUP;
    posix_spawnattr_setflags(&spawn.attributes, flags);

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(request.path.c_str()));
    for (const auto& a : request.arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    if (request.environment) {
        for (const auto& e : *request.environment) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
    }
    char** env = request.environment ? envp.data() : environ;

    pid_t pid = -1;
    const bool searchPath = request.path.find('/') == std::string::npos;
    const int rc = searchPath ? posix_spawnp(&pid, request.path.c_str(), &spawn.actions, &spawn.attributes, argv.data(), env)
                              : posix_spawn(&pid, request.path.c_str(), &spawn.actions, &spawn.attributes, argv.data(), env);
    out.closeWrite();
    err.closeWrite();
    if (rc != 0) {
        result.spawnError = rc;
        out.closeRead();
        err.closeRead();
        return result;
    }

    // Signals go to the program's own group, or to the program alone when
    // it shares ours.
    const pid_t target = request.ownProcessGroup ? -pid : pid;

    // The pidfd tells when the program ends without reaping it: the zombie
    // keeps the pid and its group id reserved while we may still signal them.
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    ::fcntl(out.read, F_SETFL, O_NONBLOCK);
    ::fcntl(err.read, F_SETFL, O_NONBLOCK);

    uint64_t deadline = start + secondsToNs(request.timeoutSeconds);
    bool exited = false;
    bool timedOut = false;
    int signalSent = 0;
    uint64_t killAt = 0;

    auto childHasExited = [&]() {
        siginfo_t info{};
        info.si_pid = 0;
        if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid) return true;
        return false;
    };

    while (true) {
        if (!exited && childHasExited()) exited = true;
        if (exited && out.read < 0 && err.read < 0) break;

        const uint64_t now = monotonicNs();
        if (!timedOut && now >= deadline) {
            timedOut = true;
            ::kill(target, SIGTERM);
            signalSent = SIGTERM;
            killAt = now + secondsToNs(request.terminateGraceSeconds);
        }
        if (timedOut && signalSent == SIGTERM && now >= killAt) {
            ::kill(target, SIGKILL);
            signalSent = SIGKILL;
            killAt = now + 500'000'000ULL;
        }
        if (timedOut && signalSent == SIGKILL && now >= killAt) {
            // Output held open by a process that left the group: stop reading.
            out.closeRead();
            err.closeRead();
            if (exited) break;
        }

        pollfd fds[3];
        nfds_t count = 0;
        int outIndex = -1, errIndex = -1;
        if (out.read >= 0) { outIndex = static_cast<int>(count); fds[count++] = {out.read, POLLIN, 0}; }
        if (err.read >= 0) { errIndex = static_cast<int>(count); fds[count++] = {err.read, POLLIN, 0}; }
        if (pidfd >= 0 && !exited) fds[count++] = {pidfd, POLLIN, 0};
        const uint64_t wakeAt = timedOut ? killAt : deadline;
        uint64_t waitNs = wakeAt > now ? wakeAt - now : 0;
        if (pidfd < 0 && !exited) waitNs = std::min<uint64_t>(waitNs, 10'000'000ULL);
        const int timeoutMs = static_cast<int>(std::min<uint64_t>(waitNs / 1'000'000ULL + 1, 60'000));
        if (::poll(fds, count, timeoutMs) < 0 && errno != EINTR) break;

        if (outIndex >= 0 && (fds[outIndex].revents & (POLLIN | POLLHUP | POLLERR)))
            if (!drain(out.read, result.standardOutput, request.maxOutputBytes, result.outputTruncated)) out.closeRead();
        if (errIndex >= 0 && (fds[errIndex].revents & (POLLIN | POLLHUP | POLLERR)))
            if (!drain(err.read, result.standardError, request.maxOutputBytes, result.outputTruncated)) err.closeRead();
        if (!timedOut && !result.outputComplete && out.read < 0 && err.read < 0) {
            result.outputComplete = true;
            if (request.exitTimeoutAfterOutputSeconds)
                deadline = monotonicNs() + secondsToNs(*request.exitTimeoutAfterOutputSeconds);
        }
    }

    out.closeRead();
    err.closeRead();
    if (!exited) {
        // The program still runs after we stopped reading: end it before reaping.
        ::kill(target, SIGKILL);
        signalSent = SIGKILL;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (pidfd >= 0) ::close(pidfd);

    result.durationSeconds = static_cast<double>(monotonicNs() - start) / 1e9;
    if (timedOut) {
        result.status = ToolResult::Status::timedOut;
        result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : signalSent;
        if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.status = ToolResult::Status::signaled;
        result.signal = WTERMSIG(status);
    } else {
        result.status = ToolResult::Status::exited;
        result.exitCode = WEXITSTATUS(status);
    }
    return result;
}

}  // namespace zentrol
