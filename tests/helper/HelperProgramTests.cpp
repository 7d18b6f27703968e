// The built zentrol-helper, started as systemd starts it and directly.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <thread>

#include "core/process/HelperTaskInfoCodec.h"
#include "helper/HelperListener.h"
#include "platform/linux/PeerCheck.h"
#include "tests/helper/HelperTestClient.h"
#include "tests/helper/ServiceRig.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ReachableCopies.h"
#include "tests/support/TestSupport.h"

namespace zentrol {
namespace {

// Started by the hostile probe below as "the app": this program, idling,
// with the probe's socket inherited.
[[maybe_unused]] const bool idlingAsTheApp = [] {
    if (std::getenv("ZENTROL_TEST_IDLE_AS_APP"))
        for (;;) ::pause();
    return false;
}();

// Started by the group-member tests as the app: seals itself as the app
// does first, asks the helper at $ZENTROL_TEST_ASK_HELPER for 5000 rpm on
// fan 0 (once a tracer holds it, with $ZENTROL_TEST_AWAIT_TRACER, sealed
// only then; once a byte arrives on its input, with
// $ZENTROL_TEST_ASK_ON_INPUT; never sealed, with $ZENTROL_TEST_UNSEALED;
// with anonymous executable memory, where a JIT or an injected stub puts
// code no file holds, with $ZENTROL_TEST_ANONYMOUS_CODE: a page not written
// yet, so that only its being anonymous tells) and writes what came back.
[[maybe_unused]] const bool askingAsTheApp = [] {
    const char* path = std::getenv("ZENTROL_TEST_ASK_HELPER");
    if (!path) return false;
    if (std::getenv("ZENTROL_TEST_ANONYMOUS_CODE")) {
        if (::mmap(nullptr, 4096, PROT_READ | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0) == MAP_FAILED) ::_exit(3);
    }
    if (std::getenv("ZENTROL_TEST_AWAIT_TRACER"))
        for (int i = 0; i < 800 && PeerCheck::traced(::getpid()) != true; ++i) ::usleep(25'000);
    if (!std::getenv("ZENTROL_TEST_UNSEALED")) ::prctl(PR_SET_DUMPABLE, 0);
    char byte = 0;
    if (std::getenv("ZENTROL_TEST_ASK_ON_INPUT")) (void)!::read(0, &byte, 1);
    test::HelperTestClient app(path);
    const auto reply = app.connected() ? app.ask(HelperRequest::SetFan{0, 5000, 30}) : std::nullopt;
    std::string said = "refused";
    if (reply)
        if (const auto* fan = std::get_if<HelperReply::SetFan>(&reply->body))
            said = "answered " + std::to_string(fan->status) + " " + std::to_string(static_cast<int>(fan->appliedRPM));
    (void)!::write(1, said.data(), said.size());
    ::_exit(0);
}();

std::string hexOf(const std::vector<uint8_t>& bytes)
{
    std::string hex;
    for (uint8_t byte : bytes) {
        hex += "0123456789abcdef"[byte >> 4];
        hex += "0123456789abcdef"[byte & 15];
    }
    return hex;
}

// This program (`program`, a copy of it the user can reach) run by the user
// nobody, whose group is nogroup, through setpriv, with `environment` added
// to the test's own (less anything that loads code): a member of the
// helper's group starting the allowed program as it likes.
class GroupMember {
public:
    explicit GroupMember(const std::vector<std::string>& environment,
                         const std::vector<std::string>& command = {test::thisProgram()})
        : program_(command.front())
    {
        std::vector<std::string> variables = environment;
        for (char** v = environ; *v; ++v)
            if (PeerCheck::extraCodeVariable(*v).empty()) variables.emplace_back(*v);
        std::vector<char*> envp;
        for (auto& v : variables) envp.push_back(v.data());
        envp.push_back(nullptr);
        std::vector<std::string> arguments{"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
        arguments.insert(arguments.end(), command.begin(), command.end());
        std::vector<char*> argv;
        for (auto& a : arguments) argv.push_back(a.data());
        argv.push_back(nullptr);
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) return;
        pid_ = test::forkChild();
        if (pid_ == 0) {
            ::dup2(out[1], 1);
            ::execve("/usr/bin/setpriv", argv.data(), envp.data());
            ::_exit(127);
        }
        ::close(out[1]);
        out_ = out[0];
    }
    ~GroupMember()
    {
        if (out_ >= 0) ::close(out_);
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    pid_t pid() const { return pid_; }
    // Waits (up to 20 s) until it runs the program it was given, setpriv done.
    bool runsTheApp() const
    {
        const std::string exe = "/proc/" + std::to_string(pid_) + "/exe";
        for (int i = 0; i < 800; ++i) {
            if (ProcFiles::link(exe) == program_) return true;
            ::usleep(25'000);
        }
        return false;
    }
    // All it wrote, once it has closed its output.
    std::string said()
    {
        std::string text;
        char buffer[256];
        for (pollfd wait{out_, POLLIN, 0}; ::poll(&wait, 1, 30'000) == 1;) {
            const ssize_t n = ::read(out_, buffer, sizeof buffer);
            if (n <= 0) break;
            text.append(buffer, static_cast<size_t>(n));
        }
        return text;
    }

private:
    std::string program_;
    pid_t pid_ = -1;
    int out_ = -1;
};

// A process of the user nobody that traces `pid` until it is killed.
class Tracer {
public:
    explicit Tracer(pid_t pid)
    {
        int ready[2];
        if (::pipe2(ready, O_CLOEXEC) != 0) return;
        const pid_t parent = ::getpid();
        pid_ = test::forkChild();
        if (pid_ == 0) {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(1);
            test::endWithParent(parent);  // asked again: a change of user forgets it
            // Until its exec is through, the program still counts as
            // setpriv's, which changed user and may not be traced.
            bool seized = false;
            for (int i = 0; i < 800 && !seized; ++i) {
                seized = ::ptrace(PTRACE_SEIZE, pid, nullptr, nullptr) == 0;
                if (!seized) ::usleep(25'000);
            }
            if (!seized) ::_exit(1);
            (void)!::write(ready[1], "t", 1);
            for (;;) ::pause();
        }
        ::close(ready[1]);
        char byte = 0;
        attached_ = ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
    }
    ~Tracer()
    {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    bool attached() const { return attached_; }

private:
    pid_t pid_ = -1;
    bool attached_ = false;
};

// A program that is not the app: for each connection it has a child
// connect, waits until the child has become the app (exec), then sends the
// request on the shared socket itself and reports whether anything came back.
constexpr const char* connectThenExecProbe = R"PY(
import os, select, socket, sys, time
path, app, frame, rounds = sys.argv[1], sys.argv[2], bytes.fromhex(sys.argv[3]), int(sys.argv[4])
answered = 0
for _ in range(rounds):
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    pid = os.fork()
    if pid == 0:
        s.connect(path)
        os.execve(app, [app], dict(os.environ, ZENTROL_TEST_IDLE_AS_APP="1"))
    deadline = time.time() + 20
    while time.time() < deadline:
        try:
            if os.readlink("/proc/%d/exe" % pid) == app: break
        except OSError:
            pass
        time.sleep(0.002)
    else:
        sys.exit("the child never became the app")
    try:
        s.sendall(frame)
        ready, _, _ = select.select([s], [], [], 20)
        if ready and s.recv(64):
            answered += 1
    except OSError:
        pass
    os.kill(pid, 9)
    os.waitpid(pid, 0)
    s.close()
print(answered)
)PY";

// The daemon as a child process. With `listener` it gets that socket as
// systemd hands one over: descriptor 3, LISTEN_FDS=1 and LISTEN_PID.
class Daemon {
public:
    Daemon(std::vector<std::string> arguments, std::optional<int> listener, const std::string& log)
    {
        arguments.insert(arguments.begin(), test::builtFile(ZENTROL_HELPER_PROGRAM));
        std::vector<char*> argv;
        for (auto& a : arguments) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_ = test::forkChild();
        if (pid_ != 0) return;
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(out, 1);
        ::dup2(out, 2);
        if (listener) {
            ::dup2(*listener, 3);  // clears close-on-exec on the copy
            ::setenv("LISTEN_FDS", "1", 1);
            ::setenv("LISTEN_PID", std::to_string(::getpid()).c_str(), 1);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ~Daemon()
    {
        if (pid_ > 0 && !status_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    pid_t pid() const { return pid_; }
    // Its exit status, waiting up to 20 s; nothing when it still runs or a
    // signal ended it.
    std::optional<int> exitStatus()
    {
        for (int i = 0; i < 800 && !status_; ++i) {
            int s = 0;
            if (::waitpid(pid_, &s, WNOHANG) == pid_) status_ = s;
            else std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        if (!status_ || !WIFEXITED(*status_)) return std::nullopt;
        return WEXITSTATUS(*status_);
    }

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

// Connects once the daemon listens at the path.
std::unique_ptr<test::HelperTestClient> connectWhenListening(const std::string& path)
{
    for (int i = 0; i < 800; ++i) {
        auto client = std::make_unique<test::HelperTestClient>(path);
        if (client->connected()) return client;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return nullptr;
}

class HelperProgram : public ::testing::Test {
protected:
    test::TempDir dir;
    std::string socket = dir.file("helper.sock");
    std::string log = dir.file("helper.log");
    std::vector<std::string> asTheApp{"--app", test::thisProgram(), "--group", test::ownGroupName(), "--smc", "simulated"};

    // The helper started for `app` run by members of the group nogroup.
    std::unique_ptr<Daemon> daemonForMembers(const std::string& app)
    {
        const auto listener = HelperListener::bind(socket, 65534u);
        if (!listener) return nullptr;
        auto daemon = std::make_unique<Daemon>(
            std::vector<std::string>{"--app", app, "--group", "nogroup", "--smc", "simulated"}, *listener, log);
        ::close(*listener);
        return daemon;
    }
};

TEST_F(HelperProgram, StartedWithASocketFromSystemdItServesTheApp)
{
    if (::geteuid() != 0) GTEST_SKIP() << "needs root: the helper answers only code that root owns, and this build is yours";
    const auto listener = HelperListener::bind(socket, std::nullopt);
    ASSERT_TRUE(listener);
    Daemon daemon(asTheApp, *listener, log);
    ::close(*listener);
    test::HelperTestClient app(socket);
    ASSERT_TRUE(app.connected());

    const auto version = app.ask(HelperRequest::Version{});
    ASSERT_TRUE(version) << test::readFile(log);
    EXPECT_EQ(version->body, HelperReply::Body(HelperReply::Version{1}));

    const auto forced = app.ask(HelperRequest::SetFan{0, 8000, 500});
    ASSERT_TRUE(forced);
    EXPECT_EQ(forced->body, HelperReply::Body(HelperReply::SetFan{0, 6000.0}));
    const auto bad = app.ask(HelperRequest::SetFan{0, std::numeric_limits<double>::quiet_NaN(), 30});
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->body, HelperReply::Body(HelperReply::SetFan{5, 0.0}));
    const auto noFan = app.ask(HelperRequest::SetFan{7, 2000, 30});
    ASSERT_TRUE(noFan);
    EXPECT_EQ(noFan->body, HelperReply::Body(HelperReply::SetFan{1, 0.0}));

    test::OtherUsersProcess nobodys;
    const auto counters = app.ask(HelperRequest::TaskInfo{{nobodys.pid(), -1, nobodys.pid()}});
    ASSERT_TRUE(counters);
    const auto tasks = HelperTaskInfoCodec::decode(std::get<HelperReply::TaskInfo>(counters->body).data);
    ASSERT_TRUE(tasks);
    ASSERT_EQ(tasks->size(), 1u);
    EXPECT_EQ((*tasks)[0].pid, nobodys.pid());
    if (::geteuid() == 0) {
        EXPECT_TRUE((*tasks)[0].io.has_value());
    }

    // Told to stop with a fan forced: it gives the fan back and exits cleanly.
    ASSERT_EQ(::kill(daemon.pid(), SIGTERM), 0);
    EXPECT_EQ(daemon.exitStatus(), 0) << test::readFile(log);
    EXPECT_TRUE(app.closedWithoutReply());
    EXPECT_EQ(test::readFile(log), "") << "the daemon writes nothing while it serves";
}

TEST_F(HelperProgram, APeerThatIsNotTheInstalledAppGetsNoAnswer)
{
    const auto listener = HelperListener::bind(socket, std::nullopt);
    ASSERT_TRUE(listener);
    Daemon daemon({"--app", "/usr/local/Zentrol.app/Contents/MacOS/Zentrol", "--group", test::ownGroupName(), "--smc", "simulated"},
                  *listener, log);
    ::close(*listener);
    test::HelperTestClient stranger(socket);
    ASSERT_TRUE(stranger.connected());
    stranger.send({1, HelperRequest::Version{}});
    EXPECT_TRUE(stranger.closedWithoutReply());
    ASSERT_EQ(::kill(daemon.pid(), SIGTERM), 0);
    EXPECT_EQ(daemon.exitStatus(), 0);
}

// The kernel names the sender of every message; the one that connected does
// not count. A program that lets a child connect and become the app, then
// talks on the shared socket itself, hears nothing on any connection, while
// the app's own connection is answered.
TEST_F(HelperProgram, OnlyTheAppItselfIsAnsweredNotWhoeverSharesItsSocket)
{
    if (::geteuid() != 0) GTEST_SKIP() << "needs root: the helper answers only code that root owns, and this build is yours";
    if (!test::onPath("python3")) GTEST_SKIP() << "no python3";
    const auto listener = HelperListener::bind(socket, std::nullopt);
    ASSERT_TRUE(listener);
    Daemon daemon(asTheApp, *listener, log);
    ::close(*listener);

    test::HelperTestClient app(socket);
    ASSERT_TRUE(app.connected());
    ASSERT_TRUE(app.ask(HelperRequest::Version{})) << test::readFile(log);

    std::ostringstream hex;
    for (uint8_t byte : HelperProtocol::frame(HelperRequest{1, HelperRequest::SetFan{0, 3000, 30}}.encode()))
        hex << "0123456789abcdef"[byte >> 4] << "0123456789abcdef"[byte & 15];
    const std::string script = dir.file("probe.py");
    test::writeFile(script, connectThenExecProbe);
    const std::string output = dir.file("probe.out");
    const std::string command = "python3 " + script + " " + socket + " " + test::thisProgram() + " " + hex.str() +
                                " 100 >" + output + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << test::readFile(output);
    EXPECT_EQ(test::readFile(output), "0\n") << "answers out of 100 connections";

    const auto stillServed = app.ask(HelperRequest::SetFan{0, 3000, 30});
    ASSERT_TRUE(stillServed) << test::readFile(log);
    EXPECT_EQ(stillServed->body, HelperReply::Body(HelperReply::SetFan{0, 3000.0}));
    ASSERT_EQ(::kill(daemon.pid(), SIGTERM), 0);
    EXPECT_EQ(daemon.exitStatus(), 0);
}

// The group is who may drive the fans; the allowed program started by a
// member with code of its own loaded into it, or under a tracer, is not the
// program that was allowed, and gets no answer.
TEST_F(HelperProgram, AGroupMembersAppWithCodeLoadedIntoItOrTracedGetsNoAnswer)
{
    if (::geteuid() != 0 || access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "needs root and setpriv";
    ASSERT_EQ(::chmod(dir.path().c_str(), 0711), 0);
    // nobody runs copies of this program and the library it is given: the
    // checkout may lie in a folder only root enters.
    const test::ReachableCopies copies({test::thisProgramInTheBuild(), ZENTROL_INJECTED_LIBRARY});
    ASSERT_TRUE(copies.made());
    const std::string app = copies.file(test::thisProgramInTheBuild());
    const auto daemon = daemonForMembers(app);
    ASSERT_TRUE(daemon);

    const std::string library = copies.file(ZENTROL_INJECTED_LIBRARY);
    const std::vector<std::string> injecting{
        "ZENTROL_TEST_INJECT_INTO=" + app, "ZENTROL_TEST_INJECT_SOCKET=" + socket,
        "ZENTROL_TEST_INJECT_FRAME=" + hexOf(HelperProtocol::frame(HelperRequest{1, HelperRequest::SetFan{0, 5000, 30}}.encode())),
        // The sanitizers' runtime wants to be loaded first; here it is not.
        "ASAN_OPTIONS=verify_asan_link_order=0"};
    auto with = [&](std::vector<std::string> variables) {
        variables.insert(variables.end(), injecting.begin(), injecting.end());
        variables.push_back("ZENTROL_TEST_ASK_HELPER=" + socket);
        return variables;
    };
    struct Case {
        const char* name;
        std::vector<std::string> environment;
        bool traced;
        std::string said;
    };
    const Case cases[] = {
        {"a library preloaded", with({"LD_PRELOAD=" + library}), false, "injected refused"},
        {"an auditing library", with({"LD_AUDIT=" + library}), false, "injected refused"},
        {"a library folder of its own", with({"LD_LIBRARY_PATH=" + dir.path()}), false, "refused"},
        {"Qt plugins of its own", with({"QT_PLUGIN_PATH=" + dir.path()}), false, "refused"},
        {"traced", with({"ZENTROL_TEST_AWAIT_TRACER=1"}), true, "refused"},
        {"as it is", with({}), false, "answered 0 5000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GroupMember member(c.environment, {app});
        std::unique_ptr<Tracer> tracer;
        if (c.traced) {
            ASSERT_TRUE(member.runsTheApp());
            tracer = std::make_unique<Tracer>(member.pid());
            ASSERT_TRUE(tracer->attached());
        }
        EXPECT_EQ(member.said(), c.said) << test::readFile(log);
    }
    ASSERT_EQ(::kill(daemon->pid(), SIGTERM), 0);
    EXPECT_EQ(daemon->exitStatus(), 0);
}

// A member writing into the app: stopped at its start, before its first
// act, through the tracer's hold; or running, when the kernel keeps the
// member out. It writes the bytes it read back in place, which leaves the
// code as it was but makes the page the app's own copy.
constexpr const char* writeIntoTheApp = R"PY(
import ctypes, os, sys, time
app, how = sys.argv[1], sys.argv[2]
libc = ctypes.CDLL(None, use_errno=True)
libc.ptrace.argtypes = [ctypes.c_long, ctypes.c_long, ctypes.c_void_p, ctypes.c_void_p]
def say(word):
    sys.stdout.write(word + " ")
    sys.stdout.flush()
def write_code(pid):
    with open("/proc/%d/maps" % pid) as maps:
        at = next(int(f[0].split("-")[0], 16) for f in (l.split() for l in maps)
                  if len(f) >= 6 and "x" in f[1] and f[5] == app)
    with open("/proc/%d/mem" % pid, "r+b", buffering=0) as mem:
        mem.seek(at)
        code = mem.read(16)
        mem.seek(at)
        mem.write(code)
if how == "stopped":
    pid = os.fork()
    if pid == 0:
        libc.ptrace(0, 0, None, None)  # PTRACE_TRACEME: it stops at its exec
        os.execve(app, [app], os.environ)
    os.waitpid(pid, 0)
    write_code(pid)
    say("wrote")
    libc.ptrace(17, pid, None, None)  # PTRACE_DETACH
else:
    r, w = os.pipe()
    pid = os.fork()
    if pid == 0:
        os.dup2(r, 0)
        os.execve(app, [app], dict(os.environ, ZENTROL_TEST_ASK_ON_INPUT="1"))
    for _ in range(800):
        if os.stat("/proc/%d/stat" % pid).st_uid == 0:
            break
        time.sleep(0.025)
    try:
        write_code(pid)
        say("wrote")
    except PermissionError:
        say("kept out")
    os.write(w, b"x")
os.waitpid(pid, 0)
)PY";

// The helper judges the app by what it has loaded, not by what its memory
// says: a library of the member's own that renames its loader variables and
// seals the app is still there to see, and so is a page of code written
// before the app's first act. Once the app has sealed itself, the member
// can't write into it at all.
TEST_F(HelperProgram, AGroupMembersAppThatHidesCodeLoadedOrWrittenIntoItGetsNoAnswer)
{
    if (::geteuid() != 0 || access("/usr/bin/setpriv", X_OK) != 0 || access("/usr/bin/python3", X_OK) != 0)
        GTEST_SKIP() << "needs root, setpriv and python3";
    ASSERT_EQ(::chmod(dir.path().c_str(), 0711), 0);
    // nobody runs a copy of this program: the checkout may lie in a folder
    // only root enters.
    const test::ReachableCopies copies({test::thisProgramInTheBuild()});
    ASSERT_TRUE(copies.made());
    const std::string app = copies.file(test::thisProgramInTheBuild());
    const auto daemon = daemonForMembers(app);
    ASSERT_TRUE(daemon);

    // The member's own copy of the library, as it would build one.
    const std::string own = dir.file("libown.so");
    test::writeFile(own, test::readFile(test::builtFile(ZENTROL_INJECTED_LIBRARY)));
    ASSERT_EQ(::chmod(own.c_str(), 0755), 0);
    ASSERT_EQ(::chown(own.c_str(), 65534, 65534), 0);
    // Root's copy of it in a folder of the member's, who may put another in its place.
    const std::string membersFolder = dir.file("member");
    ASSERT_EQ(::mkdir(membersFolder.c_str(), 0755), 0);
    ASSERT_EQ(::chown(membersFolder.c_str(), 65534, 65534), 0);
    const std::string roots = membersFolder + "/libroot.so";
    test::writeFile(roots, test::readFile(own));
    ASSERT_EQ(::chmod(roots.c_str(), 0755), 0);
    const std::string script = dir.file("write-into-the-app.py");
    test::writeFile(script, writeIntoTheApp);
    ASSERT_EQ(::chmod(script.c_str(), 0644), 0);

    const std::string asking = "ZENTROL_TEST_ASK_HELPER=" + socket;
    const std::vector<std::string> scrubbing{
        "LD_PRELOAD=" + own, "ZENTROL_TEST_INJECT_SCRUB=1", "ZENTROL_TEST_INJECT_INTO=" + app,
        "ZENTROL_TEST_INJECT_SOCKET=" + socket,
        "ZENTROL_TEST_INJECT_FRAME=" + hexOf(HelperProtocol::frame(HelperRequest{1, HelperRequest::SetFan{0, 5000, 30}}.encode())),
        "ASAN_OPTIONS=verify_asan_link_order=0", asking};
    auto inMembersFolder = scrubbing;
    inMembersFolder[0] = "LD_PRELOAD=" + roots;
    struct Case {
        const char* name;
        std::vector<std::string> environment;
        std::vector<std::string> command;
        std::string said;
    };
    const Case cases[] = {
        {"a preloaded library that scrubs the environment and seals the app", scrubbing, {app},
         "injected refused"},
        {"root's library in a folder the member may change", inMembersFolder, {app},
         "injected refused"},
        {"code written before its first act", {asking}, {"/usr/bin/python3", script, app, "stopped"},
         "wrote refused"},
        {"kept from sealing itself", {asking, "ZENTROL_TEST_UNSEALED=1"}, {app}, "refused"},
        {"anonymous executable memory", {asking, "ZENTROL_TEST_ANONYMOUS_CODE=1"}, {app}, "refused"},
        {"code written while it runs", {asking}, {"/usr/bin/python3", script, app, "running"},
         "kept out answered 0 5000"},
        {"as it is", {asking}, {app}, "answered 0 5000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GroupMember member(c.environment, c.command);
        EXPECT_EQ(member.said(), c.said) << test::readFile(log);
    }
    ASSERT_EQ(::kill(daemon->pid(), SIGTERM), 0);
    EXPECT_EQ(daemon->exitStatus(), 0);
}

TEST_F(HelperProgram, StartedDirectlyItMakesItsOwnSocketForTheGroup)
{
    if (::geteuid() != 0) GTEST_SKIP() << "needs root: the daemon gives its socket to the group nogroup";
    const std::string path = dir.file("run/zentrol/helper.sock");
    std::vector<std::string> arguments{"--socket", path, "--app", test::thisProgram(), "--group", "nogroup", "--smc", "none"};
    Daemon daemon(arguments, std::nullopt, log);
    auto app = connectWhenListening(path);
    ASSERT_TRUE(app) << test::readFile(log);

    struct stat s{};
    ASSERT_EQ(::stat(path.c_str(), &s), 0);
    EXPECT_EQ(s.st_mode & 0777, 0660u);
    EXPECT_EQ(s.st_gid, 65534u) << "nogroup";
    ASSERT_EQ(::stat(dir.file("run/zentrol").c_str(), &s), 0);
    EXPECT_EQ(s.st_mode & 0777, 0755u);

    // Root may open the socket, but is no member of the group.
    app->send({1, HelperRequest::Version{}});
    EXPECT_TRUE(app->closedWithoutReply());

    // A second daemon does not take the socket away from the first.
    const std::string secondLog = dir.file("second.log");
    Daemon second(arguments, std::nullopt, secondLog);
    EXPECT_EQ(second.exitStatus(), 1);
    EXPECT_EQ(test::readFile(secondLog), "zentrol-helper: Another helper is already answering at " + path + ".\n");

    ASSERT_EQ(::kill(daemon.pid(), SIGINT), 0);
    EXPECT_EQ(daemon.exitStatus(), 0);
}

TEST_F(HelperProgram, CommandLineMistakes)
{
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int status;
        std::string message;
    };
    const Case cases[] = {
        {"unknown option", {"--fans", "2"}, 2,
         "zentrol-helper: Unknown option \"--fans\". See zentrol-helper --help.\n"},
        {"missing value", {"--socket"}, 2, "zentrol-helper: The option --socket needs a value. See zentrol-helper --help.\n"},
        {"unknown SMC", {"--smc", "applesilicon"}, 2,
         "zentrol-helper: Unknown SMC \"applesilicon\": use hwmon, simulated or none. See zentrol-helper --help.\n"},
        {"relative app", {"--app", "Zentrol"}, 2,
         "zentrol-helper: The app's path must be absolute: \"Zentrol\". See zentrol-helper --help.\n"},
        {"missing group", {"--group", "no-such-group-here", "--socket", "/nonexistent/x.sock"}, 1,
         "zentrol-helper: There is no group named \"no-such-group-here\" on this machine.\n"},
        {"socket path too long", {"--group", "root", "--socket", "/tmp/" + std::string(120, 'x')}, 1,
         "zentrol-helper: The socket path \"/tmp/" + std::string(120, 'x') + "\" is empty or longer than 107 bytes.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Daemon daemon(c.arguments, std::nullopt, log);
        EXPECT_EQ(daemon.exitStatus(), c.status);
        EXPECT_EQ(test::readFile(log), c.message);
    }

    Daemon help({"--help"}, std::nullopt, log);
    EXPECT_EQ(help.exitStatus(), 0);
    EXPECT_TRUE(test::readFile(log).starts_with("Usage: zentrol-helper ")) << test::readFile(log);
}

TEST(HelperUnits, TheSocketUnitMatchesTheProtocolAndTheServiceRunsTheInstalledHelper)
{
    const std::string folder = std::string(ZENTROL_BUNDLE_OUTPUT) + "/Library/systemd/";
    const std::string socketUnit = test::readFile(folder + "zentrol-helper.socket");
    EXPECT_NE(socketUnit.find("ListenStream=" + std::string(HelperProtocol::socketPath) + "\n"), std::string::npos);
    EXPECT_NE(socketUnit.find("SocketMode=0660\n"), std::string::npos);
    EXPECT_NE(socketUnit.find("SocketGroup=" + std::string(HelperProtocol::groupName) + "\n"), std::string::npos);
    const std::string serviceUnit = test::readFile(folder + "zentrol-helper.service");
    EXPECT_NE(serviceUnit.find("ExecStart=/"), std::string::npos);
    EXPECT_NE(serviceUnit.find("/Zentrol.app/Contents/MacOS/zentrol-helper\n"), std::string::npos);
    EXPECT_NE(serviceUnit.find("Requires=zentrol-helper.socket\n"), std::string::npos);
    // The sender check finds the app's end of a connection through sock_diag.
    EXPECT_NE(serviceUnit.find("RestrictAddressFamilies=AF_UNIX AF_NETLINK\n"), std::string::npos);
}

}  // namespace
}  // namespace zentrol
