// The per-process readings, on a fixture /proc and on this machine.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <memory>
#include <thread>
#include <tuple>

#include "tests/support/ChildProcess.h"
#include "tests/support/MemoryTarget.h"
#include "tests/support/SleeperWithParent.h"
#include "tests/support/TestSupport.h"
#include "platform/linux/ProcessFactsReader.h"
#include "zentrol/platform/LiveProcessIdentity.h"
#include "zentrol/platform/ProcessReader.h"
#include "platform/linux/LinuxProcessReader.h"
#include "platform/linux/ProcessStartTime.h"
#include "platform/linux/ProcStat.h"

namespace zentrol {
namespace {

const std::string processes = test::fixturePath("proc/processes-of-every-kind");

uint64_t processReaderTicksNs(uint64_t ticks) { return ProcessFactsReader::timebase().nanoseconds(ticks); }

// The exe link as the kernel writes it: a path, or something that names no
// file on disk, which the sampler then names from the kernel's name.
TEST(ExecutableLink, TellsAPathFromALinkThatNamesNoFile)
{
    struct Case {
        const char* name;
        std::string_view target;
        std::optional<std::string_view> path;
        bool gone;
    };
    const Case cases[] = {
        {"a program", "/usr/bin/python3.11", "/usr/bin/python3.11", false},
        {"a program replaced or removed", "/usr/lib/firefox/firefox (deleted)", "/usr/lib/firefox/firefox", true},
        {"a memfd", "/memfd:sealed-91173221a7ea (deleted)", std::nullopt, true},
        {"a memfd not yet marked", "/memfd:runner", std::nullopt, true},
        {"an anonymous inode", "anon_inode:[memfd]", std::nullopt, true},
        {"a path with a space", "/opt/My App/bin/app", "/opt/My App/bin/app", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ExecutableLink link = ExecutableLink::parse(c.target);
        EXPECT_EQ(link.path, c.path);
        EXPECT_EQ(link.gone, c.gone);
    }
}

TEST(LinuxProcessReader, ListsTheNumericEntries)
{
    LinuxProcessReader reader(processes);
    auto pids = reader.listAllPIDs();
    std::sort(pids.begin(), pids.end());
    EXPECT_EQ(pids, (std::vector<int32_t>{1, 2, 777, 900, 901, 4242}));
    EXPECT_TRUE(LinuxProcessReader("/no/such/proc").listAllPIDs().empty());
}

TEST(LinuxProcessReader, AProcessWithThreadsAndADeletedExecutable)
{
    LinuxProcessReader reader(processes);
    const auto reading = reader.read(4242);
    ASSERT_TRUE(reading);
    const ProcessSample& s = reading->sample;
    EXPECT_EQ(reading->kernelName, "Web Content (x) y");
    EXPECT_EQ(s.pid, 4242);
    EXPECT_EQ(s.ppid, 1);
    EXPECT_EQ(s.uid, 1000u);
    EXPECT_EQ(s.path, "/usr/lib/firefox/firefox") << "without \" (deleted)\"";
    EXPECT_EQ(s.cpuTimeNs, processReaderTicksNs(300));
    EXPECT_EQ(s.residentBytes, 204800u * 1024);
    EXPECT_EQ(s.footprintBytes, (102400u + 1024u) * 1024) << "anonymous memory plus swap";
    EXPECT_EQ(s.threads, 3);
    const double hz = static_cast<double>(ProcessStartTime::ticksPerSecond());
    EXPECT_EQ(s.startTime, Date::fromTimeIntervalSince1970(1'700'000'000.0 + 150000 / hz));
    EXPECT_EQ(s.io, (ProcessIOCounters{1048576, 524288, 10 + 20 + 30, 0})) << "wake-ups summed over the threads";
    EXPECT_FALSE(s.accessDenied);
    EXPECT_EQ(s.responsiblePID, std::nullopt);
    EXPECT_TRUE(s.name.empty() && s.userName.empty()) << "naming is the engine's";
}

TEST(LinuxProcessReader, KernelThreadsEndedProcessesAndArguments)
{
    LinuxProcessReader reader(processes);
    const auto kernel = reader.read(2);
    ASSERT_TRUE(kernel);
    EXPECT_EQ(kernel->sample.path, std::nullopt);
    EXPECT_EQ(kernel->sample.residentBytes, 0u) << "a kernel thread holds no memory of its own";
    EXPECT_EQ(kernel->sample.footprintBytes, 0u);
    EXPECT_EQ(kernel->sample.io->idleWakeups, 167u) << "one thread: its own file's count";

    const auto ended = reader.read(900);
    ASSERT_TRUE(ended) << "described from what was read before it ended";
    EXPECT_EQ(ended->sample.cpuTimeNs, std::nullopt);
    EXPECT_EQ(ended->sample.io, std::nullopt);
    EXPECT_FALSE(ended->sample.accessDenied) << "an ended process is not restricted";

    EXPECT_EQ(reader.read(3), std::nullopt);
    EXPECT_EQ(reader.read(0), std::nullopt);

    const auto args = reader.arguments(777);
    ASSERT_TRUE(args);
    EXPECT_EQ(args->executablePath, "/home/me/.local/share/tool/versions/2.1.3");
    EXPECT_EQ(args->arguments, (std::vector<std::string>{"claude", "--resume"}));
    EXPECT_EQ(reader.arguments(2), std::nullopt) << "kernel threads have no arguments";
}

TEST(LinuxProcessReader, ParsesIOAndSwitches)
{
    EXPECT_EQ(LinuxProcessReader::parseIO("rchar: 1\nread_bytes: 4096\nwrite_bytes: 8192\n"), (std::pair<uint64_t, uint64_t>{4096, 8192}));
    EXPECT_EQ(LinuxProcessReader::parseIO("rchar: 1\nread_bytes: 4096\n"), std::nullopt);
    EXPECT_EQ(LinuxProcessReader::parseIO("xread_bytes: 1\nwrite_bytes: 2\n"), std::nullopt);
    EXPECT_EQ(LinuxProcessReader::voluntarySwitches("nonvoluntary_ctxt_switches:\t9\nvoluntary_ctxt_switches:\t4\n"), 4u);
    // A key at the very start, one without its colon, one that ends the text, one without a number.
    const std::vector<std::pair<std::string, std::optional<uint64_t>>> switches{
        {"voluntary_ctxt_switches:\t7\nnonvoluntary_ctxt_switches:\t9\n", 7u},
        {"voluntary_ctxt_switches\t8\nvoluntary_ctxt_switches: 5\n", 5u},
        {"Name:\tx\nvoluntary_ctxt_switches", std::nullopt},
        {"Name:\tx\nvoluntary_ctxt_switches:", std::nullopt},
        {"voluntary_ctxt_switches: \n6\nvoluntary_ctxt_switches: 3\n", std::nullopt},
        {"Name:\tvoluntary_ctxt_switches: 2\nvoluntary_ctxt_switches:\t3", 3u},
        {"", std::nullopt},
    };
    for (const auto& [text, count] : switches) {
        SCOPED_TRACE(text);
        EXPECT_EQ(LinuxProcessReader::voluntarySwitches(text), count);
    }
}

TEST(LinuxProcessReaderLive, ThisProcess)
{
    LinuxProcessReader reader;
    const auto pids = reader.listAllPIDs();
    EXPECT_NE(std::find(pids.begin(), pids.end(), ::getpid()), pids.end());
    const auto me = reader.read(::getpid());
    ASSERT_TRUE(me);
    EXPECT_EQ(me->sample.uid, ::geteuid());
    EXPECT_EQ(me->sample.ppid, ::getppid());
    EXPECT_TRUE(me->sample.path && me->sample.path->ends_with("zentrol_platform_tests")) << me->sample.path.value_or("");
    EXPECT_TRUE(me->sample.cpuTimeNs);
    EXPECT_GT(me->sample.residentBytes.value_or(0), 0u);
    EXPECT_GE(me->sample.threads.value_or(0), 1);
    EXPECT_TRUE(me->sample.io);
    EXPECT_EQ(me->sample.startTime, ProcessStartTime::shared().of(::getpid()));
    EXPECT_EQ(reader.userName(0), "root");
}

// Another user's process: its io file is refused, so it is restricted and
// has no counters at all, for the helper to fill in.
TEST(LinuxProcessReaderLive, AnotherUsersProcessIsRestricted)
{
    test::ChildProcess sleeper({"sleep", "30"});
    ASSERT_TRUE(sleeper.started());
    const pid_t target = test::anotherUsersProcess(sleeper.pid());
    const auto restricted = test::asOrdinaryUser([&] {
        const auto reading = LinuxProcessReader().read(target);
        if (!reading) return false;
        const ProcessSample& s = reading->sample;
        return s.accessDenied && !s.cpuTimeNs && !s.residentBytes && !s.footprintBytes && !s.threads && !s.io &&
               s.startTime && s.uid == 0;
    });
    if (!restricted) GTEST_SKIP() << "can't become an ordinary user here";
    EXPECT_TRUE(*restricted);
}

// A process of one's own that made itself non-dumpable, as Zentrol does
// first thing, has its io kept from its user; the rest of its row is still
// the user's to see.
TEST(LinuxProcessReaderLive, AnOwnProcessThatIsNotDumpableShowsItsCPUAndMemory)
{
    const auto shown = test::asOrdinaryUser([&] {
        const pid_t child = test::forkChild();
        if (child == 0) {
            ::prctl(PR_SET_DUMPABLE, 0);
            for (;;) ::pause();
        }
        const std::string statPath = "/proc/" + std::to_string(child) + "/stat";
        bool sealed = false;
        for (int i = 0; i < 800 && !sealed; ++i) {
            struct stat file {};
            sealed = ::stat(statPath.c_str(), &file) == 0 && file.st_uid == 0;
            if (!sealed) ::usleep(25'000);
        }
        LinuxProcessReader reader;
        bool shows = sealed;
        for (int pass = 0; pass < 2; ++pass) {
            const auto reading = reader.read(child);
            shows = shows && reading && !reading->sample.accessDenied && reading->sample.cpuTimeNs &&
                    reading->sample.residentBytes.value_or(0) > 0 && reading->sample.threads == 1 &&
                    !reading->sample.io && reading->sample.uid == ::geteuid();
        }
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        return shows;
    });
    if (!shown) GTEST_SKIP() << "can't become an ordinary user here";
    EXPECT_TRUE(*shown);
}

// A /proc whose files a test rewrites between passes, read with CPU clocks
// the test sets: a process whose clock stands still has not run.
struct ChangingProc {
    test::TempDir dir;
    std::map<int32_t, uint64_t> clocks;
    std::unique_ptr<LinuxProcessReader> reader;

    ChangingProc()
    {
        test::writeFile(dir.file("stat"), "cpu  1 0 0 1 0 0 0 0 0 0\nbtime 1700000000\n");
        swap(false);
        reader = std::make_unique<LinuxProcessReader>(dir.path(), [this](int32_t pid) -> std::optional<uint64_t> {
            const auto it = clocks.find(pid);
            if (it == clocks.end()) return std::nullopt;
            return it->second;
        });
    }

    void swap(bool inUse)
    {
        test::writeFile(dir.file("swaps"), std::string("Filename\tType\tSize\tUsed\tPriority\n") +
                                               (inUse ? "/swapfile\tfile\t1048572\t0\t-2\n" : ""));
    }

    struct Process {
        int32_t pid = 50;
        std::string name = "tool";
        int32_t ppid = 1;
        uint64_t ticks = 100;
        uint64_t startTicks = 5000;
        uint64_t startCode = 0x400000;
        uint64_t residentKB = 2000, anonymousKB = 1200, swapKB = 0;
        uint64_t readBytes = 4096;
        std::optional<std::string> exe = "/opt/tool/bin/tool";  // none: the link no longer resolves
        char state = 'S';
        uint32_t flags = 0;                    // the kernel's PF_* flags
        std::optional<std::string> schedstat;  // none: no such file
    };

    void write(const Process& p)
    {
        const std::string folder = dir.file(std::to_string(p.pid));
        std::vector<std::string> fields(52, "0");
        fields[0] = std::to_string(p.pid);
        fields[1] = "(" + p.name + ")";
        fields[2] = std::string(1, p.state);
        fields[3] = std::to_string(p.ppid);
        fields[8] = std::to_string(p.flags);
        fields[13] = std::to_string(p.ticks);
        fields[19] = "1";
        fields[21] = std::to_string(p.startTicks);
        fields[25] = std::to_string(p.startCode);
        fields[26] = std::to_string(p.startCode + 0x1000);
        std::string stat;
        for (const auto& f : fields) stat += (stat.empty() ? "" : " ") + f;
        test::writeFile(folder + "/stat", stat + "\n");
        test::writeFile(folder + "/status", "Name:\t" + p.name + "\nUid:\t1000\t1000\t1000\t1000\nVmRSS:\t" +
                                                std::to_string(p.residentKB) + " kB\nRssAnon:\t" +
                                                std::to_string(p.anonymousKB) + " kB\nVmSwap:\t" + std::to_string(p.swapKB) +
                                                " kB\nThreads:\t1\nvoluntary_ctxt_switches:\t7\n");
        const uint64_t page = static_cast<uint64_t>(::sysconf(_SC_PAGESIZE)) / 1024;
        test::writeFile(folder + "/statm", "9999 " + std::to_string(p.residentKB / page) + " " +
                                               std::to_string((p.residentKB - p.anonymousKB) / page) + " 1 0 5 0\n");
        test::writeFile(folder + "/comm", p.name + "\n");
        test::writeFile(folder + "/io", "read_bytes: " + std::to_string(p.readBytes) + "\nwrite_bytes: 0\n");
        // Written in place, as the kernel's files change under a descriptor kept open.
        if (p.schedstat) test::writeFile(folder + "/schedstat", *p.schedstat);
        std::filesystem::remove(folder + "/exe");
        if (p.exe) std::filesystem::create_symlink(*p.exe, folder + "/exe");
    }

    std::optional<ProcessSample> pass(int32_t pid)
    {
        reader->listAllPIDs();
        const auto reading = reader->read(pid);
        if (!reading) return std::nullopt;
        return reading->sample;
    }
};

TEST(LinuxProcessReaderPasses, AProcessThatDidNotRunKeepsItsCountersAndHasItsMemoryReadAgain)
{
    ChangingProc proc;
    ChangingProc::Process p;
    proc.write(p);
    proc.clocks[50] = 1000;
    const auto first = proc.pass(50);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->cpuTimeNs, processReaderTicksNs(100));
    EXPECT_EQ(first->residentBytes, 2000u * 1024);
    EXPECT_EQ(first->footprintBytes, 1200u * 1024);

    // Its clock stood still: what it would have had to run for is as it was;
    // memory the kernel reclaimed under it is read again.
    p.ticks = 900;
    p.readBytes = 1 << 20;
    p.residentKB = 1600;
    p.anonymousKB = 1000;
    proc.write(p);
    const auto idle = proc.pass(50);
    ASSERT_TRUE(idle);
    EXPECT_EQ(idle->cpuTimeNs, processReaderTicksNs(100));
    EXPECT_EQ(idle->io->diskBytesRead, 4096u);
    EXPECT_EQ(idle->residentBytes, 1600u * 1024);
    EXPECT_EQ(idle->footprintBytes, 1000u * 1024) << "statm's resident less its shared pages";

    proc.clocks[50] = 2000;
    const auto ran = proc.pass(50);
    ASSERT_TRUE(ran);
    EXPECT_EQ(ran->cpuTimeNs, processReaderTicksNs(900));
    EXPECT_EQ(ran->io->diskBytesRead, 1u << 20);
    EXPECT_EQ(ran->residentBytes, 1600u * 1024);
}

void workerRenamedShowsItsNewName(bool fewPasses, bool filesKept);

// A workqueue's worker shows the queue it last worked for in its name, and
// work short enough to be charged no CPU time changes it: a worker whose
// clock stood is shown under the name it has now, a user's process under
// the one it had.
TEST(LinuxProcessReaderPasses, AWorkqueueWorkerRenamedWhileItsClockStoodShowsItsNewName)
{
    for (const auto& [fewPasses, filesKept] : {std::pair{false, true}, {true, true}, {true, false}}) {
        SCOPED_TRACE(std::string(fewPasses ? "a reader for a few passes" : "a reader for many") +
                     (filesKept ? " (its name through its kept stat)" : ", its folder kept alone (through comm)"));
        workerRenamedShowsItsNewName(fewPasses, filesKept);
    }
}

void workerRenamedShowsItsNewName(bool fewPasses, bool filesKept)
{
    constexpr uint32_t kernelThread = 0x00200000, worker = 0x00000020;
    ChangingProc proc;
    if (fewPasses) proc.reader->readForAFewPasses();
    // Room for the two folders, none for a file.
    if (!filesKept) proc.reader->limitDescriptors(2);
    ChangingProc::Process kworker;
    kworker.pid = 60;
    kworker.name = "kworker/9:2-events";
    kworker.flags = kernelThread | worker;
    kworker.exe.reset();
    ChangingProc::Process tool;
    for (const auto* p : {&kworker, &tool}) proc.write(*p);
    proc.clocks = {{60, 1000}, {50, 1000}};
    proc.reader->listAllPIDs();
    ASSERT_TRUE(proc.reader->read(60) && proc.reader->read(50));

    kworker.name = "kworker/9:2-mm_percpu_wq";
    tool.name = "renamed";
    for (const auto* p : {&kworker, &tool}) proc.write(*p);
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE("pass " + std::to_string(pass));
        proc.reader->listAllPIDs();
        const auto renamed = proc.reader->read(60);
        ASSERT_TRUE(renamed);
        EXPECT_EQ(renamed->kernelName, "kworker/9:2-mm_percpu_wq");
        // Only its own threads, which would have run, rename a user's process.
        const auto kept = proc.reader->read(50);
        ASSERT_TRUE(kept);
        EXPECT_EQ(kept->kernelName, "tool");
    }
}

// A kernel thread is proven idle by its schedstat, read again in place: its
// CPU time (first field) and the times it was scheduled in (third) as they
// were. Either moved, it is read again in full; neither moved, its reading
// stands, whatever its clock says, until the full read that comes every
// `slowRefreshPasses` passes. A user's process is told by its clock alone,
// and a thread whose file counts no runs (the kernel keeps none) too.
TEST(LinuxProcessReaderPasses, AKernelThreadScheduledInSinceItsLastReadIsReadAgain)
{
    constexpr uint32_t kernelThread = 0x00200000, worker = 0x00000020;
    ChangingProc proc;
    ChangingProc::Process kthreadd;
    kthreadd.pid = 2;
    kthreadd.ppid = 0;
    kthreadd.name = "kthreadd";
    kthreadd.flags = kernelThread;
    kthreadd.exe.reset();
    kthreadd.schedstat = "7000 10 40\n";
    ChangingProc::Process kworker = kthreadd;
    kworker.pid = 60;
    kworker.ppid = 2;
    kworker.name = "kworker/9:2-events";
    kworker.flags = kernelThread | worker;
    kworker.schedstat = "500 20 3\n";
    ChangingProc::Process uncounted = kworker;
    uncounted.pid = 61;
    uncounted.name = "kworker/9:3-events";
    uncounted.schedstat = "0 0 0\n";
    ChangingProc::Process tool;
    tool.schedstat = "900 30 12\n";
    const std::vector<ChangingProc::Process*> all{&kthreadd, &tool, &kworker, &uncounted};
    struct Read {
        uint64_t ticks = 0;
        std::string name;
    };
    // A pass over every process, the clocks moved: whatever ran by them alone is read again.
    const auto pass = [&] {
        for (const auto* p : all) proc.write(*p);
        for (auto& [pid, clock] : proc.clocks) clock += 10;
        proc.reader->listAllPIDs();
        std::map<int32_t, Read> read;
        for (const auto* p : all) {
            const auto reading = proc.reader->read(p->pid);
            EXPECT_TRUE(reading) << p->pid;
            if (reading) read[p->pid] = {*reading->sample.cpuTimeNs, reading->kernelName};
        }
        return read;
    };
    const auto cpu = [](uint64_t ticks) { return processReaderTicksNs(ticks); };
    proc.clocks = {{2, 1000}, {50, 1000}, {60, 1000}, {61, 1000}};
    pass();

    struct Step {
        std::string name;
        std::optional<std::string> schedstat;  // the worker's, none: as it was
        uint64_t expectedTicks;
        std::string expectedName;
    };
    const std::vector<Step> steps{
        {"neither field moved", std::nullopt, 100, "kworker/9:2-events"},
        {"scheduled in again, charged no time", "500 20 4\n", 300, "kworker/9:2-mm_percpu_wq"},
        {"charged time, scheduled in as often", "650 20 4\n", 400, "kworker/9:2-mm_percpu_wq"},
        {"only the time spent waiting moved", "650 90 4\n", 400, "kworker/9:2-mm_percpu_wq"},
    };
    uint64_t ticks = 200;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        kworker.ticks = ticks;
        kworker.name = "kworker/9:2-mm_percpu_wq";
        if (step.schedstat) kworker.schedstat = step.schedstat;
        // The others' stat moves, their schedstat stands.
        for (auto* p : {&tool, &uncounted, &kthreadd}) p->ticks = ticks;
        const auto read = pass();
        EXPECT_EQ(read.at(60).ticks, cpu(step.expectedTicks));
        EXPECT_EQ(read.at(60).name, step.expectedName);
        EXPECT_EQ(read.at(50).ticks, cpu(ticks)) << "a user's process ran by its clock";
        EXPECT_EQ(read.at(61).ticks, cpu(ticks)) << "a file that counts no runs proves nothing";
        EXPECT_EQ(read.at(2).ticks, cpu(100)) << "kthreadd did not run";
        ticks += 100;
    }

    // The last full read of the worker was the third step's: it stands for
    // `slowRefreshPasses` passes, then is read again all the same.
    kworker.ticks = 5000;
    int keptPasses = 0;
    for (uint32_t i = 1; i <= LinuxProcessReader::slowRefreshPasses + 1; ++i) {
        const auto read = pass();
        if (read.at(60).ticks != cpu(5000)) {
            EXPECT_EQ(read.at(60).ticks, cpu(400));
            ++keptPasses;
            continue;
        }
        break;
    }
    EXPECT_EQ(keptPasses, static_cast<int>(LinuxProcessReader::slowRefreshPasses) - 2)
        << "one pass since that read was the last step's";
}

// A name may hold spaces and parentheses, the kernel's stat shows it as
// given, and a workqueue worker's is checked from its stat: a worker whose
// clock stood keeps its reading while its name is the one read, and shows
// its new one when it was renamed.
TEST(LinuxProcessReaderPasses, NamesWithSpacesAndParenthesesAreReadFromStat)
{
    constexpr uint32_t kernelThread = 0x00200000, worker = 0x00000020;
    const std::vector<std::pair<std::string, std::string>> names{
        {"kworker/9:2-events", "kworker/9:2-mm_percpu_wq"},
        {"kworker/u8:1-ev ents)", "kworker/u8:1-(x) y"},
        {"odd (name) ", ") ("},
    };
    for (const auto& [name, renamed] : names) {
        SCOPED_TRACE(name);
        ChangingProc proc;
        ChangingProc::Process kworker;
        kworker.pid = 60;
        kworker.name = name;
        kworker.flags = kernelThread | worker;
        kworker.exe.reset();
        ChangingProc::Process tool;
        tool.name = name;
        for (const auto* p : {&kworker, &tool}) proc.write(*p);
        proc.clocks = {{60, 1000}, {50, 1000}};
        proc.reader->listAllPIDs();
        const auto first = proc.reader->read(60);
        ASSERT_TRUE(first);
        EXPECT_EQ(first->kernelName, name);
        EXPECT_EQ(proc.reader->read(50)->kernelName, name);

        // Its clock stood and its name is the same: its reading stands.
        kworker.ticks = 300;
        proc.write(kworker);
        proc.reader->listAllPIDs();
        const auto kept = proc.reader->read(60);
        ASSERT_TRUE(kept);
        EXPECT_EQ(kept->sample.cpuTimeNs, processReaderTicksNs(100));
        EXPECT_EQ(kept->kernelName, name);

        kworker.name = renamed;
        tool.name = renamed;
        proc.clocks[50] = 2000;
        for (const auto* p : {&kworker, &tool}) proc.write(*p);
        proc.reader->listAllPIDs();
        const auto again = proc.reader->read(60);
        ASSERT_TRUE(again);
        EXPECT_EQ(again->kernelName, renamed);
        EXPECT_EQ(again->sample.cpuTimeNs, processReaderTicksNs(300));
        EXPECT_EQ(proc.reader->read(50)->kernelName, renamed);
    }
}

// On its way out a process gives up its memory before it is a zombie: its
// exe link stops resolving and its code addresses read 0 while the kernel
// still shows it running. It is still the program it was read as running,
// through every pass until it is reaped; one first seen on its way out is
// given no path it was never read with. A reader for a few passes (a
// command's) has read the path at its first pass, for a second pass that
// finds the process on its way out.
TEST(LinuxProcessReaderPasses, AProcessOnItsWayOutKeepsThePathItRanFrom)
{
    constexpr uint32_t exiting = 0x4;  // PF_EXITING
    for (const bool fewPasses : {false, true}) {
        SCOPED_TRACE(fewPasses ? "a reader for a few passes" : "a reader for many passes");
        ChangingProc proc;
        if (fewPasses) proc.reader->readForAFewPasses();
        ChangingProc::Process p;
        proc.write(p);
        proc.clocks[50] = 1000;
        if (!fewPasses) {
            ASSERT_TRUE(proc.pass(50));
        }
        EXPECT_EQ(proc.pass(50)->path, "/opt/tool/bin/tool");

        ChangingProc::Process late = p;
        late.pid = 51;
        late.startTicks = 6000;
        late.flags = exiting;
        late.exe.reset();
        late.startCode = 0;
        proc.write(late);
        proc.clocks[51] = 500;

        // It ran to its end: exiting, its memory gone, then a zombie.
        p.flags = exiting;
        p.exe.reset();
        p.startCode = 0;
        p.residentKB = p.anonymousKB = 0;
        for (const char state : {'R', 'D', 'Z'}) {
            SCOPED_TRACE(std::string("state ") + state);
            p.state = state;
            late.state = state;
            proc.write(p);
            proc.write(late);
            proc.clocks[50] += 10;
            const auto out = proc.pass(50);
            ASSERT_TRUE(out);
            EXPECT_EQ(out->path, "/opt/tool/bin/tool");
            const auto seenLate = proc.pass(51);
            ASSERT_TRUE(seenLate);
            EXPECT_EQ(seenLate->path, std::nullopt);
        }
    }
}

TEST(LinuxProcessReaderPasses, WithSwapInUseTheFootprintOfAnIdleProcessComesFromStatus)
{
    ChangingProc proc;
    proc.swap(true);
    ChangingProc::Process p;
    proc.write(p);
    proc.clocks[50] = 1000;
    ASSERT_TRUE(proc.pass(50));
    p.anonymousKB = 800;
    p.swapKB = 400;  // swapped out under it
    proc.write(p);
    const auto idle = proc.pass(50);
    ASSERT_TRUE(idle);
    EXPECT_EQ(idle->footprintBytes, (800u + 400u) * 1024);
}

// The path is read again when the process may run another program, or when
// the file it names was renamed, deleted or replaced, which an inotify watch
// on it tells; otherwise it is kept. The programs are files of the fixture
// tree, so they can be watched.
TEST(LinuxProcessReaderPasses, ThePathIsLookedUpAgainWhenTheProgramMayHaveChanged)
{
    ChangingProc proc;
    std::filesystem::create_directories(proc.dir.file("programs"));
    const auto program = [&](const std::string& name) {
        const std::string path = proc.dir.file("programs/" + name);
        if (!std::filesystem::exists(path)) test::writeFile(path, "");
        return path;
    };
    ChangingProc::Process p;
    p.exe = program("tool");
    proc.write(p);
    proc.clocks[50] = 1;
    EXPECT_EQ(proc.pass(50)->path, program("tool"));

    struct Step {
        const char* name;
        std::string processName;
        uint64_t startCode;
        std::string exe;
        bool renamed;  // the file it ran was renamed to `exe`
        bool runs;
        std::string expectedPath;
    };
    const std::vector<Step> steps{
        {"an exec into another program: a new name", "other", 0x400000, program("other"), false, true, program("other")},
        {"an exec into a program of the same name: its code moved", "other", 0x500000, program("other2"), false, true,
         program("other2")},
        // A link that changes while its file doesn't: a tree of files only.
        {"it ran, but nothing says it runs another program", "other", 0x500000, program("unrelated"), false, true,
         program("other2")},
        {"the file it runs renamed while it ran", "other", 0x500000, proc.dir.file("programs/moved"), true, true,
         proc.dir.file("programs/moved")},
        {"the file it runs renamed while it didn't run", "other", 0x500000, proc.dir.file("programs/moved again"), true,
         false, proc.dir.file("programs/moved again")},
    };
    std::string shown = program("tool");
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.renamed) std::filesystem::rename(shown, step.exe);
        p.name = step.processName;
        p.startCode = step.startCode;
        p.exe = step.exe;
        proc.write(p);
        if (step.runs) ++proc.clocks[50];
        const auto sample = proc.pass(50);
        ASSERT_TRUE(sample);
        EXPECT_EQ(sample->path, step.expectedPath);
        shown = step.expectedPath;
    }
    // The slow refresh reads it in full all the same, ran or not.
    p.exe = program("last");
    proc.write(p);
    std::optional<ProcessSample> sample;
    for (uint32_t i = 0; i < LinuxProcessReader::slowRefreshPasses; ++i) sample = proc.pass(50);
    EXPECT_EQ(sample->path, program("last"));
}

TEST(LinuxProcessReaderPasses, AnIdleProcessWhoseParentEndedHasItsNewParent)
{
    ChangingProc proc;
    ChangingProc::Process parent;
    parent.pid = 59;
    ChangingProc::Process child;
    child.pid = 60;
    child.ppid = 59;
    proc.write(parent);
    proc.write(child);
    proc.clocks = {{59, 1}, {60, 1}};
    EXPECT_EQ(proc.pass(60)->ppid, 59);
    EXPECT_EQ(proc.pass(60)->ppid, 59);
    std::filesystem::remove_all(proc.dir.file("59"));
    proc.clocks.erase(59);
    child.ppid = 1;
    proc.write(child);
    EXPECT_EQ(proc.pass(60)->ppid, 1) << "given to init without running";
}

TEST(LinuxProcessReaderPasses, AnotherProcessUnderTheSamePidIsReadAfresh)
{
    ChangingProc proc;
    ChangingProc::Process p;
    proc.write(p);
    proc.clocks[50] = 1000;
    const auto first = proc.pass(50);
    ASSERT_TRUE(first);
    ChangingProc::Process next;
    next.name = "next";
    next.startTicks = 9000;
    next.startCode = 0x400000;  // laid out like the one before it
    next.exe = "/usr/bin/next";
    proc.write(next);
    proc.clocks[50] = 10;
    const auto second = proc.pass(50);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->path, "/usr/bin/next");
    EXPECT_NE(second->startTime, first->startTime);
}

// Every fact of a reading as one line; the wake-ups left out where they are
// compared on their own.
std::string describe(const ProcessSample& s, bool withWakeups = true)
{
    const auto number = [](const auto& value) { return value ? std::to_string(*value) : std::string("none"); };
    std::string text = "ppid " + std::to_string(s.ppid) + ", uid " + std::to_string(s.uid) + ", path " +
                       s.path.value_or("none") + ", cpu " + number(s.cpuTimeNs) + ", resident " +
                       number(s.residentBytes) + ", footprint " + number(s.footprintBytes) + ", threads " +
                       number(s.threads) + ", start " +
                       (s.startTime ? std::to_string(s.startTime->timeIntervalSince1970()) : "none") + ", denied " +
                       std::to_string(s.accessDenied);
    if (s.io) {
        text += ", disk " + std::to_string(s.io->diskBytesRead) + "/" + std::to_string(s.io->diskBytesWritten);
        if (withWakeups) text += ", wake-ups " + std::to_string(s.io->idleWakeups);
    }
    return text;
}

// Polls for up to 20 s; never a timing assertion.
template <class F>
bool until(F ready, int tries = 800)
{
    for (int i = 0; i < tries; ++i) {
        if (ready()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
}

// Whether every thread of a process shows the state letter: the process's
// own state is its leader's alone, and a thread just started has not waited
// yet.
bool everyThreadIs(pid_t pid, char state)
{
    std::error_code error;
    int threads = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream in(entry.path() / "stat");
        std::string text;
        std::getline(in, text);
        const auto close = text.rfind(')');
        if (close == std::string::npos || close + 2 >= text.size() || text[close + 2] != state) return false;
        ++threads;
    }
    return !error && threads > 0;
}

// A forked child whose main thread and `others` other threads wait on
// pipes until the value goes (then it is killed and reaped); the other
// threads end by themselves when told. A child forked later holds the pipes
// too: the one whose threads are to end is made last.
class WaitingThreads {
public:
    explicit WaitingThreads(int others)
    {
        int threadsGate[2], mainGate[2];
        if (::pipe(threadsGate) != 0 || ::pipe(mainGate) != 0) return;
        const auto wait = [](int gate) {
            char c;
            while (::read(gate, &c, 1) > 0) {
            }
        };
        pid_ = test::forkChild();
        if (pid_ == 0) {
            ::close(threadsGate[1]);
            ::close(mainGate[1]);
            std::vector<std::thread> threads;
            for (int i = 0; i < others; ++i) threads.emplace_back(wait, threadsGate[0]);
            for (auto& t : threads) t.join();
            wait(mainGate[0]);
            ::_exit(0);
        }
        ::close(threadsGate[0]);
        ::close(mainGate[0]);
        threadsGate_ = threadsGate[1];
        mainGate_ = mainGate[1];
    }
    ~WaitingThreads()
    {
        endOtherThreads();
        if (mainGate_ >= 0) ::close(mainGate_);
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    WaitingThreads(const WaitingThreads&) = delete;
    WaitingThreads& operator=(const WaitingThreads&) = delete;
    pid_t pid() const { return pid_; }
    void endOtherThreads()
    {
        if (threadsGate_ >= 0) ::close(threadsGate_);
        threadsGate_ = -1;
    }
    int64_t threads() const
    {
        const auto stat = ProcStat::read(pid_);
        return stat ? stat->threads : 0;
    }

private:
    pid_t pid_ = -1;
    int threadsGate_ = -1;
    int mainGate_ = -1;
};

// Four threads that all wait.
class FourWaitingThreads : public WaitingThreads {
public:
    FourWaitingThreads() : WaitingThreads(3) {}
    // All four threads exist and wait.
    bool waiting() const
    {
        const auto reading = LinuxProcessReader("/proc", {}).read(pid());
        return reading && reading->sample.threads == 4 && everyThreadIs(pid(), 'S');
    }
};

// A child that has exited and is left unreaped until the value goes.
class Zombie {
public:
    Zombie()
    {
        pid_ = ::fork();
        if (pid_ == 0) ::_exit(0);
    }
    ~Zombie()
    {
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    }
    Zombie(const Zombie&) = delete;
    Zombie& operator=(const Zombie&) = delete;
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

// Stops a process that waits (SIGSTOP) and waits until every thread of it
// has stopped: from then on nothing of it moves.
bool stopWaiting(pid_t pid)
{
    if (!until([&] { return everyThreadIs(pid, 'S'); })) return false;
    return ::kill(pid, SIGSTOP) == 0 && until([&] { return everyThreadIs(pid, 'T'); });
}

// Readings of one pid by a full reader, the skipping one and the full one
// again, back to back: where the two full ones agree, nothing the skipping
// one could have read changed while it read.
struct Sandwich {
    std::optional<ProcessReading> first, skipped, full;
    static Sandwich read(LinuxProcessReader& skipping, LinuxProcessReader& everything, int32_t pid)
    {
        Sandwich s;
        s.first = everything.read(pid);
        s.skipped = skipping.read(pid);
        s.full = everything.read(pid);
        return s;
    }
    bool complete() const { return first && skipped && full; }
    bool steady() const { return complete() && describe(first->sample) == describe(full->sample); }
};

// The readings of a reader that skips what didn't change, beside those of
// one that reads every file each time, for processes the test holds still:
// a stopped sleep, a stopped process of four threads (their wake-ups are
// summed, each thread's kept while it doesn't run) and a zombie. Nothing of
// them moves, so the two agree exactly, wake-ups included, pass after pass.
TEST(LinuxProcessReaderLive, SkippingAgreesWithReadingEverythingForProcessesHeldStill)
{
    test::ChildProcess sleeper({"sleep", "30"});
    ASSERT_TRUE(sleeper.started());
    FourWaitingThreads threads;
    ASSERT_GT(threads.pid(), 0);
    Zombie zombie;
    ASSERT_GT(zombie.pid(), 0);
    ASSERT_TRUE(until([&] { return threads.waiting(); }));
    ASSERT_TRUE(stopWaiting(sleeper.pid()));
    ASSERT_TRUE(stopWaiting(threads.pid()));
    ASSERT_TRUE(until([&] { return test::processState(zombie.pid()) == 'Z'; }));

    const std::vector<std::pair<std::string, pid_t>> held{
        {"a stopped sleep", sleeper.pid()}, {"four stopped threads", threads.pid()}, {"a zombie", zombie.pid()}};
    LinuxProcessReader skipping;
    LinuxProcessReader everything("/proc", {});
    std::map<pid_t, int> compared;
    for (int pass = 0; pass < 12; ++pass) {
        everything.listAllPIDs();
        skipping.listAllPIDs();
        for (const auto& [what, pid] : held) {
            SCOPED_TRACE(what + ", pass " + std::to_string(pass));
            const auto clock = LinuxProcessReader::processCPUClock(pid);
            const Sandwich read = Sandwich::read(skipping, everything, pid);
            ASSERT_TRUE(read.complete());
            EXPECT_EQ(LinuxProcessReader::processCPUClock(pid), clock) << "held still";
            // The kernel may still reclaim a page of a stopped process.
            if (!read.steady()) continue;
            EXPECT_EQ(describe(read.skipped->sample), describe(read.full->sample));
            EXPECT_EQ(read.skipped->kernelName, read.full->kernelName);
            ++compared[pid];
        }
    }
    for (const auto& [what, pid] : held) EXPECT_GE(compared[pid], 4) << what;
    const auto four = everything.read(threads.pid());
    ASSERT_TRUE(four && four->sample.io);
    EXPECT_GE(four->sample.io->idleWakeups, 4u) << "each thread waited at least once";
}

// A reading that leaves out wake-ups (a report of health on a machine
// without a battery) tells every other fact as a full read does, for every
// process of this machine that held still while read: the user too, for an
// own process that made itself non-dumpable (its files turn root's) and, as
// root, for one whose effective user is not its real one.
TEST(LinuxProcessReaderLive, AReadingWithoutWakeUpsAgreesOnEveryOtherFact)
{
    struct Paused {
        pid_t pid = -1;
        explicit Paused(bool otherUser)
        {
            const pid_t parent = ::getpid();
            pid = test::forkChild();
            if (pid != 0) return;
            ::prctl(PR_SET_DUMPABLE, 0);
            if (otherUser && ::seteuid(65534) != 0) ::_exit(1);
            test::endWithParent(parent);  // asked again: a change of user forgets it
            for (;;) ::pause();
        }
        ~Paused()
        {
            // A fork that failed leaves -1, which kill would take for every process.
            if (pid <= 0) return;
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    };
    std::vector<std::unique_ptr<Paused>> own;
    own.push_back(std::make_unique<Paused>(false));
    if (::geteuid() == 0) own.push_back(std::make_unique<Paused>(true));
    for (const auto& child : own) ASSERT_TRUE(until([&] { return test::processState(child->pid) == 'S'; }));

    LinuxProcessReader leaving;
    leaving.readForAFewPasses();
    leaving.leaveOutWakeUps();
    LinuxProcessReader everything("/proc", {});
    int compared = 0;
    std::set<pid_t> ownCompared;
    for (int pass = 0; pass < 2; ++pass) {
        everything.listAllPIDs();
        for (const int32_t pid : leaving.listAllPIDs()) {
            // One that ran meanwhile, or ended (a reader that knew it alive
            // keeps its program), is not held still.
            const auto before = LinuxProcessReader::processCPUClock(pid);
            const Sandwich read = Sandwich::read(leaving, everything, pid);
            const auto after = LinuxProcessReader::processCPUClock(pid);
            if (!before || before != after || !read.steady() || read.full->sample.exited) continue;
            SCOPED_TRACE("pid " + std::to_string(pid) + " (" + read.full->kernelName + "), pass " + std::to_string(pass));
            EXPECT_EQ(describe(read.skipped->sample, false), describe(read.full->sample, false));
            ++compared;
            for (const auto& child : own)
                if (child->pid == pid) ownCompared.insert(pid);
        }
    }
    EXPECT_GT(compared, 10);
    EXPECT_EQ(ownCompared.size(), own.size());
}

void skippingAgreesOnThisMachine(bool fewPasses);

// The same over every process of this machine whose CPU clock stood still
// from before a pause of several scheduler ticks until after both were
// read. These run on their own: the kernel may count a wake-up of one whose
// run it charged no time (a kernel thread that woke for a moment), which a
// skipping reader shows at its next full read. So the wake-ups a skipping
// read keeps lie between the fewest any full read of the process showed and
// those it has now; every other fact agrees exactly. The wake-ups are a sum
// over threads, and a thread that ends takes its count with it: they are
// bounded only for processes whose thread count every full read agreed on.
TEST(LinuxProcessReaderLive, SkippingAgreesWithReadingEverythingOnThisMachine)
{
    for (const bool fewPasses : {false, true}) {
        SCOPED_TRACE(fewPasses ? "a reader for a few passes" : "a reader for many");
        skippingAgreesOnThisMachine(fewPasses);
    }
}

void skippingAgreesOnThisMachine(bool fewPasses)
{
    // An ordinary user reads no counters of other users' processes: a few
    // idle ones of the test's own are there whoever runs it.
    std::vector<std::unique_ptr<test::ChildProcess>> idle;
    for (int i = 0; i < 5; ++i) idle.push_back(std::make_unique<test::ChildProcess>(std::vector<std::string>{"sleep", "60"}));
    LinuxProcessReader skipping;
    if (fewPasses) skipping.readForAFewPasses();
    LinuxProcessReader everything("/proc", {});
    // What the full reads showed of each process (pid and start).
    struct Seen {
        uint64_t fewestWakeups = UINT64_MAX;
        std::optional<std::optional<int64_t>> threads;
        bool threadsChanged = false;
        void add(const ProcessSample& s)
        {
            if (s.io) fewestWakeups = std::min(fewestWakeups, s.io->idleWakeups);
            if (threads && *threads != s.threads) threadsChanged = true;
            threads = s.threads;
        }
    };
    std::map<std::pair<int32_t, double>, Seen> seen;
    int compared = 0, bounded = 0;
    for (int pass = 0; pass < 4; ++pass) {
        everything.listAllPIDs();
        const auto pids = skipping.listAllPIDs();
        std::map<int32_t, std::optional<uint64_t>> before;
        for (const int32_t pid : pids) before[pid] = LinuxProcessReader::processCPUClock(pid);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::map<int32_t, Sandwich> readings;
        for (const int32_t pid : pids) readings[pid] = Sandwich::read(skipping, everything, pid);
        for (const auto& [pid, read] : readings) {
            if (!read.first) continue;  // it ended
            const auto& first = read.first->sample;
            Seen& process = seen[{pid, first.startTime ? first.startTime->timeIntervalSince1970() : -1.0}];
            process.add(first);
            if (read.full) process.add(read.full->sample);
            if (!read.complete()) continue;  // it ended
            const auto after = LinuxProcessReader::processCPUClock(pid);
            if (!before[pid] || before[pid] != after) continue;  // it ran
            if (!read.steady()) continue;                        // it changed while read
            SCOPED_TRACE("pid " + std::to_string(pid) + " (" + read.full->kernelName + "), pass " + std::to_string(pass));
            EXPECT_EQ(describe(read.skipped->sample, false), describe(read.full->sample, false));
            EXPECT_EQ(read.skipped->kernelName, read.full->kernelName);
            EXPECT_EQ(read.skipped->sample.io.has_value(), read.full->sample.io.has_value());
            if (read.skipped->sample.io && read.full->sample.io && !process.threadsChanged) {
                EXPECT_GE(read.skipped->sample.io->idleWakeups, process.fewestWakeups);
                EXPECT_LE(read.skipped->sample.io->idleWakeups, read.full->sample.io->idleWakeups);
                ++bounded;
            }
            ++compared;
        }
    }
    EXPECT_GT(compared, 4);
    EXPECT_GT(bounded, 4);
}

void kernelThreadsReadAsAFullReadDoes(LinuxProcessReader::KernelThreadProof proof);

// Every kernel thread of this machine, read by a reader that takes one whose
// schedstat stands as not having run, beside full reads just before and
// after it. Where the two full reads agree, nothing changed while it was
// read, and it agrees with them whether the thread ran since its last pass
// (then it is read again) or not (its reading stands): every fact exactly,
// and the wake-ups between the fewest a full read showed and those it has
// now, as a switch-out the kernel charged no time shows at the next full
// read. Both kinds are seen. A reader for a pass or two tells the same by
// the threads' clocks and names.
TEST(LinuxProcessReaderLive, KernelThreadsThatRanOrNotReadAsAFullReadDoes)
{
    for (const auto proof : {LinuxProcessReader::KernelThreadProof::schedstat, LinuxProcessReader::KernelThreadProof::clock}) {
        SCOPED_TRACE(proof == LinuxProcessReader::KernelThreadProof::schedstat ? "by schedstat" : "by the clock");
        kernelThreadsReadAsAFullReadDoes(proof);
    }
}

void kernelThreadsReadAsAFullReadDoes(LinuxProcessReader::KernelThreadProof proof)
{
    const auto schedstat = [](int32_t pid) {
        std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
        std::string text;
        std::getline(in, text);
        return LinuxProcessReader::parseSchedstat(text);
    };
    LinuxProcessReader skipping;
    skipping.proveKernelThreadsIdleBy(proof);
    LinuxProcessReader everything("/proc", {});
    std::map<int32_t, LinuxProcessReader::Runs> lastRuns;
    std::map<int32_t, uint64_t> fewestWakeups;
    int ran = 0, stood = 0;
    for (int pass = 0; pass < 8; ++pass) {
        everything.listAllPIDs();
        const auto pids = skipping.listAllPIDs();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        for (const int32_t pid : pids) {
            const auto stat = ProcStat::read(pid);
            if (!stat || !stat->isKernelThread()) {
                skipping.read(pid);
                continue;
            }
            const auto runs = schedstat(pid);
            const Sandwich read = Sandwich::read(skipping, everything, pid);
            if (!read.complete() || !runs) continue;  // it ended
            for (const auto* full : {&read.first, &read.full})
                if ((*full)->sample.io)
                    fewestWakeups.try_emplace(pid, UINT64_MAX).first->second =
                        std::min(fewestWakeups[pid], (*full)->sample.io->idleWakeups);
            const auto last = std::exchange(lastRuns[pid], *runs);
            if (pass == 0 || !read.steady() || schedstat(pid) != runs) continue;
            SCOPED_TRACE("pid " + std::to_string(pid) + " (" + read.full->kernelName + "), pass " + std::to_string(pass));
            EXPECT_EQ(describe(read.skipped->sample, false), describe(read.full->sample, false));
            EXPECT_EQ(read.skipped->kernelName, read.full->kernelName);
            ASSERT_EQ(read.skipped->sample.io.has_value(), read.full->sample.io.has_value());
            if (read.skipped->sample.io) {
                EXPECT_GE(read.skipped->sample.io->idleWakeups, fewestWakeups[pid]);
                EXPECT_LE(read.skipped->sample.io->idleWakeups, read.full->sample.io->idleWakeups);
            }
            ++(last == *runs ? stood : ran);
        }
    }
    EXPECT_GT(stood, 0) << "no kernel thread stood still between two passes";
    EXPECT_GT(ran, 0) << "no kernel thread ran between two passes";
}

// A name that holds spaces and parentheses, set by the process itself, is
// read as the kernel holds it, pass after pass.
TEST(LinuxProcessReaderLive, ANameWithSpacesAndParenthesesReadsAsTheKernelHoldsIt)
{
    const std::string name = "a) b (c";
    const pid_t child = test::forkChild();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::prctl(PR_SET_NAME, name.c_str());
        while (true) ::pause();
    }
    const auto comm = [&] {
        std::ifstream in("/proc/" + std::to_string(child) + "/comm");
        std::string text;
        std::getline(in, text);
        return text;
    };
    const bool named = until([&] { return comm() == name; });
    LinuxProcessReader skipping;
    std::vector<std::string> read;
    for (int pass = 0; pass < 3 && named; ++pass) {
        skipping.listAllPIDs();
        const auto reading = skipping.read(child);
        read.push_back(reading ? reading->kernelName : "none");
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ASSERT_TRUE(named);
    EXPECT_EQ(read, std::vector<std::string>(3, name));
}

// Each listing shows a process made since the one before, still there as a
// zombie, and no longer once it is reaped, even when nothing else changed.
TEST(LinuxProcessReaderLive, AListingShowsWhatWasMadeOrReapedSinceTheLastOne)
{
    LinuxProcessReader reader;
    const auto listed = [&](pid_t pid) {
        const auto pids = reader.listAllPIDs();
        return std::find(pids.begin(), pids.end(), pid) != pids.end();
    };
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        reader.listAllPIDs();
        auto zombie = std::make_unique<Zombie>();
        const pid_t pid = zombie->pid();
        ASSERT_GT(pid, 0);
        EXPECT_TRUE(listed(pid)) << "made";
        ASSERT_TRUE(until([&] { return test::processState(pid) == 'Z'; }));
        EXPECT_TRUE(listed(pid)) << "a zombie";
        EXPECT_TRUE(listed(pid)) << "a zombie, listed twice";
        zombie.reset();
        EXPECT_FALSE(listed(pid)) << "reaped";
        EXPECT_FALSE(listed(pid)) << "reaped, listed twice";
    }
}

// A process may be given the pid it asks for (a restored checkpoint is), and
// that leaves the kernel's last pid handed out as it was: made as another is
// reaped, so that as many tasks are there as before, it is listed all the
// same.
TEST(LinuxProcessReaderLive, AProcessGivenThePidItAskedForAsAnotherIsReapedIsListed)
{
    if (::geteuid() != 0) GTEST_SKIP() << "choosing a pid takes root";
    const test::TestLock choosing("chosen-pids");
    LinuxProcessReader reader;
    const auto listed = [&](pid_t pid) {
        const auto pids = reader.listAllPIDs();
        return std::find(pids.begin(), pids.end(), pid) != pids.end();
    };
    // Pids no process holds, well away from where the kernel hands them out.
    pid_t candidate = test::pidNoProcessHolds() / 2;
    const auto freePID = [&] {
        while (::kill(++candidate, 0) == 0 || errno != ESRCH) {}
        return candidate;
    };
    int tried = 0;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        auto ending = std::make_unique<test::ChildProcess>(std::vector<std::string>{"sleep", "60"});
        ASSERT_TRUE(ending->started());
        const pid_t wanted = freePID();
        EXPECT_TRUE(listed(ending->pid()));
        ending.reset();
        test::ProcessUnderPid chosen(wanted);
        if (chosen.pid() != wanted) continue;  // another process of the machine took it first
        ++tried;
        EXPECT_TRUE(listed(wanted));
    }
    if (!tried) GTEST_SKIP() << "other processes of the machine took every pid chosen";
}

// Whether a swap area is on: /proc/swaps lists more than its header.
bool swapInUse()
{
    std::ifstream in("/proc/swaps");
    std::string line;
    int lines = 0;
    while (std::getline(in, line)) lines += !line.empty();
    return lines > 1;
}

// A forked child whose second thread runs a little each time it is poked
// while its main thread waits, or has ended (its leader is then a zombie).
class AnotherThreadRuns {
public:
    explicit AnotherThreadRuns(bool mainThreadEnds)
    {
        int gate[2], poke[2], done[2];
        if (::pipe(gate) != 0 || ::pipe(poke) != 0 || ::pipe(done) != 0) return;
        pid_ = test::forkChild();
        if (pid_ == 0) {
            std::thread([=] {
                pid_t tid = static_cast<pid_t>(::syscall(SYS_gettid));
                [[maybe_unused]] auto w = ::write(done[1], &tid, sizeof tid);
                char c;
                while (::read(poke[0], &c, 1) > 0) {
                    volatile uint64_t sum = 0;
                    for (uint64_t i = 0; i < 200000; ++i) sum = sum + i;
                    w = ::write(done[1], &tid, sizeof tid);
                }
                ::_exit(0);
            }).detach();
            // The main thread alone ends, without unwinding anything.
            if (mainThreadEnds) ::syscall(SYS_exit, 0);
            char c;
            while (::read(gate[0], &c, 1) > 0) {
            }
            ::_exit(0);
        }
        ::close(gate[0]);
        ::close(poke[0]);
        ::close(done[1]);
        gate_ = gate[1], poke_ = poke[1], done_ = done[0];
        if (::read(done_, &tid_, sizeof tid_) != sizeof tid_) tid_ = -1;
    }
    ~AnotherThreadRuns()
    {
        for (const int fd : {gate_, poke_, done_})
            if (fd >= 0) ::close(fd);
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    AnotherThreadRuns(const AnotherThreadRuns&) = delete;
    AnotherThreadRuns& operator=(const AnotherThreadRuns&) = delete;
    pid_t pid() const { return pid_; }
    bool started() const { return pid_ > 0 && tid_ > 0; }
    // The second thread runs once, then waits again.
    bool poke()
    {
        pid_t tid = 0;
        return ::write(poke_, "x", 1) == 1 && ::read(done_, &tid, sizeof tid) == sizeof tid &&
               until([&] { return threadState(tid_) == 'S'; });
    }
    char threadState(pid_t tid) const
    {
        std::ifstream in("/proc/" + std::to_string(pid_) + "/task/" + std::to_string(tid) + "/stat");
        std::string text;
        std::getline(in, text);
        const auto close = text.rfind(')');
        return close == std::string::npos || close + 2 >= text.size() ? '?' : text[close + 2];
    }
    char mainThreadState() const { return threadState(pid_); }

private:
    pid_t pid_ = -1, tid_ = -1;
    int gate_ = -1, poke_ = -1, done_ = -1;
};

// A process's memory changes in many ways while it sleeps, and in others
// when it runs: each shows at the next pass of a reader that knew it idle,
// as a reader new to it shows it. Its CPU clock tells which ways ran it.
TEST(LinuxProcessReaderLive, MemoryChangedWithOrWithoutTheProcessRunningShowsAtTheNextPass)
{
    using Change = bool (test::MemoryTarget::*)();
    using T = test::MemoryTarget;
    struct Case {
        const char* name;
        Change prepare;
        Change change;
        int resident;   // which way each moves, by the map's size, or not at all
        int footprint;
        bool runs;
        bool needsRoot = false;  // process_madvise into another process takes CAP_SYS_NICE
    };
    // A write into a page of a file mapped privately leaves the resident
    // count as it was (a copy takes the file page's place): the footprint
    // alone tells it.
    const Case cases[] = {
        {"written into by another process", nullptr, &T::writeIntoIt, +1, +1, false},
        {"its file's pages copied as another process writes into them", nullptr, &T::writeIntoItsPrivateFile, 0, +1,
         false},
        {"its file's pages paged out from outside", nullptr, &T::pageOutItsFile, -1, 0, false, true},
        {"the file it maps truncated under it", nullptr, &T::truncateItsFile, -1, 0, false},
        {"its copied pages dropped as their file is truncated", &T::writeIntoItsPrivateFile,
         &T::truncateItsPrivateFile, -1, -1, false},
        {"pages it mapped in itself", nullptr, &T::touchPages, +1, +1, true},
        {"pages it handed back itself", &T::touchPages, &T::releasePages, -1, -1, true},
    };
    constexpr uint64_t slack = 4u << 20;
    const auto near = [](uint64_t a, uint64_t b) { return (a > b ? a - b : b - a) <= slack; };
    std::vector<std::string> leftOut;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && ::geteuid() != 0) {
            leftOut.push_back(c.name);
            continue;
        }
        test::MemoryTarget target;
        ASSERT_TRUE(target.started() && target.waiting());
        if (c.prepare) {
            ASSERT_TRUE((target.*c.prepare)());
        }
        LinuxProcessReader skipping;
        std::optional<ProcessReading> before;
        for (int pass = 0; pass < 3; ++pass) {
            skipping.listAllPIDs();
            before = skipping.read(target.pid());
            ASSERT_TRUE(before && before->sample.residentBytes && before->sample.footprintBytes);
        }
        // Reclaim on a busy machine may take clean file pages at any moment:
        // a figure the change leaves alone follows the kernel's own count.
        const uint64_t kernelResident = target.residentBytes(), kernelFootprint = target.footprintBytes();
        const auto clock = LinuxProcessReader::processCPUClock(target.pid());
        ASSERT_TRUE((target.*c.change)());
        EXPECT_EQ(LinuxProcessReader::processCPUClock(target.pid()) != clock, c.runs);

        skipping.listAllPIDs();
        const auto after = skipping.read(target.pid());
        const auto full = LinuxProcessReader("/proc", {}).read(target.pid());
        ASSERT_TRUE(after && full && after->sample.residentBytes && after->sample.footprintBytes);
        const auto movedBetween = [](uint64_t from, uint64_t to) {
            return static_cast<int64_t>(to) - static_cast<int64_t>(from);
        };
        const auto expectMoved = [&](const char* what, uint64_t from, uint64_t to, int direction, int64_t kernelMoved) {
            const int64_t moved = movedBetween(from, to);
            if (direction == 0) {
                EXPECT_LE(std::abs(moved - kernelMoved), static_cast<int64_t>(slack))
                    << what << " moved by " << moved << " as the kernel's count moved by " << kernelMoved;
            } else {
                EXPECT_GE(moved * direction, static_cast<int64_t>(target.bytes() / 2)) << what << " moved by " << moved;
            }
        };
        expectMoved("resident", *before->sample.residentBytes, *after->sample.residentBytes, c.resident,
                    movedBetween(kernelResident, target.residentBytes()));
        expectMoved("footprint", *before->sample.footprintBytes, *after->sample.footprintBytes, c.footprint,
                    movedBetween(kernelFootprint, target.footprintBytes()));
        EXPECT_TRUE(near(*after->sample.residentBytes, *full->sample.residentBytes));
        EXPECT_TRUE(near(*after->sample.footprintBytes, full->sample.footprintBytes.value_or(0)));
        EXPECT_TRUE(near(*after->sample.residentBytes, target.residentBytes()));
    }
    // The other cases have run and count; the test says what it left out.
    if (!leftOut.empty())
        GTEST_SKIP() << "\"" << leftOut.front() << "\" needs root: paging out another process's memory takes CAP_SYS_NICE";
}

// An executable's path changes in ways that need nothing of its process to
// run: each shows at the next pass of a reader that knew the process idle.
TEST(LinuxProcessReaderLive, AnExecutableRenamedOrDeletedUnderASleepingProcessShowsAtTheNextPass)
{
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        std::function<std::string(const std::string& folder)> change;  // the path it names then
        bool gone;
    };
    const Case cases[] = {
        {"the file renamed", [](const std::string& f) { fs::rename(f + "/bin/sleeper", f + "/bin/renamed"); return f + "/bin/renamed"; }, false},
        {"a folder above it renamed", [](const std::string& f) { fs::rename(f + "/bin", f + "/moved"); return f + "/moved/sleeper"; }, false},
        {"the file deleted", [](const std::string& f) { fs::remove(f + "/bin/sleeper"); return f + "/bin/sleeper"; }, true},
        {"another file put in its place",
         [](const std::string& f) {
             fs::copy_file(f + "/bin/sleeper", f + "/bin/new");
             fs::rename(f + "/bin/new", f + "/bin/sleeper");
             return f + "/bin/sleeper";
         },
         true},
    };
    const std::string sleep = fs::exists("/usr/bin/sleep") ? "/usr/bin/sleep" : "/bin/sleep";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        fs::create_directories(dir.file("bin"));
        const std::string program = dir.file("bin/sleeper");
        fs::copy_file(sleep, program);
        test::ChildProcess sleeper({program, "60"});
        ASSERT_TRUE(sleeper.started());
        const auto link = [&] {
            std::error_code error;
            return fs::read_symlink("/proc/" + std::to_string(sleeper.pid()) + "/exe", error).string();
        };
        ASSERT_TRUE(until([&] { return link() == program && test::processState(sleeper.pid()) == 'S'; }));
        LinuxProcessReader skipping;
        for (int pass = 0; pass < 3; ++pass) {
            skipping.listAllPIDs();
            const auto reading = skipping.read(sleeper.pid());
            ASSERT_TRUE(reading);
            EXPECT_EQ(reading->sample.path, program);
            EXPECT_FALSE(reading->executableGone);
        }
        const auto clock = LinuxProcessReader::processCPUClock(sleeper.pid());
        const std::string expected = c.change(dir.path());
        EXPECT_EQ(LinuxProcessReader::processCPUClock(sleeper.pid()), clock) << "it did not run";
        skipping.listAllPIDs();
        const auto reading = skipping.read(sleeper.pid());
        ASSERT_TRUE(reading);
        EXPECT_EQ(reading->sample.path, expected);
        EXPECT_EQ(reading->executableGone, c.gone);
    }
}

// A process that ran on another thread alone while its main thread waited
// is read without its status (its user, memory and main thread's wake-ups
// come from what was known) and reads as a reader new to it reads it, pass
// after pass. One whose main thread has ended is read in full, and so is
// every process by a reader for a few passes, which reads each thread's
// status afresh.
TEST(LinuxProcessReaderLive, AProcessThatRanOnAnotherThreadAloneReadsAsAFullReadDoes)
{
    for (const auto& [mainThreadEnds, fewPasses] : {std::pair{false, false}, {true, false}, {false, true}}) {
        SCOPED_TRACE(std::string(mainThreadEnds ? "the main thread ended" : "the main thread waits") +
                     (fewPasses ? ", a reader for a few passes" : ""));
        AnotherThreadRuns child(mainThreadEnds);
        ASSERT_TRUE(child.started());
        ASSERT_TRUE(until([&] { return child.mainThreadState() == (mainThreadEnds ? 'Z' : 'S'); }));
        LinuxProcessReader skipping;
        if (fewPasses) skipping.readForAFewPasses();
        skipping.listAllPIDs();
        ASSERT_TRUE(skipping.read(child.pid()));
        int compared = 0;
        for (int pass = 0; pass < 10; ++pass) {
            SCOPED_TRACE("pass " + std::to_string(pass));
            const auto clock = LinuxProcessReader::processCPUClock(child.pid());
            // A thread shows as waiting a moment before the scheduler has
            // counted the time it ran; and a run the host took the machine's
            // CPU from is charged nothing, so it is run again.
            bool ran = false;
            for (int run = 0; run < 20 && !ran; ++run) {
                ASSERT_TRUE(child.poke());
                ran = until([&] { return LinuxProcessReader::processCPUClock(child.pid()) != clock; }, 40);
            }
            ASSERT_TRUE(ran) << "it ran";
            skipping.listAllPIDs();
            LinuxProcessReader everything("/proc", {});
            const Sandwich read = Sandwich::read(skipping, everything, child.pid());
            ASSERT_TRUE(read.complete());
            if (!read.steady()) continue;
            EXPECT_EQ(describe(read.skipped->sample), describe(read.full->sample));
            EXPECT_EQ(read.skipped->kernelName, read.full->kernelName);
            ++compared;
        }
        EXPECT_GE(compared, 5);
        // With swap in use only status tells the footprint.
        if (mainThreadEnds || fewPasses || swapInUse()) EXPECT_EQ(skipping.statusReadsSpared(), 0u);
        else EXPECT_GE(skipping.statusReadsSpared(), 5u);
    }
}

// A process of four threads that all wait: its wake-ups, read again with
// the threads' counts kept, are those of a full read.
TEST(LinuxProcessReaderLive, IdleThreadsKeepTheirCounts)
{
    FourWaitingThreads child;
    ASSERT_GT(child.pid(), 0);
    ASSERT_TRUE(until([&] { return child.waiting(); }));
    LinuxProcessReader reader;
    reader.listAllPIDs();
    ASSERT_TRUE(reader.read(child.pid())) << "each thread's count read once";
    std::optional<ProcessReading> kept, full;
    for (int i = 0; i < 3; ++i) {
        const auto before = LinuxProcessReader::processCPUClock(child.pid());
        reader.listAllPIDs();
        kept = reader.read(child.pid());
        full = LinuxProcessReader("/proc", {}).read(child.pid());
        if (before == LinuxProcessReader::processCPUClock(child.pid())) break;
    }
    ASSERT_TRUE(kept && full && kept->sample.io && full->sample.io);
    EXPECT_EQ(kept->sample.io->idleWakeups, full->sample.io->idleWakeups);
    EXPECT_GE(full->sample.io->idleWakeups, 4u) << "each thread waited at least once";
}

// Files kept open between passes belong to the process they were opened
// for: once it is gone, nothing is read from them.
TEST(LinuxProcessReaderLive, AProcessThatEndedIsNotReadFromItsKeptFiles)
{
    LinuxProcessReader reader;
    pid_t pid = 0;
    {
        test::ChildProcess sleeper({"sleep", "30"});
        ASSERT_TRUE(sleeper.started());
        pid = sleeper.pid();
        ASSERT_TRUE(test::waitFor(sleeper, [&] { return reader.read(pid) && reader.read(pid)->kernelName == "sleep"; }));
        reader.listAllPIDs();
        ASSERT_TRUE(reader.read(pid));
    }
    EXPECT_EQ(reader.read(pid), std::nullopt);
}

// A zombie has no memory to read again: while it looks idle, only its kept
// folder tells that it is still there, and no longer once it is reaped.
TEST(LinuxProcessReaderLive, AnIdleZombieIsGoneOnceReaped)
{
    LinuxProcessReader reader("/proc", [](int32_t) { return std::optional<uint64_t>(42); });
    auto zombie = std::make_unique<Zombie>();
    const pid_t pid = zombie->pid();
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(until([&] { return test::processState(pid) == 'Z'; }));
    for (int pass = 0; pass < 3; ++pass) {
        reader.listAllPIDs();
        ASSERT_TRUE(reader.read(pid)) << "pass " << pass;
    }
    zombie.reset();
    EXPECT_EQ(reader.read(pid), std::nullopt);
}

// A process killed and not yet reaped has lost its exe link: read before
// it died, it keeps the path it ran from, and reads as one that has exited.
TEST(LinuxProcessReaderLive, AKilledProcessLeftUnreapedKeepsThePathItRanFrom)
{
    LinuxProcessReader reader;
    test::ChildProcess child({"sleep", "600"});
    ASSERT_TRUE(child.started());
    std::optional<ProcessReading> running;
    ASSERT_TRUE(until([&] {
        reader.listAllPIDs();
        running = reader.read(child.pid());
        return running && running->sample.path && running->sample.path->ends_with("/sleep");
    }));
    EXPECT_FALSE(running->sample.exited);
    ASSERT_EQ(::kill(child.pid(), SIGKILL), 0);
    ASSERT_TRUE(until([&] { return test::processState(child.pid()) == 'Z'; }));
    reader.listAllPIDs();
    const auto zombie = reader.read(child.pid());
    ASSERT_TRUE(zombie);
    EXPECT_TRUE(zombie->sample.exited);
    EXPECT_EQ(zombie->sample.path, running->sample.path);
    EXPECT_EQ(zombie->kernelName, running->kernelName);
    const auto first = LinuxProcessReader("/proc", {}).read(child.pid());
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->sample.exited) << "first read as a zombie";
}

size_t openDescriptors()
{
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

// What a reader keeps open for a process goes when the process does: its
// folder, its files, its task folder and the files of each other thread. A
// reader for a few passes keeps no thread's files, and reads the process as
// a full read does at its next pass.
TEST(LinuxProcessReaderLive, AnEndedProcessGivesBackEveryDescriptorKeptForIt)
{
    for (const bool fewPasses : {false, true}) {
        SCOPED_TRACE(fewPasses ? "a reader for a few passes" : "a reader for many");
        LinuxProcessReader reader;
        if (fewPasses) reader.readForAFewPasses();
        reader.listAllPIDs();
        const size_t before = openDescriptors();
        {
            FourWaitingThreads child;  // holds one end of each of its two pipes
            ASSERT_GT(child.pid(), 0);
            ASSERT_TRUE(until([&] { return child.waiting(); }));
            reader.listAllPIDs();
            const auto reading = reader.read(child.pid());
            ASSERT_TRUE(reading && reading->sample.io);
            if (fewPasses)
                EXPECT_EQ(reader.descriptorsKept(), 5u) << "the folder, stat, status, io and the task folder";
            else
                EXPECT_EQ(reader.descriptorsKept(), (swapInUse() ? 4u : 5u) + 1u + 3u * 2u)
                    << "the folder, stat, status, io and (without swap) schedstat; the task folder; schedstat and "
                       "status of three threads";
            EXPECT_EQ(openDescriptors(), before + 2 + reader.descriptorsKept());
            reader.listAllPIDs();
            const auto again = reader.read(child.pid());
            const auto full = LinuxProcessReader("/proc", {}).read(child.pid());
            ASSERT_TRUE(again && full);
            EXPECT_EQ(describe(again->sample), describe(full->sample));
        }
        reader.listAllPIDs();
        EXPECT_EQ(reader.descriptorsKept(), 0u);
        EXPECT_EQ(openDescriptors(), before);
    }
}

// A reader held to a few descriptors keeps no more over every process of
// the machine, and still reads each in full.
TEST(LinuxProcessReaderLive, TheDescriptorsKeptStayWithinTheLimit)
{
    FourWaitingThreads child;
    ASSERT_GT(child.pid(), 0);
    ASSERT_TRUE(until([&] { return child.waiting(); }));
    LinuxProcessReader reader;
    reader.limitDescriptors(10);
    const size_t before = openDescriptors();
    for (int pass = 0; pass < 3; ++pass) {
        SCOPED_TRACE("pass " + std::to_string(pass));
        size_t read = 0;
        for (const int32_t pid : reader.listAllPIDs()) read += reader.read(pid).has_value();
        EXPECT_GT(read, 10u);
        EXPECT_LE(reader.descriptorsKept(), 10u);
        EXPECT_LE(openDescriptors(), before + 10);
    }
    const auto limited = reader.read(child.pid());
    const auto full = LinuxProcessReader("/proc", {}).read(child.pid());
    ASSERT_TRUE(limited && full && limited->sample.io && full->sample.io);
    EXPECT_EQ(limited->sample.threads, 4);
    EXPECT_EQ(limited->sample.io->idleWakeups, full->sample.io->idleWakeups);
}

// The soft limit on open files goes up to the hard one, but no further than
// the readers can use; one already as high stays.
TEST(LinuxProcessReader, TheOpenFileLimitIsRaisedToTheHardOne)
{
    rlimit current{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &current), 0);
    if (current.rlim_max == RLIM_INFINITY || current.rlim_max < 4096) GTEST_SKIP() << "no usable hard limit here";
    const rlim_t hard = current.rlim_max;
    struct Case {
        rlim_t soft, hard, expected;
    };
    for (const Case c : {Case{256, 4096, 4096}, Case{1024, hard, std::min<rlim_t>(hard, 65536)}, Case{hard, hard, hard}}) {
        SCOPED_TRACE(std::to_string(c.soft) + " of " + std::to_string(c.hard));
        // In a child, so that this program's limit stays as it is.
        const pid_t child = ::fork();
        if (child == 0) {
            const rlimit start{c.soft, c.hard};
            if (::setrlimit(RLIMIT_NOFILE, &start) != 0) ::_exit(2);
            LinuxProcessReader::raiseDescriptorLimit();
            rlimit after{};
            ::getrlimit(RLIMIT_NOFILE, &after);
            ::_exit(after.rlim_cur == c.expected && after.rlim_max == c.hard ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "the limits can't be set here";
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}

// Read as an ordinary user, with every process taken to have run: a
// process refused before is refused again without its status being read,
// and its reading is what a reader new to it gives, its user included.
TEST(LinuxProcessReaderLive, ARefusedProcessReadAgainKeepsItsReading)
{
    test::ChildProcess sleeper({"sleep", "30"});
    ASSERT_TRUE(sleeper.started());
    const pid_t target = test::anotherUsersProcess(sleeper.pid());
    const auto agreed = test::asOrdinaryUser([&] {
        uint64_t tick = 0;
        LinuxProcessReader reader("/proc", [&](int32_t) { return std::optional<uint64_t>(++tick); });
        int compared = 0;
        for (int pass = 0; pass < 3; ++pass) {
            for (const int32_t pid : reader.listAllPIDs()) {
                const auto same = [](const ProcessReading& a, const ProcessReading& b) {
                    return describe(a.sample) == describe(b.sample) && a.kernelName == b.kernelName;
                };
                // Another program's process can change as it is read (one
                // that execs or takes another user, a kernel worker naming
                // the work it took up): it is read again, and the readings
                // must agree in one of a few tries.
                bool refused = false, agreed = false;
                for (int attempt = 0; attempt < 5 && !agreed; ++attempt) {
                    const auto before = LinuxProcessReader("/proc", {}).read(pid);
                    const auto again = reader.read(pid);
                    const auto fresh = LinuxProcessReader("/proc", {}).read(pid);
                    refused = before && again && fresh && again->sample.accessDenied && fresh->sample.accessDenied &&
                              again->sample.startTime == fresh->sample.startTime;  // else the pid was taken again
                    if (!refused) break;
                    agreed = same(*before, *fresh) && same(*again, *fresh);
                }
                if (refused && !agreed) return false;
                if (refused && pass > 0) ++compared;
            }
        }
        const auto targetReading = reader.read(target);
        return compared > 0 && targetReading && targetReading->sample.accessDenied && targetReading->sample.uid == 0;
    });
    if (!agreed) GTEST_SKIP() << "can't become an ordinary user here";
    EXPECT_TRUE(*agreed);
}

// A reader whose every process looks idle (its CPU clock never moves), so
// that only what tells one process from another keeps it from handing the
// facts of an ended process to a new one under the same pid: a sleeping
// process, and a zombie (no memory, so no memory to read again).
TEST(LinuxProcessReaderLive, APidTakenByAnotherProcessNeverShowsTheEarlierOnesFacts)
{
    if (::geteuid() != 0) GTEST_SKIP() << "choosing a pid takes root";
    const test::TestLock choosing("chosen-pids");
    for (const bool zombie : {false, true}) {
        SCOPED_TRACE(zombie ? "a zombie" : "a sleeping process");
        LinuxProcessReader reader("/proc", [](int32_t) { return std::optional<uint64_t>(42); });
        pid_t pid = 0;
        std::optional<ProcessReading> before;
        {
            test::ChildProcess first({"sh", "-c", zombie ? "exit 0" : "exec sleep 30"});
            ASSERT_TRUE(first.started());
            pid = first.pid();
            // Not through waitFor, which would reap the zombie.
            const char state = zombie ? 'Z' : 'S';
            ASSERT_TRUE(until([&] { return test::processState(pid) == state; }));
            for (int pass = 0; pass < 2; ++pass) {
                reader.listAllPIDs();
                before = reader.read(pid);
                ASSERT_TRUE(before);
            }
        }
        // Start times count clock ticks: a pid taken again within the same
        // tick would carry the same start time, which tells nothing apart.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        test::ProcessUnderPid next(pid);
        if (next.pid() != pid) GTEST_SKIP() << "the pid was taken by another process of the machine";
        ASSERT_TRUE(until([&] { return test::processState(pid) == 'S'; }));
        reader.listAllPIDs();
        const auto after = reader.read(pid);
        ASSERT_TRUE(after);
        EXPECT_EQ(after->kernelName, "tail");
        EXPECT_EQ(after->sample.path, std::filesystem::canonical("/usr/bin/tail").string());
        EXPECT_NE(after->sample.startTime, before->sample.startTime);
        EXPECT_TRUE(after->sample.residentBytes);
    }
}

// A sleeping process whose parent ends is given a new parent without
// running, and another process may take the parent's pid before the next
// pass: the pid being there again never keeps the parent it had.
TEST(LinuxProcessReaderLive, AnIdleProcessWhoseParentsPidWasTakenAgainHasItsNewParent)
{
    if (::geteuid() != 0) GTEST_SKIP() << "choosing a pid takes root";
    const test::TestLock choosing("chosen-pids");
    test::SleeperWithParent family;
    ASSERT_TRUE(family.ready());
    const pid_t parent = family.parent();
    const pid_t child = family.child();
    LinuxProcessReader reader;
    const auto pass = [&] { return family.pass(reader); };
    for (int i = 0; i < 3; ++i) {
        const auto reading = pass();
        ASSERT_TRUE(reading);
        EXPECT_EQ(reading->sample.ppid, parent);
    }
    ASSERT_TRUE(family.reapParent());
    // Start times count clock ticks: a pid taken again within the same tick
    // would carry the same start time.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    test::ProcessUnderPid next(parent);
    if (next.pid() != parent) GTEST_SKIP() << "the pid was taken by another process of the machine";
    const auto now = ProcStat::read(child);
    ASSERT_TRUE(now);
    ASSERT_NE(now->ppid, parent);
    const auto clock = LinuxProcessReader::processCPUClock(child);
    const auto reading = pass();
    EXPECT_EQ(LinuxProcessReader::processCPUClock(child), clock) << "it did not run";
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->sample.ppid, now->ppid);
}

// A sleeping process whose parent exits and is left unreaped (a zombie
// still holding its pid and start time) is given its new parent at once by
// the kernel, this test as the subreaper here: the reader shows that parent
// within two passes, the dead one read before the child or after it.
TEST(LinuxProcessReaderLive, AChildWhoseParentExitedUnreapedShowsItsNewParent)
{
    for (const bool parentFirst : {true, false}) {
        SCOPED_TRACE(parentFirst ? "the parent read first" : "the child read first");
        test::SleeperWithParent family(true);
        ASSERT_TRUE(family.ready());
        LinuxProcessReader reader;
        const pid_t parent = family.parent();
        for (int i = 0; i < 3; ++i) {
            const auto reading = family.pass(reader, parentFirst);
            ASSERT_TRUE(reading);
            EXPECT_EQ(reading->sample.ppid, parent);
        }
        family.endParent();
        ASSERT_TRUE(until([&] { return test::processState(parent) == 'Z'; }));
        ASSERT_EQ(ProcStat::read(family.child())->ppid, ::getpid()) << "the kernel gave it to this test";
        std::optional<ProcessReading> reading;
        for (int i = 0; i < 2; ++i) reading = family.pass(reader, parentFirst);
        ASSERT_TRUE(reading);
        EXPECT_EQ(reading->sample.ppid, ::getpid());
        const auto zombie = reader.read(parent);
        ASSERT_TRUE(zombie);
        EXPECT_TRUE(zombie->sample.exited);
    }
}

// A process whose twelve other threads end while it lives on, and one whose
// threads live through the slow refresh: the files kept for threads are
// those of threads alive, and none of one that ended stays open.
// This program's descriptors open on a file of one of the process's threads.
size_t threadDescriptors(pid_t pid)
{
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task/";
    size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const auto target = std::filesystem::read_symlink(entry.path(), error).string();
        if (!error && target.starts_with(tasks)) ++n;
    }
    return n;
}

TEST(LinuxProcessReaderLive, TheFilesKeptForThreadsAreThoseOfThreadsAlive)
{
    FourWaitingThreads living;
    WaitingThreads ending(12);
    ASSERT_GT(ending.pid(), 0);
    ASSERT_GT(living.pid(), 0);
    ASSERT_TRUE(until([&] { return ending.threads() == 13 && everyThreadIs(ending.pid(), 'S') && living.waiting(); }));
    LinuxProcessReader reader;
    const auto pass = [&] {
        reader.listAllPIDs();
        return reader.read(ending.pid()) && reader.read(living.pid());
    };
    ASSERT_TRUE(pass());
    ASSERT_TRUE(pass());
    EXPECT_EQ(threadDescriptors(ending.pid()), 24u) << "schedstat and status of each of the twelve";
    EXPECT_EQ(threadDescriptors(living.pid()), 6u);
    const size_t kept = reader.descriptorsKept();

    ending.endOtherThreads();
    ASSERT_TRUE(until([&] { return ending.threads() == 1; }));
    ASSERT_TRUE(pass());
    ASSERT_TRUE(pass());
    EXPECT_EQ(threadDescriptors(ending.pid()), 0u) << "two passes after the threads ended";
    EXPECT_EQ(reader.descriptorsKept(), kept - 24);

    // Through two slow refreshes, each reading every thread again.
    for (uint32_t i = 0; i < 2 * LinuxProcessReader::slowRefreshPasses + 2; ++i) ASSERT_TRUE(pass());
    EXPECT_EQ(threadDescriptors(living.pid()), 6u) << "three threads alive, two files each";
    EXPECT_EQ(threadDescriptors(ending.pid()), 0u);
    EXPECT_EQ(reader.descriptorsKept(), kept - 24);
}

// A process whose main thread ended alone runs on its other thread: the
// main thread is a zombie on its way out, and the process has not ended
// until the other thread ends it.
TEST(LinuxProcessReaderLive, AProcessWhoseMainThreadEndedAloneHasNotEnded)
{
    int gate[2];
    ASSERT_EQ(::pipe(gate), 0);
    const pid_t pid = test::forkChild();
    if (pid == 0) {
        ::close(gate[1]);
        std::thread([fd = gate[0]] {
            char c;
            while (::read(fd, &c, 1) > 0) {
            }
            ::_exit(0);
        }).detach();
        ::syscall(SYS_exit, 0);  // this thread alone
    }
    ::close(gate[0]);
    struct Reaped {
        pid_t pid;
        int gate;
        ~Reaped()
        {
            if (gate >= 0) ::close(gate);
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    } child{pid, gate[1]};
    const auto stateAndThreads = [&](char state, int64_t threads) {
        return until([&] {
            const auto stat = ProcStat::read(pid);
            return stat && stat->state == state && stat->threads == threads;
        });
    };
    ASSERT_TRUE(stateAndThreads('Z', 2)) << "the main thread waits for the other";
    LinuxProcessReader reader;
    reader.listAllPIDs();
    auto reading = reader.read(pid);
    ASSERT_TRUE(reading);
    EXPECT_FALSE(reading->sample.exited);
    EXPECT_TRUE(LiveProcessIdentity::read(pid)) << "it may still be signalled";
    EXPECT_FALSE(LiveProcessIdentity::hasEnded(pid));

    ::close(child.gate);
    child.gate = -1;
    ASSERT_TRUE(stateAndThreads('Z', 1));
    reader.listAllPIDs();
    reading = reader.read(pid);
    ASSERT_TRUE(reading);
    EXPECT_TRUE(reading->sample.exited);
    EXPECT_FALSE(LiveProcessIdentity::read(pid));
    EXPECT_TRUE(LiveProcessIdentity::hasEnded(pid));
}

}  // namespace
}  // namespace zentrol
