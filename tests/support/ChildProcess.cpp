#include "tests/support/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <netinet/in.h>
#include <linux/sched.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <thread>

#include "platform/linux/ProcFiles.h"
#include "platform/linux/ProcStat.h"

namespace zentrol::test {

void endWithParent(pid_t parent, int signal)
{
    if (::prctl(PR_SET_PDEATHSIG, signal) != 0 || ::getppid() != parent) ::_exit(126);
}

pid_t forkChild(int signal)
{
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) endWithParent(parent, signal);
    return pid;
}

namespace {

// A fork whose child gets exactly the pid `wanted` (root only), or -1 with
// errno EEXIST when a process holds it. The kernel hands out that one pid
// and leaves where it goes on from as it was, so the pids other processes
// free are not given out again at once, as they would be if the test wound
// the kernel's last pid back. The child is a raw copy of this thread: it
// may only call what a forked child of a threaded program may, until exec.
pid_t forkChildAt(pid_t wanted, int signal)
{
    const pid_t parent = ::getpid();
    clone_args args{};
    args.exit_signal = SIGCHLD;
    args.set_tid = reinterpret_cast<uintptr_t>(&wanted);
    args.set_tid_size = 1;
    const long pid = ::syscall(SYS_clone3, &args, sizeof args);
    if (pid == 0) endWithParent(parent, signal);
    return static_cast<pid_t>(pid);
}

// One thread that forks for the whole program. It blocks every signal, so
// none sent to the program is taken by it instead of the thread that waits
// for it.
class LastingForker {
public:
    static LastingForker& shared()
    {
        // Never destroyed: it lasts as long as the program. A forked child
        // of the program has none of its threads: it starts its own.
        static std::mutex made;
        static LastingForker* forker = nullptr;
        const std::lock_guard lock(made);
        if (!forker || forker->owner_ != ::getpid()) forker = new LastingForker;
        return *forker;
    }

    pid_t fork(const std::function<void()>& inChild, int signal, pid_t at)
    {
        const std::lock_guard one(calls_);
        std::unique_lock lock(mutex_);
        job_ = &inChild;
        signal_ = signal;
        at_ = at;
        done_ = false;
        wake_.notify_all();
        wake_.wait(lock, [this] { return done_; });
        return pid_;
    }

private:
    LastingForker()
    {
        std::thread([this] { run(); }).detach();
    }

    void run()
    {
        sigset_t all;
        sigfillset(&all);
        ::pthread_sigmask(SIG_BLOCK, &all, nullptr);
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return job_ != nullptr; });
            const pid_t pid = at_ > 0 ? forkChildAt(at_, signal_) : forkChild(signal_);
            if (pid == 0) {
                // The child takes signals as its program would.
                sigset_t none;
                sigemptyset(&none);
                ::pthread_sigmask(SIG_SETMASK, &none, nullptr);
                (*job_)();
                ::_exit(0);
            }
            pid_ = pid;
            job_ = nullptr;
            done_ = true;
            wake_.notify_all();
        }
    }

    const pid_t owner_ = ::getpid();
    std::mutex calls_;
    std::mutex mutex_;
    std::condition_variable wake_;
    const std::function<void()>* job_ = nullptr;
    int signal_ = SIGKILL;
    pid_t at_ = 0;
    bool done_ = false;
    pid_t pid_ = -1;
};

}  // namespace

pid_t forkOnALastingThread(const std::function<void()>& inChild, int signal, pid_t at)
{
    return LastingForker::shared().fork(inChild, signal, at);
}

bool onPath(const char* program)
{
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

pid_t exitedPID()
{
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

pid_t pidNoProcessHolds()
{
    pid_t max = 4'194'304;  // the kernel's ceiling, when the setting can't be read
    std::ifstream("/proc/sys/kernel/pid_max") >> max;
    return max;
}

ProcessUnderPid::ProcessUnderPid(pid_t wanted)
{
    pid_ = forkOnALastingThread(
        [] {
            ::execl("/usr/bin/tail", "tail", "-f", "/dev/null", static_cast<char*>(nullptr));
            ::_exit(127);
        },
        SIGKILL, wanted);
}

void ProcessUnderPid::end()
{
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

char processState(pid_t pid)
{
    const auto stat = ProcStat::read(pid);
    return stat ? stat->state : '?';
}

bool runsOrSleeps(pid_t pid)
{
    const char state = processState(pid);
    return state == 'R' || state == 'S';
}

std::optional<bool> asOrdinaryUser(const std::function<bool()>& check)
{
    constexpr int cannot = 3;
    const pid_t parent = ::getpid();
    const pid_t child = forkChild();
    if (child < 0) return std::nullopt;
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(cannot);
        endWithParent(parent);  // asked again: a change of user forgets it
        ::_exit(check() ? 0 : 1);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return false;
    if (WIFEXITED(status) && WEXITSTATUS(status) == cannot) return std::nullopt;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

OtherUsersProcess::OtherUsersProcess()
{
    const pid_t parent = ::getpid();
    pid_ = forkOnALastingThread([parent] {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
        endWithParent(parent);  // asked again: a change of user forgets it
        ::execl("/bin/sleep", "sleep", "60", static_cast<char*>(nullptr));
        ::_exit(127);
    });
    // Ready once it runs sleep.
    const std::string exe = "/proc/" + std::to_string(pid_) + "/exe";
    for (int i = 0; i < 800; ++i) {
        const auto target = ProcFiles::link(exe);
        if (target && target->ends_with("/sleep")) return;
        ::usleep(25'000);
    }
}

OtherUsersProcess::~OtherUsersProcess()
{
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::optional<std::string>& workingDirectory,
                           int descriptor3, pid_t at)
{
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const char* folder = workingDirectory ? workingDirectory->c_str() : nullptr;
    // A pipe closed on exec tells whether the program started: the child
    // writes the exec's error into it when it could not.
    int started[2];
    if (::pipe2(started, O_CLOEXEC) != 0) return;
    // Above the descriptors the child sets up.
    for (int& end : started)
        if (const int moved = ::fcntl(end, F_DUPFD_CLOEXEC, 10); moved >= 0) {
            ::close(end);
            end = moved;
        }
    const pid_t pid = forkOnALastingThread([&] {
        const auto fail = [&] {
            const int code = errno;
            (void)!::write(started[1], &code, sizeof code);
            ::_exit(127);
        };
        ::close(started[0]);
        if (descriptor3 == 3) ::fcntl(3, F_SETFD, 0);
        else if (descriptor3 >= 0 && ::dup2(descriptor3, 3) != 3) fail();
        const int null = ::open("/dev/null", O_RDWR);
        for (int fd = 0; fd < 3; ++fd)
            if (null != fd) ::dup2(null, fd);
        if (null > 3) ::close(null);
        if (folder && ::chdir(folder) != 0) fail();
        // Every signal at its default and none blocked, as a program the
        // user starts has them, whatever started the tests (nohup ignores
        // SIGHUP).
        for (int sig = 1; sig < NSIG; ++sig) ::signal(sig, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execvp(args[0], args.data());
        fail();
    }, SIGKILL, at);
    ::close(started[1]);
    // A child another thread forks meanwhile holds the pipe too, until its
    // own exec: the wait is bounded.
    int code = 0;
    ssize_t n = 0;
    pollfd wait{started[0], POLLIN, 0};
    if (::poll(&wait, 1, 20'000) == 1) {
        do n = ::read(started[0], &code, sizeof code);
        while (n < 0 && errno == EINTR);
    }
    ::close(started[0]);
    if (pid < 0) return;
    if (n > 0) {
        // As posix_spawnp says it: not started.
        ::waitpid(pid, nullptr, 0);
        return;
    }
    pid_ = pid;
}

bool ChildProcess::exited()
{
    if (pid_ <= 0 || reaped_) return true;
    if (::waitpid(pid_, &status_, WNOHANG) == pid_) reaped_ = true;
    return reaped_;
}

std::optional<int> ChildProcess::endingSignal()
{
    for (int i = 0; i < 800 && !exited(); ++i) ::usleep(25'000);
    if (!reaped_ || !WIFSIGNALED(status_)) return std::nullopt;
    return WTERMSIG(status_);
}

std::optional<int> ChildProcess::exitStatus()
{
    for (int i = 0; i < 800 && !exited(); ++i) ::usleep(25'000);
    if (!reaped_ || !WIFEXITED(status_)) return std::nullopt;
    return WEXITSTATUS(status_);
}

bool takesConnections(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return false;
    path.copy(address.sun_path, path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

bool ChildProcess::terminate()
{
    if (exited()) return true;
    ::kill(pid_, SIGTERM);
    for (int i = 0; i < 800 && !exited(); ++i) ::usleep(25'000);
    return reaped_;
}

std::string PrivateXvfb::socketPath() const
{
    return display_.empty() ? std::string() : "/tmp/.X11-unix/X" + display_.substr(1);
}

PrivateXvfb::~PrivateXvfb()
{
    if (!server_) return;
    const bool cleanedUp = server_->terminate();
    server_.reset();
    // One that had to be killed left its socket: the next display given
    // this number must not find it, unless a server took it meanwhile.
    if (!cleanedUp && !display_.empty() && !takesConnections(socketPath())) ::unlink(socketPath().c_str());
}

PrivateXvfb::PrivateXvfb(const std::string& screen)
{
    // Xvfb writes the number it took to descriptor 3 once it takes connections.
    // Without -noreset it resets whenever its last client leaves (an xdotool
    // poll, a case's app that quit) and drops a connection that arrives
    // meanwhile: the next app would say it "could not connect to display".
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) return;
    server_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"Xvfb", "-displayfd", "3", "-noreset", "-nolisten", "tcp", "-screen", "0", screen},
        std::nullopt, pipe[1]);
    ::close(pipe[1]);
    std::string number;
    char c = 0;
    pollfd wait{pipe[0], POLLIN, 0};
    while (server_->started() && ::poll(&wait, 1, 20'000) == 1 && ::read(pipe[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(pipe[0]);
    if (c == '\n' && !number.empty()) display_ = ":" + number;
    else server_.reset();
}

ChildProcess::~ChildProcess()
{
    if (pid_ <= 0 || reaped_) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
}

}  // namespace zentrol::test

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <map>

namespace zentrol::test {

namespace {

// The path and the taking process of each held lock, by its descriptor.
struct HeldLock {
    std::string path;
    pid_t owner;
};
// Never destroyed: locks kept for the whole process go at its exit.
std::mutex& heldLocksMutex()
{
    static auto* mutex = new std::mutex;
    return *mutex;
}
std::map<int, HeldLock>& heldLocks()
{
    static auto* held = new std::map<int, HeldLock>;
    return *held;
}

}  // namespace

TestLock::TestLock(const std::string& name) : TestLock(name, LOCK_EX) {}

// The file goes with the lock, so a run leaves none in /tmp. Whoever took
// it meanwhile holds a file no longer at the path: it opens the one there
// now (or makes it) and takes that. Tests of other users take turns on it
// too: anyone may open it to lock it, and an existing one is opened without
// O_CREAT, which the kernel refuses on another user's file in /tmp.
TestLock::TestLock(const std::string& name, int operation)
{
    const std::string path = "/tmp/zentrol-test-" + name + ".lock";
    for (;;) {
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0 && errno == ENOENT) {
            fd_ = ::open(path.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (fd_ < 0 && errno == EEXIST) continue;
            if (fd_ >= 0) (void)::fchmod(fd_, 0644);  // whatever the umask
        }
        if (fd_ < 0) return;
        if (::flock(fd_, operation) != 0) {
            ::close(fd_);
            fd_ = -1;
            return;
        }
        struct stat held {}, named {};
        if (::fstat(fd_, &held) == 0 && ::stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino)
            break;
        ::close(fd_);
    }
    const std::lock_guard guard(heldLocksMutex());
    heldLocks()[fd_] = HeldLock{path, ::getpid()};
}

std::unique_ptr<TestLock> TestLock::tryTake(const std::string& name)
{
    std::unique_ptr<TestLock> lock(new TestLock(name, LOCK_EX | LOCK_NB));
    if (lock->fd_ < 0) return nullptr;
    return lock;
}

TestLock::~TestLock()
{
    if (fd_ < 0) return;
    {
        const std::lock_guard guard(heldLocksMutex());
        const auto it = heldLocks().find(fd_);
        // A forked child that ends through exit() runs this too: the lock is
        // its parent's.
        if (it != heldLocks().end()) {
            if (it->second.owner == ::getpid()) ::unlink(it->second.path.c_str());
            heldLocks().erase(it);
        }
    }
    ::close(fd_);
}

namespace {

bool nothingListensOn(uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    // Without SO_REUSEADDR, so a port with connections still closing is passed over too.
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

}  // namespace

uint16_t freePort()
{
    static std::mutex mutex;
    static std::vector<std::unique_ptr<TestLock>> kept;
    // Clear of the fixed ports tests take near 30000 and of the outgoing range from 32768.
    constexpr uint16_t first = 20000;
    constexpr uint16_t count = 9000;
    const std::lock_guard guard(mutex);
    const auto start = static_cast<uint16_t>((::getpid() * 7919u + kept.size() * 131u) % count);
    for (uint16_t i = 0; i < count; ++i) {
        const auto port = static_cast<uint16_t>(first + (start + i) % count);
        auto lock = TestLock::tryTake(PortLock::name(port));
        if (!lock || !nothingListensOn(port)) continue;
        kept.push_back(std::move(lock));
        return port;
    }
    return 0;
}

}  // namespace zentrol::test
