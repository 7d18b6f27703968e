#pragma once

#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace zentrol::test {

// Children a test starts end with the test program, however it ends (a
// crash included): the kernel sends them `signal` once the thread that
// forked them is gone.
//
// Called first in a forked child, with the pid of the process that forked
// it: asks for that signal, and ends the child at once when its parent has
// gone already (before the ask, the kernel would never send it).
void endWithParent(pid_t parent, int signal = SIGKILL);
// fork(), with the child ending with the thread that called it: for a child
// of the test's own thread, which lasts as long as the test program.
pid_t forkChild(int signal = SIGKILL);
// Runs `inChild` in a child forked on a thread that lasts as long as the
// program, so that the child ends with the program whichever thread asks;
// the child ends when `inChild` returns. Its pid, or -1. With `at`, the
// child gets exactly that pid (root only; -1 and EEXIST when a process
// holds it), without the kernel's next pids moving back for anyone else.
pid_t forkOnALastingThread(const std::function<void()>& inChild, int signal = SIGKILL, pid_t at = 0);
// The same for a QProcess (any process with a child process modifier).
template <class Process>
void endWithTheTests(Process& process)
{
    const pid_t parent = ::getpid();
    process.setChildProcessModifier([parent] { endWithParent(parent); });
}

// A program running beside the test, killed and reaped when the value goes
// away, and with the test program if that ends first. Its output goes to
// /dev/null.
class ChildProcess {
public:
    // `descriptor3`, when given, is what the program finds as its descriptor 3.
    // `at`, when given, is the pid it gets (root only; not started when a
    // process holds that pid).
    ChildProcess(const std::vector<std::string>& argv, const std::optional<std::string>& workingDirectory = {},
                 int descriptor3 = -1, pid_t at = 0);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    bool started() const { return pid_ > 0; }
    // Whether it has exited already (reaping it).
    bool exited();
    // Waits up to 20 s for it to end: the signal that ended it, or nothing
    // when it exited by itself or still runs.
    std::optional<int> endingSignal();
    // Waits up to 20 s for it to end: its exit status, or nothing when a
    // signal ended it or it still runs.
    std::optional<int> exitStatus();
    // Asks it to end with SIGTERM, so it can clean up after itself, and
    // waits up to 20 s for that; whether it has ended (else the value's end
    // kills it).
    bool terminate();

private:
    pid_t pid_ = -1;
    bool reaped_ = false;
    int status_ = 0;
};

// `sleep` running as the user nobody (when the test runs as root): a process
// whose counters only a privileged reader gets. Killed when the value goes.
class OtherUsersProcess {
public:
    OtherUsersProcess();
    ~OtherUsersProcess();
    OtherUsersProcess(const OtherUsersProcess&) = delete;
    OtherUsersProcess& operator=(const OtherUsersProcess&) = delete;
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

// Whether a program can be found on PATH.
bool onPath(const char* program);

// Whether a server takes connections on this Unix socket: its file is there
// from bind(), a moment before the server listens.
bool takesConnections(const std::string& socketPath);

// A pid that named a process a moment ago and names none now.
pid_t exitedPID();

// A pid no process can hold (the kernel hands out pids below pid_max): for a
// check that must see an ended process for longer than a moment, since on a
// busy machine an ended one's pid is soon handed out again.
pid_t pidNoProcessHolds();

// The state letter of /proc/PID/stat (R, S, T, …); '?' when it can't be read.
char processState(pid_t pid);
// Neither stopped nor ended: running, or asleep. A process just started on a
// busy machine may not have reached its sleep yet.
bool runsOrSleeps(pid_t pid);

// A process started under a pid chosen by the test (root only: the kernel
// is asked for that pid). Runs `tail -f /dev/null`; killed and reaped when
// the value goes. Not started (a pid below 1) when another process of the
// machine holds the pid. A test that chooses pids holds
// TestLock("chosen-pids") meanwhile.
class ProcessUnderPid {
public:
    explicit ProcessUnderPid(pid_t wanted);
    ~ProcessUnderPid() { end(); }
    ProcessUnderPid(const ProcessUnderPid&) = delete;
    ProcessUnderPid& operator=(const ProcessUnderPid&) = delete;
    pid_t pid() const { return pid_; }

private:
    void end();
    pid_t pid_ = -1;
};

// Runs `check` in a forked child that is an ordinary user: the user nobody
// when this test runs as root, else this user. Absent when the child could
// not become nobody; otherwise what `check` returned.
std::optional<bool> asOrdinaryUser(const std::function<bool()>& check);
// A process an ordinary user may not inspect or signal: `own` (a child of a
// test running as root), else init.
inline pid_t anotherUsersProcess(pid_t own) { return ::geteuid() == 0 ? own : 1; }

// Polls until `ready` holds, for up to 20 s, or until the child gives up;
// never a timing assertion.
template <class F>
bool waitFor(ChildProcess& child, F ready)
{
    for (int i = 0; i < 800; ++i) {
        if (ready()) return true;
        if (child.exited()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
}

// A private Xvfb on a display number it picks itself, so that servers started
// at once by tests in parallel never share one. Empty `display()` when it did
// not start.
class PrivateXvfb {
public:
    explicit PrivateXvfb(const std::string& screen = "800x600x24");
    // Ends the server so that it leaves nothing in /tmp: a killed one leaves
    // its socket, which is removed then.
    ~PrivateXvfb();
    PrivateXvfb(const PrivateXvfb&) = delete;
    PrivateXvfb& operator=(const PrivateXvfb&) = delete;
    const std::string& display() const { return display_; }
    // The display's socket in /tmp/.X11-unix.
    std::string socketPath() const;
    ChildProcess* process() const { return server_.get(); }

private:
    std::unique_ptr<ChildProcess> server_;
    std::string display_;
};

}  // namespace zentrol::test

namespace zentrol::test {

// Held by one test process of the machine at a time until it goes, for
// tests in parallel processes that must take turns on something they share.
class TestLock {
public:
    explicit TestLock(const std::string& name);
    // Not waiting: empty when another test process holds it.
    static std::unique_ptr<TestLock> tryTake(const std::string& name);
    ~TestLock();
    TestLock(const TestLock&) = delete;
    TestLock& operator=(const TestLock&) = delete;

private:
    TestLock(const std::string& name, int operation);
    int fd_ = -1;
};

// A fixed test port.
class PortLock : public TestLock {
public:
    explicit PortLock(uint16_t port) : TestLock(name(port)) {}
    static std::string name(uint16_t port) { return "port-" + std::to_string(port); }
};

// A loopback port nothing listens on, kept for this test process until it
// ends. It lies below the kernel's range for outgoing connections, so no
// connection of another test takes it as its own end, and the port's test
// lock keeps it from the other test processes asking for one.
uint16_t freePort();

}  // namespace zentrol::test
