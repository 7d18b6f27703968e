// The sampling engine: passes over fakes, over a fixture /proc, and over this machine.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "tests/services/SamplingFakes.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"
#include "services/SamplingEngine.h"
#include "platform/linux/LinuxProcessReader.h"
#include "platform/linux/LinuxSystemReader.h"

extern char** environ;

namespace zentrol {
namespace {

using test::FakeProcessReader;
using test::FakeSystemReader;

ProcessReading process(int32_t pid, uint32_t uid = 501, std::optional<uint64_t> cpuTimeNs = 0)
{
    ProcessReading r;
    r.kernelName = "p" + std::to_string(pid);
    r.sample.pid = pid;
    r.sample.ppid = 1;
    r.sample.uid = uid;
    r.sample.path = "/usr/bin/p" + std::to_string(pid);
    r.sample.cpuTimeNs = cpuTimeNs;
    r.sample.startTime = Date::fromTimeIntervalSince1970(1000 + pid);
    return r;
}

ProcessReading denied(int32_t pid)
{
    ProcessReading r = process(pid, 0, std::nullopt);
    r.sample.accessDenied = true;
    return r;
}

struct EngineFixture : ::testing::Test {
    FakeProcessReader processes;
    FakeSystemReader system;
    ManualClock clock;
    SamplerDemandBoard demands;
};

TEST_F(EngineFixture, TheFirstPassHasNoRates)
{
    SamplingEngine engine(processes, system, clock, {}, demands);
    system.power.powerSource = PlistValue::Dictionary{{"Type", PlistValue::string("InternalBattery")},
                                                      {"Current Capacity", PlistValue::integer(80)},
                                                      {"Max Capacity", PlistValue::integer(100)}};
    const auto first = engine.sample(HostReadings::all(), false);
    EXPECT_EQ(first.date, clock.now());
    EXPECT_FALSE(first.includesProcesses);
    EXPECT_TRUE(first.rows.empty());
    EXPECT_EQ(first.restrictedCount, 0);
    EXPECT_EQ(first.readings, HostReadings::all());
    EXPECT_EQ(first.system.cpu, std::nullopt);
    EXPECT_EQ(first.system.network, std::nullopt);
    EXPECT_EQ(first.system.disk, std::nullopt);
    ASSERT_TRUE(first.system.memory);
    EXPECT_EQ(first.system.memory->totalBytes, 4096u * 1000);
    EXPECT_EQ(first.system.pressure, MemoryPressure::warning);
    EXPECT_EQ(first.system.thermal, ThermalLevel::fair);
    EXPECT_EQ(first.system.gpu, 0.5);
    ASSERT_TRUE(first.system.power);
    EXPECT_EQ(first.system.power->percent, 80);
    EXPECT_TRUE(first.system.hardware.swap) << "swap is read on every pass";

    clock.advance(1);
    system.ticks = HostCPUTicks{130, 110, 160, 100};
    system.network = {{"eth0", {3000, 1500}}};
    const auto second = engine.sample(HostReadings::all(), false);
    ASSERT_TRUE(second.system.cpu);
    EXPECT_DOUBLE_EQ(second.system.cpu->user, 0.3);
    EXPECT_DOUBLE_EQ(second.system.cpu->system, 0.1);
    EXPECT_EQ(second.system.network, (Throughput{2000, 500}));
    EXPECT_EQ(second.system.disk, Throughput::zero());
}

TEST_F(EngineFixture, PassesCloserThanAQuarterSecondRepeatTheThroughput)
{
    SamplingEngine engine(processes, system, clock, {}, demands);
    engine.sample(HostReadings::all(), false);
    clock.advance(1);
    system.network = {{"eth0", {2000, 1000}}};
    const auto rate = engine.sample(HostReadings::all(), false).system.network;
    ASSERT_EQ(rate, (Throughput{1000, 0}));
    clock.advance(0.1);
    system.network = {{"eth0", {9000, 9000}}};
    const auto repeated = engine.sample(HostReadings::all(), false);
    EXPECT_EQ(repeated.system.network, rate);
    EXPECT_EQ(system.interfaceReads, 2) << "no counters read for the close pass";
    EXPECT_EQ(system.diskReads, 2);

    const auto none = engine.sample(HostReadings::none(), false);
    EXPECT_EQ(none.system.network, std::nullopt) << "cached, but not asked for";
    EXPECT_EQ(none.system.disk, std::nullopt);
    EXPECT_EQ(none.system.gpu, std::nullopt);
    EXPECT_EQ(none.system.power, std::nullopt);
    EXPECT_TRUE(none.system.memory);
}

TEST_F(EngineFixture, AClockThatStandsStillRestartsTheBaseline)
{
    SamplingEngine engine(processes, system, clock, {}, demands);
    engine.sample(HostReadings::network(), false);
    clock.advance(1);
    engine.sample(HostReadings::network(), false);
    clock.setMonotonicNs(clock.monotonicNs() - 1'500'000'000);  // went back
    const auto back = engine.sample(HostReadings::network(), false);
    EXPECT_EQ(system.interfaceReads, 3) << "read again";
    EXPECT_EQ(back.system.network, std::nullopt) << "a new baseline, no rate";
    clock.advance(1);
    EXPECT_TRUE(engine.sample(HostReadings::network(), false).system.network);
}

TEST_F(EngineFixture, WithoutABatteryPowerIsNeverAskedAgain)
{
    SamplingEngine engine(processes, system, clock, {}, demands);
    for (int i = 0; i < 3; ++i) {
        const auto pass = engine.sample(HostReadings::power(), false);
        EXPECT_EQ(pass.system.power, std::nullopt);
        EXPECT_TRUE(pass.system.memory) << "the pass still completes";
        clock.advance(1);
    }
    EXPECT_EQ(system.powerReads, 1);
}

TEST_F(EngineFixture, RowsInKernelOrderWithCPUAndRestrictedCount)
{
    processes.processes = {process(30), denied(7), process(12), denied(9)};
    processes.users = {{501, "me"}, {0, "root"}};
    SamplingEngine engine(processes, system, clock, {}, demands);
    const auto first = engine.sample(HostReadings::none(), true);
    EXPECT_TRUE(first.includesProcesses);
    ASSERT_EQ(first.rows.size(), 4u);
    EXPECT_EQ(first.rows[0].sample.pid, 30);
    EXPECT_EQ(first.rows[1].sample.pid, 7);
    EXPECT_EQ(first.restrictedCount, 2);
    EXPECT_EQ(first.rows[0].cpuPercent, std::nullopt) << "first seen: no rate yet";
    EXPECT_EQ(first.rows[0].sample.name, "p30");
    EXPECT_EQ(first.rows[0].sample.userName, "me");

    clock.advance(1);
    processes.processes[0].sample.cpuTimeNs = 500'000'000;
    const auto second = engine.sample(HostReadings::none(), true);
    EXPECT_DOUBLE_EQ(second.rows[0].cpuPercent.value_or(-1), 50.0);
    EXPECT_DOUBLE_EQ(second.rows[0].energyImpact.value_or(-1), 50.0);
    EXPECT_EQ(processes.userLookups, 2) << "each user looked up once";

    processes.processes.erase(processes.processes.begin() + 2);
    EXPECT_EQ(engine.sample(HostReadings::none(), true).rows.size(), 3u) << "an ended process is left out";
}

TEST_F(EngineFixture, TheHelperCompletesRestrictedProcesses)
{
    processes.processes = {process(30), denied(7), denied(9)};
    int asked = 0;
    SamplingEngine engine(processes, system, clock,
                          [&](std::vector<ProcessSample>& samples) -> size_t {
                              ++asked;
                              for (auto& s : samples)
                                  if (s.pid == 7) {
                                      s.cpuTimeNs = 1;
                                      s.accessDenied = false;
                                      return 1;
                                  }
                              return 0;
                          },
                          demands);
    const auto pass = engine.sample(HostReadings::none(), true);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(pass.restrictedCount, 1);
    EXPECT_EQ(pass.rows[1].sample.cpuTimeNs, 1u);

    processes.processes = {process(30)};
    engine.sample(HostReadings::none(), true);
    EXPECT_EQ(asked, 1) << "nothing restricted, nothing asked";
}

TEST_F(EngineFixture, VersionNamedToolsAreNamedByTheirCommandOncePerStart)
{
    ProcessReading tool = process(777);
    tool.sample.path = "/home/me/.local/share/claude/versions/2.1.3";
    tool.kernelName = "MainThread";
    processes.processes = {tool, process(5, 4000123)};
    processes.args[777] = ProcArgs{*tool.sample.path, {"claude", "--resume"}};
    SamplingEngine engine(processes, system, clock, {}, demands);
    auto pass = engine.sample(HostReadings::none(), true);
    EXPECT_EQ(pass.rows[0].sample.name, "claude");
    EXPECT_EQ(pass.rows[1].sample.userName, "4000123") << "no password entry: the number";
    engine.sample(HostReadings::none(), true);
    EXPECT_EQ(processes.argumentReads, 1) << "read once per process start";
    processes.processes[0].sample.startTime = Date::fromTimeIntervalSince1970(5000);
    engine.sample(HostReadings::none(), true);
    EXPECT_EQ(processes.argumentReads, 2) << "a new start is read again";
    EXPECT_EQ(engine.commandName(1, "/usr/bin/python3", std::nullopt), std::nullopt);
    EXPECT_EQ(engine.processSample(777)->name, "claude");
    EXPECT_EQ(engine.processSample(4), std::nullopt);
}

// A process's name is kept from pass to pass, and made again whenever
// anything it is made from changes: a rename, an exec, another process
// under the same pid. Each pass names it as an engine new to it does.
TEST_F(EngineFixture, ANameIsMadeAgainWhenAnythingItIsMadeFromChanges)
{
    processes.processes = {process(5)};
    ProcessReading& p = processes.processes[0];
    struct Step {
        std::string what;
        std::function<void(ProcessReading&)> change;
        std::string name;
    };
    const std::vector<Step> steps{
        {"as it started", [](ProcessReading&) {}, "p5"},
        {"unchanged", [](ProcessReading&) {}, "p5"},
        {"without a path", [](ProcessReading& r) { r.sample.path.reset(); }, "p5"},
        {"renamed", [](ProcessReading& r) { r.kernelName = "worker"; }, "worker"},
        {"an exec into a version-named tool",
         [this](ProcessReading& r) {
             r.sample.path = "/opt/tool/versions/2.1.3";
             processes.args[5] = ProcArgs{"/opt/tool/versions/2.1.3", {"tool", "--serve"}};
         },
         "tool"},
        {"another process under the pid",
         [this](ProcessReading& r) {
             r.sample.startTime = Date::fromTimeIntervalSince1970(9000);
             processes.args[5].arguments = {"other-tool"};
         },
         "other-tool"},
        {"its executable deleted",
         [this](ProcessReading& r) {
             r.executableGone = true;
             r.sample.path = "/usr/bin/gone";
             r.sample.startTime = Date::fromTimeIntervalSince1970(9500);
             processes.args[5] = ProcArgs{"/usr/bin/gone", {"/usr/bin/from-memory"}};
         },
         "from-memory"},
        {"its executable back", [](ProcessReading& r) { r.executableGone = false; }, "gone"},
        {"renamed again", [](ProcessReading& r) { r.kernelName = "other"; }, "gone"},
    };
    SamplingEngine engine(processes, system, clock, {}, demands);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change(p);
        const auto pass = engine.sample(HostReadings::none(), true);
        ASSERT_EQ(pass.rows.size(), 1u);
        EXPECT_EQ(pass.rows[0].sample.name, step.name);
        FakeProcessReader fresh = processes;
        SamplingEngine newEngine(fresh, system, clock, {}, demands);
        EXPECT_EQ(newEngine.sample(HostReadings::none(), true).rows[0].sample.name, step.name) << "new to it";
    }
    const int reads = processes.argumentReads;
    engine.sample(HostReadings::none(), true);
    EXPECT_EQ(processes.argumentReads, reads) << "a name kept asks nothing again";
}

TEST(SamplingEngineFixtureProc, HostCPUSharesBetweenTwoPasses)
{
    test::TempDir proc;
    const auto write = [&](const char* cpuLine) { test::writeFile(proc.file("stat"), std::string(cpuLine) + "btime 1700000000\n"); };
    write("cpu  1000 200 500 8000 0 0 0 0 0 0\n");
    LinuxProcessReader processes(proc.path());
    LinuxSystemReader system({proc.path(), proc.file("sys"), proc.file("dev")});
    ManualClock clock;
    SamplerDemandBoard demands;
    SamplingEngine engine(processes, system, clock, {}, demands);
    EXPECT_EQ(engine.sample(HostReadings::all(), false).system.cpu, std::nullopt) << "the first pass has no rates";
    // Δuser 20 + Δnice 10 = 30, Δsystem 10, Δidle 60.
    write("cpu  1020 210 510 8060 0 0 0 0 0 0\n");
    clock.advance(1);
    const auto cpu = engine.sample(HostReadings::all(), false).system.cpu;
    ASSERT_TRUE(cpu);
    EXPECT_DOUBLE_EQ(cpu->user, 0.30);
    EXPECT_DOUBLE_EQ(cpu->system, 0.10);
}

TEST(SamplingEngineFixtureProc, EveryProcessOfTheFixture)
{
    const std::string root = test::fixturePath("proc/processes-of-every-kind");
    LinuxProcessReader processes(root);
    LinuxSystemReader system({root, "/no/sys", "/no/dev"});
    ManualClock clock;
    SamplerDemandBoard demands;
    SamplingEngine engine(processes, system, clock, {}, demands);
    const auto pass = engine.sample(HostReadings::none(), true);
    EXPECT_EQ(pass.rows.size(), 5u) << "all but the zombie, which has ended";
    const auto named = [&](int32_t pid) {
        for (const auto& r : pass.rows)
            if (r.sample.pid == pid) return r.sample.name;
        return std::string();
    };
    EXPECT_EQ(named(900), "");
    EXPECT_EQ(engine.processSample(900), std::nullopt);
    EXPECT_EQ(named(1), "systemd");
    EXPECT_EQ(named(2), "kthreadd");
    EXPECT_EQ(named(4242), "firefox");
    EXPECT_EQ(named(777), "claude") << "a version-named executable goes by its command";
}

// A shell that waits for a line on its input, then runs `then` in its place
// (exec: the same pid and start time); killed and reaped at the end.
class ShellThatExecs {
public:
    ShellThatExecs(const std::string& shell, const std::string& then)
        : ShellThatExecs(std::vector<std::string>{shell, "-c", "read line; exec " + then})
    {
    }
    // Any program that waits for a line on its input.
    explicit ShellThatExecs(const std::vector<std::string>& program)
    {
        int in[2];
        if (::pipe2(in, O_CLOEXEC) != 0) return;
        std::vector<char*> argv;
        for (const std::string& argument : program) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        pid_ = test::forkOnALastingThread([&] {
            ::dup2(in[0], 0);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::dup2(null, 2);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        });
        ::close(in[0]);
        input_ = in[1];
    }
    ~ShellThatExecs()
    {
        if (input_ >= 0) ::close(input_);
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    pid_t pid() const { return pid_; }
    void go() { (void)!::write(input_, "\n", 1); }

private:
    pid_t pid_ = -1;
    int input_ = -1;
};

// Polls for up to 20 s; never a timing assertion.
template <class F>
bool eventually(F ready)
{
    for (int i = 0; i < 800; ++i) {
        if (ready()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
}

std::optional<ProcessSample> row(const MonitorSnapshot& snapshot, pid_t pid)
{
    for (const auto& r : snapshot.rows)
        if (r.sample.pid == pid) return r.sample;
    return std::nullopt;
}

std::string kernelName(pid_t pid)
{
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

// Ticks of the engine over this machine before and after a waiting process
// execs another program: the tick after the exec shows the new name and path.
struct ExecFixture : ::testing::Test {
    LinuxProcessReader processes;
    test::FakeSystemReader system;
    ManualClock clock;
    SamplerDemandBoard demands;
    SamplingEngine engine{processes, system, clock, {}, demands};

    std::optional<ProcessSample> tick(pid_t pid)
    {
        clock.advance(1);
        return row(engine.sample(HostReadings::none(), true), pid);
    }

    void execAndExpect(ShellThatExecs& shell, const std::string& kernelNameAfter, const std::string& name,
                       const std::string& path)
    {
        ASSERT_GT(shell.pid(), 0);
        // Waiting at its read, so that it does not run between the ticks.
        ASSERT_TRUE(eventually([&] { return test::processState(shell.pid()) == 'S'; }));
        const auto before = tick(shell.pid());
        ASSERT_TRUE(before);
        EXPECT_EQ(tick(shell.pid())->path, before->path) << "an idle tick";
        shell.go();
        // The name alone can't tell an exec into a program of the same name:
        // wait until the kernel shows the new program as well, and it waits
        // again. Until a process that woke leaves the CPU (or the scheduler's
        // next tick), the kernel has not counted the time it ran, and it
        // reads as one that didn't run: it shows its exec a tick later.
        const std::string exe = "/proc/" + std::to_string(shell.pid()) + "/exe";
        ASSERT_TRUE(eventually([&] {
            std::error_code error;
            return kernelName(shell.pid()) == kernelNameAfter &&
                   std::filesystem::read_symlink(exe, error).string() == path &&
                   test::processState(shell.pid()) == 'S';
        }));
        const auto after = tick(shell.pid());
        ASSERT_TRUE(after);
        EXPECT_EQ(after->name, name);
        EXPECT_EQ(after->path, path);
        EXPECT_EQ(after->startTime, before->startTime) << "the same process";
    }
};

TEST_F(ExecFixture, AProcessThatExecsShowsItsNewNameAndPathByTheNextTick)
{
    ShellThatExecs shell("/bin/sh", "/bin/sleep 30");
    execAndExpect(shell, "sleep", "sleep", std::filesystem::canonical("/bin/sleep").string());
}

TEST_F(ExecFixture, AnExecIntoAProgramOfTheSameNameShowsItsNewPath)
{
    test::TempDir dir;
    std::filesystem::create_directories(dir.file("first"));
    std::filesystem::create_directories(dir.file("second"));
    std::filesystem::copy_file(std::filesystem::canonical("/bin/sh"), dir.file("first/tool"));
    std::filesystem::copy_file(std::filesystem::canonical("/bin/sleep"), dir.file("second/tool"));
    ShellThatExecs shell(dir.file("first/tool"), dir.file("second/tool") + " 30");
    execAndExpect(shell, "tool", "tool", dir.file("second/tool"));
}

// A program run from memory (a memfd, as container runtimes and sandboxes
// run code): its exe link reads "/memfd:NAME (deleted)", and even its kernel
// name is "memfd:NAME". It goes by the command it was started as, as ps
// lists it, with no path.
TEST_F(ExecFixture, AProgramRunFromMemoryGoesByItsKernelName)
{
    const pid_t pid = test::forkChild();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const int code = ::memfd_create("sealed-91173221a7ea", MFD_CLOEXEC);
        const int program = ::open("/bin/sleep", O_RDONLY | O_CLOEXEC);
        char buffer[65536];
        for (ssize_t n; (n = ::read(program, buffer, sizeof buffer)) > 0;)
            if (::write(code, buffer, static_cast<size_t>(n)) != n) ::_exit(126);
        char sleepName[] = "sleep";
        char seconds[] = "30";
        char* argv[] = {sleepName, seconds, nullptr};
        ::fexecve(code, argv, environ);
        ::_exit(127);
    }
    const std::string exe = "/proc/" + std::to_string(pid) + "/exe";
    ASSERT_TRUE(eventually([&] {
        std::error_code error;
        return std::filesystem::read_symlink(exe, error).string().starts_with("/memfd:");
    }));
    const auto sample = tick(pid);
    const std::string comm = kernelName(pid);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ASSERT_TRUE(sample);
    EXPECT_TRUE(comm.starts_with("memfd:")) << comm;
    EXPECT_EQ(sample->name, "sleep");
    EXPECT_FALSE(sample->path) << *sample->path;
}

std::optional<uint32_t> effectiveUID(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("Uid:")) {
            std::istringstream fields(line.substr(4));
            uint32_t real = 0, effective = 0;
            if (fields >> real >> effective) return effective;
        }
    return std::nullopt;
}

// A process that takes another user (set-uid, no exec: the same program,
// pid and start time) shows its new user by the next tick.
TEST_F(ExecFixture, AProcessThatTakesAnotherUserShowsItByTheNextTick)
{
    if (::geteuid() != 0) GTEST_SKIP() << "taking another user takes root";
    ShellThatExecs perl(std::vector<std::string>{
        "/usr/bin/perl", "-e", "use POSIX; <STDIN>; POSIX::setgid(65534); POSIX::setuid(65534); sleep 30"});
    ASSERT_GT(perl.pid(), 0);
    ASSERT_TRUE(eventually([&] { return kernelName(perl.pid()) == "perl" && test::processState(perl.pid()) == 'S'; }));
    const auto before = tick(perl.pid());
    ASSERT_TRUE(before);
    EXPECT_EQ(before->uid, 0u);
    EXPECT_EQ(tick(perl.pid())->uid, 0u) << "an idle tick";
    perl.go();
    // And waiting again, its time on the CPU counted (as for an exec).
    ASSERT_TRUE(eventually([&] { return effectiveUID(perl.pid()) == 65534u && test::processState(perl.pid()) == 'S'; }));
    const auto after = tick(perl.pid());
    ASSERT_TRUE(after);
    EXPECT_EQ(after->uid, 65534u);
    EXPECT_EQ(after->name, before->name);
    EXPECT_EQ(after->path, before->path);
    EXPECT_EQ(after->startTime, before->startTime) << "the same process";
}

// A pass of the engine with what the test reads of a process around it: the
// process's CPU time and the monotonic clock, before and after.
struct BracketedPass {
    MonitorSnapshot snapshot;
    uint64_t cpuBefore = 0, cpuAfter = 0;  // ns
    std::chrono::steady_clock::time_point before, after;

    static BracketedPass of(SamplingEngine& engine, pid_t pid)
    {
        BracketedPass pass;
        pass.before = std::chrono::steady_clock::now();
        pass.cpuBefore = LinuxProcessReader::processCPUClock(pid).value_or(0);
        pass.snapshot = engine.sample(HostReadings::all(), true);
        pass.cpuAfter = LinuxProcessReader::processCPUClock(pid).value_or(0);
        pass.after = std::chrono::steady_clock::now();
        return pass;
    }
};

// Two samples of this machine while `yes > /dev/null` runs, taken once the
// child has had half a second of CPU time between them, however busy the
// machine is. Its share is the CPU time it took between the engine's reads
// of it over the time between the passes; both lie within what the test
// read around each pass, so the share shown lies within the bounds these
// give (less the rounding of the kernel's clock ticks), and a reading in
// the wrong unit (a fraction, a tenth) or over the wrong time falls outside.
TEST(SamplingEngineLive, ABusyChildAndThisMachine)
{
    test::ChildProcess yes({"sh", "-c", "exec yes > /dev/null"});
    ASSERT_TRUE(yes.started());
    ASSERT_TRUE(test::waitFor(yes, [&] { return kernelName(yes.pid()) == "yes"; }));
    const UUID token = UUID::random();
    SamplerDemandBoard::shared().set(SamplerDemand::cpuDetail(), token);
    SamplingEngine engine;
    const BracketedPass first = BracketedPass::of(engine, yes.pid());
    constexpr uint64_t ranEnough = 500'000'000;
    bool ran = false;
    for (int i = 0; i < 2400 && !ran; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        ran = LinuxProcessReader::processCPUClock(yes.pid()).value_or(0) >= first.cpuAfter + ranEnough;
    }
    ASSERT_TRUE(ran) << "the child never had half a second of CPU time in a minute";
    const BracketedPass second = BracketedPass::of(engine, yes.pid());
    SamplerDemandBoard::shared().set(std::nullopt, token);
    const auto& snapshot = second.snapshot;

    const ProcessRow* busy = nullptr;
    for (const auto& row : snapshot.rows)
        if (row.sample.pid == yes.pid()) busy = &row;
    ASSERT_TRUE(busy) << "the child is listed";
    EXPECT_EQ(busy->sample.name, "yes");
    ASSERT_TRUE(busy->cpuPercent);
    const double tick = 1e9 / static_cast<double>(::sysconf(_SC_CLK_TCK));
    const auto ns = [](auto duration) {
        return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(duration).count());
    };
    const double least = 100 * (static_cast<double>(second.cpuBefore - first.cpuAfter) - 2 * tick) /
                         ns(second.after - first.before);
    const double most = 100 * (static_cast<double>(second.cpuAfter - first.cpuBefore) + 2 * tick) /
                        ns(second.before - first.after);
    EXPECT_GE(*busy->cpuPercent, least);
    EXPECT_LE(*busy->cpuPercent, most);
    EXPECT_LE(*busy->cpuPercent, 105) << "one thread takes one core at most";
    ASSERT_TRUE(busy->energyImpact);
    EXPECT_GE(*busy->energyImpact, *busy->cpuPercent);

    ASSERT_TRUE(snapshot.system.cpu);
    EXPECT_GT(snapshot.system.cpu->user + snapshot.system.cpu->system, 0);
    ASSERT_TRUE(snapshot.system.memory);
    EXPECT_GT(snapshot.system.memory->usedFraction(), 0);
    EXPECT_TRUE(snapshot.system.hardware.swap);
    ASSERT_TRUE(snapshot.system.hardware.cpuDetail);
    EXPECT_TRUE(snapshot.system.hardware.cpuDetail->load);
    EXPECT_TRUE(snapshot.system.hardware.cpuDetail->perCore);
    EXPECT_TRUE(snapshot.system.network) << "a rate between the passes, zero or not";
    EXPECT_TRUE(snapshot.system.disk);
}

}  // namespace
}  // namespace zentrol
