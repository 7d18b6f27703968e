// The built zentrol program against this machine.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "core/alerts/AlertRuleSet.h"
#include "core/common/AtomicFile.h"
#include "core/common/Clock.h"
#include "cli/ZentrolProgram.h"
#include "core/history/TimelineCodec.h"
#include "platform/linux/PlistSettingsStore.h"
#include "platform/linux/ProcFiles.h"
#include "platform/linux/ProcStat.h"
#include "services/IntentSnapshot.h"
#include "services/SamplingEngine.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/HugeFiles.h"
#include "tests/support/MemoryTarget.h"
#include "tests/support/ReachableCopies.h"
#include "tests/support/DamagedFiles.h"
#include "tests/support/PipeWaitWatch.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TracerHold.h"
#include "platform/linux/ListeningSocketReader.h"
#include "zentrol/platform/LiveProcessIdentity.h"
#include "zentrol/platform/ToolRunner.h"
#include "platform/linux/LinuxToolRunner.h"

extern char** environ;

namespace zentrol {
namespace {

using ordered = nlohmann::ordered_json;

struct Result {
    int code = -1;
    std::string out;
    std::string err;
};

// The program with its own ZENTROL_HOME, so nothing reaches the user's files.
class ZentrolCommand : public ::testing::Test {
protected:
    test::TempDir home;

    // Every run is held to a memory bound: a command that read a huge file
    // whole would fail rather than take the machine.
    const test::MemoryBound bound;

    Result zentrol(std::vector<std::string> arguments, std::vector<std::string> environment = {})
    {
        ToolRequest request;
        std::vector<std::string> command{std::string(ZENTROL_BUNDLE_OUTPUT) + "/Helpers/zentrol"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        // A loader's log is of the program alone, started by nothing else.
        const bool loaderLog = std::any_of(environment.begin(), environment.end(),
                                           [](const std::string& v) { return v.starts_with("LD_DEBUG="); });
        if (!loaderLog) command = bound.command(command);
        request.path = command.front();
        request.arguments.assign(command.begin() + 1, command.end());
        environment.push_back("ZENTROL_HOME=" + home.path());
        for (char** e = environ; *e; ++e)
            if (!std::string_view(*e).starts_with("ZENTROL_HOME=") && !std::string_view(*e).starts_with("LD_DEBUG"))
                environment.emplace_back(*e);
        bound.adjust(environment);
        request.environment = std::move(environment);
        request.timeoutSeconds = 60;
        const ToolResult result = LinuxToolRunner::shared().run(request);
        EXPECT_EQ(result.status, ToolResult::Status::exited) << result.failureSentence("zentrol");
        return {result.exitCode, result.standardOutput, result.standardError};
    }

    // Root reads a mode-000 file, so as root a case that needs it refused runs
    // as nobody, from a copy of the program in a folder nobody may enter (the
    // checkout may lie in a private one); any other user is refused the file
    // as it is.
    static constexpr const char* runuser = "/usr/sbin/runuser";
    const bool root = ::geteuid() == 0;
    std::optional<test::ReachableCopies> reachable;

    // Makes the copy the runs as nobody start from, where they are needed.
    void readyAnotherUser()
    {
        if (root) reachable.emplace(std::vector<std::string>{std::string(ZENTROL_BUNDLE_DIR) + "/Helpers/zentrol"});
    }
    // Whether a case run `asAnotherUser` can be; a failure when it can't.
    bool canRun(bool asAnotherUser)
    {
        if (!asAnotherUser || !root || (::access(runuser, X_OK) == 0 && reachable && reachable->made())) return true;
        ADD_FAILURE() << "runuser and a copy of the program nobody can run are needed to read a mode-000 "
                         "file as another user than root";
        return false;
    }
    // The program run as this user, or as another one (see above).
    Result zentrolAs(const std::vector<std::string>& command, bool asAnotherUser)
    {
        if (!asAnotherUser || !root) return zentrol(command);
        std::vector<std::string> arguments{"-u", "nobody", "--"};
        const std::vector<std::string> bounded =
            bound.command({reachable->file(std::string(ZENTROL_BUNDLE_DIR) + "/Helpers/zentrol")});
        arguments.insert(arguments.end(), bounded.begin(), bounded.end());
        arguments.insert(arguments.end(), command.begin(), command.end());
        ToolRequest request;
        request.path = runuser;
        request.arguments = std::move(arguments);
        request.environment = {"ZENTROL_HOME=" + home.path(), "PATH=/usr/bin:/bin", "HOME=" + home.path()};
        bound.adjust(*request.environment);
        request.timeoutSeconds = 60;
        const ToolResult result = LinuxToolRunner::shared().run(request);
        EXPECT_EQ(result.status, ToolResult::Status::exited) << result.failureSentence("zentrol");
        return Result{result.exitCode, result.standardOutput, result.standardError};
    }
};

TEST_F(ZentrolCommand, HelpTexts)
{
    const Result help = zentrol({"--help"});
    EXPECT_EQ(help.code, 0);
    ASSERT_TRUE(help.out.ends_with('\n'));
    const std::string usage = help.out.substr(0, help.out.size() - 1);
    EXPECT_EQ(usage.size(), 1199u);
    EXPECT_EQ(std::count(help.out.begin(), help.out.end(), '\n'), 21);
    EXPECT_TRUE(usage.starts_with("Usage: zentrol <command> [options] [--json]\n"));

    const Result codes = zentrol({"help", "exit-codes"});
    EXPECT_EQ(codes.code, 0);
    EXPECT_EQ(std::count(codes.out.begin(), codes.out.end(), '\n'), 6);
    EXPECT_TRUE(codes.out.starts_with("Exit codes:\n"));
}

TEST_F(ZentrolCommand, UsageErrorsExit64)
{
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
        {{"top", "101"}, "N must be between 1 and 100."},
        {{"ports", "--udp", "-f"}, "--force doesn't apply to zentrol ports."},
        {{"port", "70000"}, "70000 isn't a port number (1–65535)."},
        {{"history", "-2h"}, "Unknown option -2h. See zentrol --help."},
        {{"status", "--", "--json"}, "Unexpected argument --json."},
    };
    for (const auto& [arguments, message] : cases) {
        const Result result = zentrol(arguments);
        EXPECT_EQ(result.code, 64) << message;
        EXPECT_EQ(result.err, message + "\n");
        EXPECT_EQ(result.out, "");
    }
}

TEST_F(ZentrolCommand, PortsOfAPythonWebServer)
{
    if (!test::onPath("python3")) GTEST_SKIP() << "python3 is not installed";
    if (!PortIndex::sockets(8765, ListeningSocketReader::read(false)).empty()) GTEST_SKIP() << "port 8765 is taken";
    test::ChildProcess server({"python3", "-m", "http.server", "8765", "--bind", "127.0.0.1"}, home.path());
    ASSERT_TRUE(server.started());
    ASSERT_TRUE(test::waitFor(server, [&] {
        for (const auto& s : ListeningSocketReader::read(false))
            if (s.port == 8765 && s.pid == server.pid()) return true;
        return false;
    }));

    const Result ports = zentrol({"ports", "--json"});
    EXPECT_EQ(ports.code, 0);
    const ordered report = ordered::parse(ports.out);
    ordered listener;
    for (const auto& l : report.at("listeners"))
        if (l.at("port") == 8765) listener = l;
    ASSERT_TRUE(listener.is_object()) << ports.out;
    const ordered expected = ordered::parse(R"({"address" : "127.0.0.1", "pid" : )" + std::to_string(server.pid()) +
                                            R"(, "port" : 8765, "process" : "python3", "proto" : "tcp", "url" : "http://localhost:8765"})");
    EXPECT_EQ(listener.dump(), expected.dump()) << "the same members in the same order";
    EXPECT_NE(ports.out.find("\"url\" : \"http://localhost:8765\""), std::string::npos) << "slashes unescaped";

    const Result port = zentrol({"port", "8765"});
    EXPECT_EQ(port.code, 0);
    EXPECT_NE(port.out.find("8765  TCP    127.0.0.1"), std::string::npos) << port.out;
}

TEST_F(ZentrolCommand, NothingListensOnPort1)
{
    if (!PortIndex::sockets(1, ListeningSocketReader::read(true)).empty()) GTEST_SKIP() << "something listens on 1";
    const Result result = zentrol({"port", "1"});
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(result.out, "Nothing of yours is listening on 1. (System services are hidden without admin rights.)\n");
}

TEST_F(ZentrolCommand, TopListsABusyProcessFirst)
{
    test::ChildProcess yes({"yes"});
    ASSERT_TRUE(yes.started());
    const Result text = zentrol({"top"});
    EXPECT_EQ(text.code, 0);
    EXPECT_TRUE(text.out.starts_with("NAME ")) << text.out;

    const Result result = zentrol({"top", "--json"});
    EXPECT_EQ(result.code, 0);
    const auto report = nlohmann::json::parse(result.out);
    const auto& entries = report.at("entries");
    ASSERT_FALSE(entries.empty());
    const auto busiest = entries[0];
    const auto it = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.value("pid", 0) == yes.pid(); });
    ASSERT_NE(it, entries.end()) << result.out;
    EXPECT_EQ((*it)["name"], "yes");
    EXPECT_GT((*it)["cpuPercent"].get<double>(), 50);
    // Only a process busier than a whole core may come before it.
    if (busiest.value("pid", 0) != yes.pid())
        EXPECT_GE(busiest["cpuPercent"].get<double>(), (*it)["cpuPercent"].get<double>()) << result.out;
    else
        SUCCEED();
}

// A program whose file name is longer than the kernel keeps as a process's
// name is named by its file, in full, and shown with its path.
TEST_F(ZentrolCommand, InspectNamesAProgramByItsFile)
{
    namespace fs = std::filesystem;
    const std::string program = home.file("a-sleeper-with-a-long-name");
    fs::copy_file(fs::exists("/usr/bin/sleep") ? "/usr/bin/sleep" : "/bin/sleep", program);
    test::ChildProcess sleeper({program, "60"});
    ASSERT_TRUE(sleeper.started());
    const std::string link = "/proc/" + std::to_string(sleeper.pid()) + "/exe";
    ASSERT_TRUE(test::waitFor(sleeper, [&] {
        std::error_code error;
        return fs::read_symlink(link, error) == program && test::processState(sleeper.pid()) == 'S';
    }));
    const Result result = zentrol({"inspect", std::to_string(sleeper.pid()), "--json"});
    EXPECT_EQ(result.code, 0) << result.err;
    const auto report = nlohmann::json::parse(result.out);
    EXPECT_EQ(report.value("name", ""), "a-sleeper-with-a-long-name") << result.out;
    EXPECT_EQ(report.value("path", ""), program) << result.out;
}

// Memory written into a sleeping process from another one, then dropped
// from outside as the file its copied pages came from is truncated: `top
// memory` and `inspect` show each as the kernel counts it, though the
// process never ran. Each run of the command reads the machine afresh; the
// same command in a program that lives on, its reader kept across its runs
// as the app keeps its own, knew the process before each change and must
// not keep what it read then.
TEST_F(ZentrolCommand, TopAndInspectShowMemoryChangedUnderASleepingProcess)
{
    test::MemoryTarget target(128);
    ASSERT_TRUE(target.started() && target.waiting());
    const std::string pid = std::to_string(target.pid());
    const auto memoryInTop = [&](const std::string& printed) -> std::optional<uint64_t> {
        const auto report = nlohmann::json::parse(printed);
        for (const auto& e : report.at("entries"))
            if (e.value("pid", 0) == target.pid() && e.contains("memoryBytes")) return e["memoryBytes"].get<uint64_t>();
        return std::nullopt;
    };
    const std::vector<std::string> top{"top", "memory", "100", "--processes", "--json"};
    const auto inTop = [&]() -> std::optional<uint64_t> {
        const Result result = zentrol(top);
        EXPECT_EQ(result.code, 0);
        return memoryInTop(result.out);
    };
    const auto inspected = [&]() -> std::optional<uint64_t> {
        const Result result = zentrol({"inspect", pid, "--json"});
        EXPECT_EQ(result.code, 0) << result.err;
        const auto report = nlohmann::json::parse(result.out);
        if (!report.contains("memoryBytes") || !report["memoryBytes"].is_number()) return std::nullopt;
        return report["memoryBytes"].get<uint64_t>();
    };
    ZentrolProgramMachine machine = ZentrolProgramMachine::thisMachine();
    const auto engine = std::make_shared<SamplingEngine>();
    machine.snapshot = [engine] { return freshIntentSnapshot(*engine); };
    machine.homeFolder = home.path();
    machine.settingsFile = home.file("settings.plist");
    machine.timelineFile = home.file("timeline.zntl");
    ZentrolProgram living(std::move(machine));
    std::string printed;
    living.out = [&](std::string_view text) { printed += text; };
    living.err = [](std::string_view) {};
    const auto inLivingTop = [&]() -> std::optional<uint64_t> {
        printed.clear();
        EXPECT_EQ(living.run(top), 0);
        return memoryInTop(printed);
    };
    constexpr uint64_t slack = 4u << 20;
    const auto near = [&](std::optional<uint64_t> a, uint64_t b) { return a && (*a > b ? *a - b : b - *a) <= slack; };
    EXPECT_TRUE(near(inspected(), target.footprintBytes()));
    EXPECT_TRUE(near(inLivingTop(), target.footprintBytes()));

    ASSERT_TRUE(target.writeIntoItsPrivateFile());
    const uint64_t written = target.footprintBytes();
    ASSERT_GE(written, target.bytes() / 2);
    const auto top1 = inTop();
    EXPECT_TRUE(near(top1, written)) << top1.value_or(0) << " against " << written;
    EXPECT_TRUE(near(inspected(), written));
    const auto living1 = inLivingTop();
    EXPECT_TRUE(near(living1, written)) << living1.value_or(0) << " against " << written << ", read again";

    ASSERT_TRUE(target.truncateItsPrivateFile());
    const uint64_t dropped = target.footprintBytes();
    ASSERT_LT(dropped, written / 2);
    EXPECT_TRUE(near(inspected(), dropped)) << "once truncated";
    const auto living2 = inLivingTop();
    EXPECT_TRUE(near(living2, dropped)) << living2.value_or(0) << " against " << dropped << ", read again once truncated";
}

// The app makes itself non-dumpable first thing, so that no other process of
// its user may write into it or trace it; its user's `zentrol` still reads
// its row, all but its disk counters.
TEST_F(ZentrolCommand, TheAppKeepsItsMemoryFromItsUserWhoStillSeesItsRow)
{
    const std::string built = std::string(ZENTROL_BUNDLE_OUTPUT) + "/MacOS/Zentrol";
    if (::geteuid() != 0 || ::access("/usr/bin/setpriv", X_OK) != 0 || ::access(built.c_str(), X_OK) != 0)
        GTEST_SKIP() << "needs root, setpriv and the app";
    // nobody runs copies of the app and the command: the checkout may lie in
    // a folder only root enters.
    const std::string bundle = ZENTROL_BUNDLE_DIR;
    const test::ReachableCopies copies({bundle + "/MacOS/Zentrol", bundle + "/Helpers/zentrol"});
    ASSERT_TRUE(copies.made());
    const std::string app = copies.file(bundle + "/MacOS/Zentrol");
    ASSERT_EQ(::chmod(home.path().c_str(), 0777), 0);
    const std::vector<std::string> asNobody{"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                                            "/usr/bin/env", "-i", "HOME=" + home.path(), "ZENTROL_HOME=" + home.path(),
                                            "PATH=/usr/bin:/bin"};
    std::vector<std::string> running = asNobody;
    running.insert(running.end(), {"QT_QPA_PLATFORM=offscreen", app});
    test::ChildProcess zentrolApp(running);
    ASSERT_TRUE(zentrolApp.started());
    const std::string folder = "/proc/" + std::to_string(zentrolApp.pid());
    struct stat file {};
    ASSERT_TRUE(test::waitFor(zentrolApp, [&] {
        return ProcFiles::link(folder + "/exe") == std::filesystem::canonical(app).string() &&
               ::stat((folder + "/stat").c_str(), &file) == 0 && file.st_uid == 0;
    })) << "the app's files were never given to root";
    ASSERT_EQ(::stat(folder.c_str(), &file), 0);
    EXPECT_EQ(file.st_uid, 65534u) << "it runs as nobody";

    std::vector<std::string> inspect = asNobody;
    inspect.insert(inspect.end(),
                   {copies.file(bundle + "/Helpers/zentrol"), "inspect", std::to_string(zentrolApp.pid()), "--json"});
    ToolRequest request{inspect.front(), std::vector<std::string>(inspect.begin() + 1, inspect.end())};
    request.timeoutSeconds = 60;
    const ToolResult result = LinuxToolRunner::shared().run(request);
    ASSERT_TRUE(result.succeeded()) << result.standardError;
    const auto report = nlohmann::json::parse(result.standardOutput);
    EXPECT_EQ(report.value("name", ""), "Zentrol");
    EXPECT_EQ(report.value("restricted", true), false) << result.standardOutput;
    EXPECT_GT(report.value("memoryBytes", uint64_t{0}), 0u) << result.standardOutput;
    EXPECT_GE(report.value("threads", 0), 1) << result.standardOutput;
    EXPECT_EQ(report.value("user", ""), "nobody");
}

// The "Available" column of `df -B1 /`.
std::optional<uint64_t> dfAvailable()
{
    ToolRequest request;
    request.path = "df";
    request.arguments = {"-B1", "/"};
    const ToolResult result = LinuxToolRunner::shared().run(request);
    if (!result.succeeded()) return std::nullopt;
    std::istringstream lines(result.standardOutput);
    std::string header, line;
    std::getline(lines, header);
    std::getline(lines, line);
    std::istringstream fields(line);
    std::string device, total, used, available;
    fields >> device >> total >> used >> available;
    try {
        return std::stoull(available);
    } catch (...) {
        return std::nullopt;
    }
}

TEST_F(ZentrolCommand, StatusOfThisMachine)
{
    const Result text = zentrol({"status"});
    EXPECT_EQ(text.code, 0);
    EXPECT_NE(text.out.find("\n\nCPU "), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("\nProcesses "), std::string::npos) << text.out;

    // Other programs write meanwhile, so df is asked before and after; one
    // that makes and removes a large file between them (a test beside this
    // one) moves the free space past both, and the reading is taken again.
    constexpr uint64_t slack = 16ull << 20;
    std::optional<uint64_t> dfBefore, dfAfter;
    Result result;
    nlohmann::json report;
    for (int attempt = 0; attempt < 12; ++attempt) {
        dfBefore = dfAvailable();
        result = zentrol({"status", "--json"});
        dfAfter = dfAvailable();
        report = nlohmann::json::parse(result.out);
        if (!dfBefore || !dfAfter || !report.contains("startupVolume")) break;
        const auto shown = report["startupVolume"]["availableBytes"].get<uint64_t>();
        if (shown + slack >= std::min(*dfBefore, *dfAfter) && shown <= std::max(*dfBefore, *dfAfter) + slack) break;
        // Beside other test runs the disk churns: a moment later it may rest.
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    EXPECT_EQ(result.code, 0);
    EXPECT_TRUE(report["health"]["sentence"].is_string());
    const std::string level = report["health"]["level"];
    EXPECT_TRUE(level == "normal" || level == "elevated" || level == "critical") << level;
    EXPECT_GE(report["cpu"]["total"].get<double>(), 0);
    EXPECT_LE(report["cpu"]["total"].get<double>(), 1);
    EXPECT_GT(report["memory"]["totalBytes"].get<uint64_t>(), 0u);
    EXPECT_GT(report["processes"].get<int64_t>(), 1);

    const auto volume = report.at("startupVolume");
    EXPECT_EQ(volume["path"], "/");
    ASSERT_TRUE(dfBefore && dfAfter);
    const auto available = volume["availableBytes"].get<uint64_t>();
    EXPECT_GE(available + slack, std::min(*dfBefore, *dfAfter)) << "df said " << *dfBefore << " and " << *dfAfter;
    EXPECT_LE(available, std::max(*dfBefore, *dfAfter) + slack) << "df said " << *dfBefore << " and " << *dfAfter;
}

TEST_F(ZentrolCommand, StopRefusesInitAndEndsASleep)
{
    const auto init = LiveProcessIdentity::read(1);
    ASSERT_TRUE(init);
    const Result refused = zentrol({"stop", "1"});
    EXPECT_EQ(refused.code, 69);
    EXPECT_EQ(refused.err, init->name + " is part of the operating system.\n");

    test::ChildProcess sleeper({"sleep", "60"});
    ASSERT_TRUE(test::waitFor(sleeper, [&] {
        const auto identity = LiveProcessIdentity::read(sleeper.pid());
        return identity && identity->name == "sleep";
    }));
    const Result declined = zentrol({"stop", std::to_string(sleeper.pid())});
    EXPECT_EQ(declined.code, 69) << "no answer on standard input is a no";
    EXPECT_FALSE(sleeper.exited());

    const Result stopped = zentrol({"stop", std::to_string(sleeper.pid()), "--yes"});
    EXPECT_EQ(stopped.code, 0) << stopped.err;
    EXPECT_EQ(stopped.out, "Asked sleep to quit.\n");
    EXPECT_EQ(sleeper.endingSignal(), SIGTERM);
}

// A process stopped (by SIGSTOP, as Zentrol suspends) asked to quit ends:
// the command continues it after SIGTERM, so "Asked … to quit." is true.
TEST_F(ZentrolCommand, StopEndsAStoppedProcess)
{
    test::ChildProcess sleeper({"sleep", "600"});
    ASSERT_TRUE(test::waitFor(sleeper, [&] { return test::processState(sleeper.pid()) == 'S'; }));
    ASSERT_EQ(::kill(sleeper.pid(), SIGSTOP), 0);
    ASSERT_TRUE(test::waitFor(sleeper, [&] { return test::processState(sleeper.pid()) == 'T'; }));
    const Result stopped = zentrol({"stop", std::to_string(sleeper.pid()), "--yes"});
    EXPECT_EQ(stopped.code, 0) << stopped.err;
    EXPECT_EQ(stopped.out, "Asked sleep to quit.\n");
    EXPECT_EQ(sleeper.endingSignal(), SIGTERM) << "it is " << test::processState(sleeper.pid());
}

// kthreadd and the kernel threads it starts are part of the operating
// system, whoever asks: refused with the sentence every surface says, and
// nothing is sent.
TEST_F(ZentrolCommand, StopRefusesKernelThreadsAsPartOfTheOperatingSystem)
{
    std::vector<pid_t> threads{2};
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const auto stat = ProcStat::read(std::stoi(name));
        if (stat && stat->ppid == 2 && stat->isKernelThread() && !stat->isWorkqueueWorker()) {
            threads.push_back(std::stoi(name));
            break;
        }
    }
    ASSERT_EQ(threads.size(), 2u) << "no kernel thread besides kthreadd";
    for (const pid_t pid : threads) {
        const auto identity = LiveProcessIdentity::read(pid);
        ASSERT_TRUE(identity);
        SCOPED_TRACE(identity->name);
        const auto before = ProcStat::read(pid);
        for (const std::vector<std::string>& line : {std::vector<std::string>{"stop", std::to_string(pid), "--yes"},
                                                     std::vector<std::string>{"stop", std::to_string(pid), "--force", "--yes"}}) {
            const Result refused = zentrol(line);
            EXPECT_EQ(refused.code, 69);
            EXPECT_EQ(refused.err, identity->name + " is part of the operating system.\n");
            EXPECT_EQ(refused.out, "");
        }
        const auto after = ProcStat::read(pid);
        ASSERT_TRUE(before && after);
        EXPECT_EQ(after->startTicks, before->startTicks);
    }
}

// A process its tracer holds, as a debugger does: the command sends SIGTERM
// alone, says the tracer holds it and that it acts on the signal only once
// let go, and asks for attention (exit 1); once let go, it ends.
TEST_F(ZentrolCommand, StopOfATracedProcessNamesItsTracerAndItEndsOnceLetGo)
{
    test::ChildProcess sleeper({"sleep", "600"});
    ASSERT_TRUE(test::waitFor(sleeper, [&] { return test::processState(sleeper.pid()) == 'S'; }));
    test::TracerHold tracer(sleeper.pid());
    if (!tracer.holds()) GTEST_SKIP() << "This machine lets no process trace another here (ptrace was refused).";
    ASSERT_TRUE(test::waitFor(sleeper, [&] { return test::processState(sleeper.pid()) == 't'; }));
    const Result stopped = zentrol({"stop", std::to_string(sleeper.pid()), "--yes"});
    EXPECT_EQ(stopped.code, 1) << stopped.err;
    EXPECT_EQ(stopped.out, "Asked sleep to quit. It is held by a debugger (PID " + std::to_string(tracer.pid()) +
                               "): it acts on SIGTERM only once the debugger lets it go.\n");
    EXPECT_TRUE(test::isPending(sleeper.pid(), SIGTERM));
    EXPECT_FALSE(test::isPending(sleeper.pid(), SIGCONT)) << "SIGCONT was sent to a traced process";
    EXPECT_EQ(test::processState(sleeper.pid()), 't');
    ASSERT_TRUE(tracer.letGo());
    EXPECT_EQ(sleeper.endingSignal(), SIGTERM) << "it is " << test::processState(sleeper.pid());
}

TEST_F(ZentrolCommand, CheckAndHistoryWithoutStoredState)
{
    const Result check = zentrol({"check", "--json"});
    const auto report = nlohmann::json::parse(check.out);
    EXPECT_EQ(check.code, report["exitCode"].get<int>());
    EXPECT_TRUE(report["breaches"].empty()) << "no stored rules";

    const Result history = zentrol({"history", "--at", "now"});
    EXPECT_EQ(history.code, 1);
    EXPECT_TRUE(history.out.starts_with("Nothing was recorded near ")) << history.out;
}

// --- Damaged stored files ---------------------------------------------------

using test::differences;
using test::filesUnder;

// A home as the app leaves it: settings with units and alert rules, an hour
// of history, an alert log.
struct WrittenHome {
    std::string settings, history, alerts;

    explicit WrittenHome(const std::string& home)
        : settings(home + "/config/Zentrol/com.halvora.zentrol.plist"),
          history(home + "/data/Zentrol/timeline.zntl"),
          alerts(home + "/data/Zentrol/alerts.jsonl")
    {
        std::filesystem::create_directories(home + "/data/Zentrol");
        {
            PlistSettingsStore store(settings);
            (void)store.setString("zentrol.units.cpu", "perCore");
            (void)store.setData("zentrol.alert.rules.v2", *AlertRuleSet::migrated(true, 80, 30).jsonData());
            (void)store.setBool("zentrol.alert.enabled", true);
            (void)store.setDouble("zentrol.alert.thresholdPercent", 80);
            (void)store.setDouble("zentrol.alert.durationSeconds", 30);
        }
        std::string bytes(TimelineCodec::magic);
        const Date now = SystemClock::shared().now();
        for (int minute = 60; minute > 0; --minute)
            TimelineCodec::appendSample(bytes, TimelineSample(now.addingTimeInterval(-60.0 * minute), 60, 0.25f,
                                                              std::nullopt, 0.5f, 1, 0, std::nullopt, 10, 10, 10, 10,
                                                              std::nullopt));
        test::writeFile(history, bytes);
        test::writeFile(alerts, R"({"date":"2026-01-01T00:00:00Z","kind":"cpu","app":"yes","title":"High CPU: yes"})" "\n");
        for (const auto& [path, contents] : filesUnder(home))
            ::chmod(path.c_str(), contents.first == "/" ? 0755 : 0644);
        ::chmod(home.c_str(), 0755);
    }
};

struct Damage {
    const char* name;
    std::function<void(const std::string& path)> apply;
    bool asAnotherUser = false;  // root reads a mode-000 file
    bool settingsOnly = false;   // a valid file past what the settings reader reads
    bool huge = false;           // far past what any reader reads
};

using test::binaryBytes;

const std::vector<Damage>& damages()
{
    static const std::vector<Damage> all{
        {"garbage", [](const std::string& p) { test::writeFile(p, "this is not what Zentrol wrote\n"); }},
        {"half a file",
         [](const std::string& p) {
             const std::string bytes = test::readFile(p);
             test::writeFile(p, bytes.substr(0, bytes.size() / 2 + 1));
         }},
        {"binary bytes", [](const std::string& p) { test::writeFile(p, binaryBytes()); }},
        {"mode 000", [](const std::string& p) { ASSERT_EQ(::chmod(p.c_str(), 0), 0); }, true},
        {"a folder in its place",
         [](const std::string& p) {
             std::filesystem::remove(p);
             std::filesystem::create_directory(p);
             test::writeFile(p + "/inside", "a file of the folder");
             ::chmod((p + "/inside").c_str(), 0644);
         }},
        {"a link to nothing",
         [](const std::string& p) {
             std::filesystem::remove(p);
             std::filesystem::create_symlink(p + ".moved", p);
         }},
        {"a pipe in its place",
         [](const std::string& p) {
             std::filesystem::remove(p);
             ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0);
         }},
        {"200 MB of valid settings",
         [](const std::string& p) {
             auto values = *PlistValue::parse(test::readFile(p))->asDictionary();
             values.insert_or_assign("zentrol.padding", PlistValue::data(std::string(200u << 20, 'z')));
             test::writeFile(p, PlistValue::dictionary(std::move(values)).toBinary());
         },
         false, true},
        {"a huge sparse file", [](const std::string& p) { test::extendSparsely(p); }, false, false, true},
    };
    return all;
}

// The sentence said of a file too large to read, with its limit.
std::string tooLarge(const char* limit) { return std::string("The file is too large to read (over ") + limit + ")."; }

// A read-only command with a damaged file: the usual report and exit code,
// one sentence on stderr naming the file, and every file of the home exactly
// as it was, the damaged one too.
TEST_F(ZentrolCommand, AReadOnlyCommandLeavesADamagedFileAsItIsAndSaysSo)
{
    ::chmod(home.path().c_str(), 0755);
    const WrittenHome written(home.path());
    struct File {
        const char* name;
        std::string path;
        std::vector<std::string> command;
        // The sentence for a file that reads in part, and for one that doesn't.
        std::string partly, unreadable;
        // How the report starts when it shows nothing; whether the part
        // of the history that reads holds what it asks for.
        std::string nothing = "Nothing was recorded between ";
        bool partFound = true;
    };
    const auto settingsSentence = [&](const std::string& reason) {
        return "Zentrol couldn’t read its settings file “" + written.settings +
               "” and is using the default settings. " + (reason.empty() ? "" : reason + " ") +
               "It was left as it is.\n";
    };
    const auto historySentence = [&](const std::string& reason) {
        return "Zentrol couldn’t read its history “" + written.history + "” and is showing none of it. " +
               (reason.empty() ? "" : reason + " ") + "It was left as it is.\n";
    };
    const std::string partlySentence = "Zentrol couldn’t read part of its history “" + written.history +
                                       "” and is showing the part it could read. It was left as it is.\n";
    const std::vector<File> files{
        {"settings", written.settings, {"status"}, settingsSentence(""), settingsSentence("")},
        {"history", written.history, {"history", "--from", "-3h"}, partlySentence, historySentence("")},
        {"history at a moment", written.history, {"history", "--at", "now"}, partlySentence, historySentence(""),
         "Nothing was recorded near ", false},
        {"history as JSON", written.history, {"history", "--from", "-3h", "--json"}, partlySentence,
         historySentence(""), "{"},
    };
    readyAnotherUser();
    (void)zentrolAs({"status"}, false);  // the boot time every later run reads
    // Another user's run reads it too, as every file of this home.
    ::chmod((home.path() + "/data/Zentrol/boot-time.json").c_str(), 0644);
    const auto pristine = filesUnder(home.path());
    for (const File& file : files) {
        // The command on the undamaged home.
        const Result sound = zentrolAs(file.command, false);
        EXPECT_EQ(sound.err, "") << file.name;
        const bool settings = std::string_view(file.name) == "settings";
        for (const Damage& damage : damages()) {
            SCOPED_TRACE(std::string(file.name) + ", " + damage.name);
            if (damage.settingsOnly && !settings) continue;
            if (!canRun(damage.asAnotherUser)) continue;
            const std::string bytes = test::readFile(file.path);
            damage.apply(file.path);
            const auto damaged = filesUnder(home.path());
            Result result;
            {
                const test::PipeWaitWatch pipeWatch({file.path});
                result = zentrolAs(file.command, damage.asAnotherUser);
                EXPECT_FALSE(pipeWatch.someoneWaited()) << "it waited on the pipe in the file's place";
            }
            const bool partly = !settings && std::string_view(damage.name) == "half a file";
            const std::string why = damage.settingsOnly || (damage.huge && settings) ? tooLarge("64 MB")
                                    : damage.huge                                   ? tooLarge("48 MB")
                                                                                    : std::string();
            EXPECT_EQ(result.err, partly ? file.partly : settings ? settingsSentence(why) : historySentence(why));
            if (settings) {
                EXPECT_EQ(result.code, sound.code) << "the report of the defaults";
                EXPECT_NE(result.out.find("CPU"), std::string::npos) << result.out;
            } else if (partly && file.partFound) {
                EXPECT_EQ(result.code, 0) << "the part it could read";
            } else {
                EXPECT_TRUE(result.out.starts_with(file.nothing)) << result.out;
                EXPECT_EQ(result.code, 1) << "nothing matched";
            }
            EXPECT_EQ(differences(filesUnder(home.path()), damaged), std::vector<std::string>{})
                << "a read-only command moves and writes nothing";
            // Put the written file back for the next case.
            std::filesystem::remove_all(file.path);
            test::writeFile(file.path, bytes);
            ::chmod(file.path.c_str(), 0644);
        }
    }
    EXPECT_EQ(differences(filesUnder(home.path()), pristine), std::vector<std::string>{});
}

// The boot time every program of this boot computes start times from is a
// cache: whatever stands in its place (a pipe, a link to nothing, a folder,
// bytes it can't read) makes no command wait. It is set aside, said once on
// stderr, and a new one is written beside it that the next run reads in quiet.
TEST_F(ZentrolCommand, ADamagedBootTimeIsSetAsideSaidAndWrittenAgain)
{
    ::chmod(home.path().c_str(), 0755);
    const std::string file = home.path() + "/data/Zentrol/boot-time.json";
    const std::string kept = file + ".unreadable";
    // That case runs as nobody in a home nobody owns.
    readyAnotherUser();
    for (const std::vector<std::string>& command : {std::vector<std::string>{"status"}, {"top", "3"}}) {
        for (const Damage& damage : damages()) {
            if (damage.settingsOnly) continue;
            SCOPED_TRACE(command.front() + ", " + damage.name);
            if (!canRun(damage.asAnotherUser)) continue;
            std::filesystem::remove_all(home.path() + "/data");
            const Result first = zentrolAs(command, false);
            ASSERT_EQ(first.err, "") << "the first run writes it";
            ASSERT_TRUE(std::filesystem::is_regular_file(file));
            damage.apply(file);
            if (damage.asAnotherUser && root) {
                for (const auto& entry : std::filesystem::recursive_directory_iterator(home.path() + "/data"))
                    ASSERT_EQ(::lchown(entry.path().c_str(), 65534, 65534), 0);
                ASSERT_EQ(::lchown((home.path() + "/data").c_str(), 65534, 65534), 0);
            }
            const auto damaged = filesUnder(home.path() + "/data");
            Result result;
            {
                const test::PipeWaitWatch pipeWatch({file, kept});
                result = zentrolAs(command, damage.asAnotherUser);
                EXPECT_FALSE(pipeWatch.someoneWaited()) << "it waited on the pipe in the file's place";
            }
            EXPECT_EQ(result.code, 0) << result.out;
            EXPECT_EQ(result.err, "Zentrol couldn’t read its record of when the computer started and is recording it "
                                  "again. " + (damage.huge ? tooLarge("4 KB") + " " : std::string()) +
                                  "It was kept as “" + kept + "”.\n");
            // Kept as it was, under a name of its own.
            const auto now = filesUnder(home.path() + "/data");
            for (const auto& [path, contents] : damaged) {
                if (!path.starts_with(file)) continue;
                const std::string moved = kept + path.substr(file.size());
                EXPECT_TRUE(now.contains(moved) && now.at(moved) == contents) << moved;
            }
            // Read as the programs do, never waiting on what stands there.
            const auto bytes = AtomicFile::readStored(file, 1u << 20);
            const auto written = nlohmann::json::parse(bytes ? bytes->bytes : std::string(), nullptr, false);
            EXPECT_TRUE(written.is_object() && written.contains("bootID") && written.contains("bootTime"))
                << "written again beside it";
            const Result again = zentrolAs(command, damage.asAnotherUser);
            EXPECT_EQ(again.err, "") << "said once";
        }
    }
}

TEST_F(ZentrolCommand, CheckSaysItCouldNotReadTheStoredAlertRules)
{
    const WrittenHome written(home.path());
    const Result sound = zentrol({"check", "--json"});
    EXPECT_EQ(sound.err, "");
    for (const auto& [name, bytes] : std::vector<std::pair<const char*, std::string>>{
             {"garbage", "not rules"}, {"binary bytes", binaryBytes()}, {"half", "{\"version\":2,\"rul"}}) {
        SCOPED_TRACE(name);
        {
            PlistSettingsStore store(written.settings);
            ASSERT_TRUE(store.setData("zentrol.alert.rules.v2", bytes));
        }
        const auto before = filesUnder(home.path());
        const Result result = zentrol({"check", "--json"});
        EXPECT_EQ(result.err, "Zentrol couldn’t read its alert rules “zentrol.alert.rules.v2” and is using its earlier "
                              "CPU alert setting in their place. They were left as they are.\n");
        // The usual report, its exit code the report's own (the machine's state decides which).
        const auto report = nlohmann::json::parse(result.out, nullptr, false);
        ASSERT_FALSE(report.is_discarded()) << result.out;
        EXPECT_EQ(result.code, report["exitCode"].get<int>());
        EXPECT_EQ(differences(filesUnder(home.path()), before), std::vector<std::string>{});
        EXPECT_EQ(PlistSettingsStore(written.settings).dataValue("zentrol.alert.rules.v2"), bytes);
    }
}

// The libraries the dynamic loader reports loading ("file=NAME [0];  needed
// by …" or "… dynamically loaded by …"), from LD_DEBUG=files.
struct LoadedLibraries {
    std::set<std::string> atStart;
    std::set<std::string> later;
};

LoadedLibraries loadedLibraries(const std::string& loaderLog)
{
    LoadedLibraries loaded;
    std::istringstream lines(loaderLog);
    for (std::string line; std::getline(lines, line);) {
        const size_t at = line.find("file=");
        if (at == std::string::npos) continue;
        const std::string name = line.substr(at + 5, line.find(' ', at) - at - 5);
        if (line.find("needed by") != std::string::npos) loaded.atStart.insert(name);
        else if (line.find("dynamically loaded by") != std::string::npos) loaded.later.insert(name);
    }
    return loaded;
}

// The program starts with the C library alone; ICU, PCRE2 and the C++
// runtime are linked in, and the libraries only some commands need are
// opened by the first call into them.
TEST_F(ZentrolCommand, StartsWithTheCLibraryAlone)
{
    if (!ZENTROL_FAST_START) GTEST_SKIP() << "this build links the program's libraries as usual";
    const Result version = zentrol({"--version"}, {"LD_DEBUG=files"});
    EXPECT_EQ(version.code, 0);
    const LoadedLibraries loaded = loadedLibraries(version.err);
    EXPECT_EQ(loaded.atStart, (std::set<std::string>{"libc.so.6", "libm.so.6"})) << version.err;
    EXPECT_TRUE(loaded.later.empty()) << version.err;
}

TEST_F(ZentrolCommand, OpensALibraryWhenACommandFirstNeedsIt)
{
    if (!ZENTROL_FAST_START) GTEST_SKIP() << "this build links the program's libraries as usual";
    // Without a settings file the property-list library is never opened.
    const Result plain = zentrol({"ports"}, {"LD_DEBUG=files"});
    EXPECT_EQ(plain.code, 0);
    EXPECT_TRUE(loadedLibraries(plain.err).later.empty()) << plain.err;

    // With one, it is opened to read it.
    test::writeFile(home.path() + "/config/Zentrol/com.halvora.zentrol.plist",
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                    "\t<key>zentrol.units.cpu</key>\n\t<string>perMac</string>\n</dict>\n</plist>\n");
    const Result withSettings = zentrol({"ports"}, {"LD_DEBUG=files"});
    EXPECT_EQ(withSettings.code, 0);
    EXPECT_EQ(loadedLibraries(withSettings.err).later, (std::set<std::string>{"libplist-2.0.so.3"})) << withSettings.err;

    // inspect judges the executable's signature from its package's digests,
    // which OpenSSL computes; sleep comes with an essential package, which
    // counts as part of the system.
    test::ChildProcess sleeper({"sleep", "30"});
    ASSERT_TRUE(sleeper.started());
    ASSERT_TRUE(test::waitFor(sleeper, [&] {
        const auto identity = LiveProcessIdentity::read(sleeper.pid());
        return identity && identity->name == "sleep";
    }));
    const Result inspect = zentrol({"inspect", std::to_string(sleeper.pid())}, {"LD_DEBUG=files"});
    EXPECT_EQ(inspect.code, 0) << inspect.err;
    EXPECT_TRUE(loadedLibraries(inspect.err).later.contains("libcrypto.so.3")) << inspect.err;
    EXPECT_NE(inspect.out.find("\nSignature   Apple (platform binary)\n"), std::string::npos) << inspect.out;
}

}  // namespace
}  // namespace zentrol
