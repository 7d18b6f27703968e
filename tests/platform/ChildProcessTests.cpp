// The children tests start end with the test program, however it ends: a
// test that crashes leaves none of them running for the rest of the run.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/linux/ProcStat.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

namespace zentrol {
namespace {

constexpr const char* reportVariable = "ZENTROL_TEST_CRASHED_CHILDREN";

// A child as the crashed test saw it: its pid and start, so that a process
// that takes the pid later is not taken for it.
struct Started {
    std::string kind;
    pid_t pid = -1;
    uint64_t startTicks = 0;
};

std::optional<uint64_t> startOf(pid_t pid)
{
    const auto stat = ProcStat::read(pid);
    if (!stat || stat->hasEnded()) return std::nullopt;
    return stat->startTicks;
}

// Run only by the case below, in a program of its own: starts a child of
// each kind, writes down their pids and crashes.
TEST(TestChildren, DISABLED_StartedByATestThatCrashes)
{
    const char* report = std::getenv(reportVariable);
    if (!report) GTEST_SKIP() << "run by TestChildren.EndWithATestThatCrashed";
    std::ofstream out(report);
    const auto note = [&](const char* kind, pid_t pid) {
        ASSERT_GT(pid, 0) << kind;
        out << kind << '\t' << pid << '\t' << startOf(pid).value_or(0) << '\n';
    };
    // Left running on purpose: the crash ends the program before any value goes.
    auto* own = new test::ChildProcess({"tail", "-f", "/dev/null"});
    note("a child of the test's thread", own->pid());
    test::ChildProcess* ofAnEndedThread = nullptr;
    std::thread([&] { ofAnEndedThread = new test::ChildProcess({"sleep", "300"}); }).join();
    note("a child of a thread that has ended", ofAnEndedThread->pid());
    const pid_t forked = test::forkChild();
    if (forked == 0) {
        ::pause();
        ::_exit(0);
    }
    note("a forked child", forked);
    auto* otherUser = new test::OtherUsersProcess;
    note("another user's process", otherUser->pid());
    out.close();
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    std::abort();
}

TEST(TestChildren, EndWithATestThatCrashed)
{
    const auto program = std::filesystem::read_symlink("/proc/self/exe");
    test::TempDir dir;
    const std::string report = dir.file("children");
    ::setenv(reportVariable, report.c_str(), 1);
    test::ChildProcess crashing({program.string(), "--gtest_filter=TestChildren.DISABLED_StartedByATestThatCrashes",
                                 "--gtest_also_run_disabled_tests"});
    ::unsetenv(reportVariable);
    ASSERT_TRUE(crashing.started());
    ASSERT_EQ(crashing.endingSignal(), SIGABRT) << "the test crashed";

    std::vector<Started> children;
    std::istringstream lines(test::readFile(report));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        Started child;
        std::string pid, start;
        std::getline(fields, child.kind, '\t');
        std::getline(fields, pid, '\t');
        std::getline(fields, start);
        child.pid = std::stoi(pid);
        child.startTicks = std::stoull(start);
        children.push_back(child);
    }
    ASSERT_EQ(children.size(), 4u) << test::readFile(report);
    const auto running = [](const Started& child) { return startOf(child.pid) == child.startTicks; };
    for (const Started& child : children) EXPECT_NE(child.startTicks, 0u) << child.kind << " runs as long as the test program";
    // All at once: another user's `sleep 60` would end by itself meanwhile.
    for (int i = 0; i < 800 && std::any_of(children.begin(), children.end(), running); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    for (const Started& child : children) {
        if (!running(child)) continue;
        ADD_FAILURE() << child.kind << " (pid " << child.pid << ") still runs after the test that started it crashed";
        ::kill(child.pid, SIGKILL);
    }
}

}  // namespace
}  // namespace zentrol
