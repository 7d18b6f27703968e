// The zentrol program driven in-process, with the machine's readings and the
// terminal replaced where a test needs to control them.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <limits>
#include <map>
#include <memory>

#include <nlohmann/json.hpp>

#include "cli/ZentrolProgram.h"
#include "core/alerts/AlertRuleSet.h"
#include "core/cli/ZentrolCLI.h"
#include "core/common/AtomicFile.h"
#include "core/common/SettingsKeys.h"
#include "core/common/ZentrolPaths.h"
#include "core/history/TimelineCodec.h"
#include "tests/core/process/TestRows.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/PipeWaitWatch.h"
#include "tests/support/TestSupport.h"
#include "platform/linux/PlistSettingsStore.h"

namespace zentrol {
namespace {

using test::RowBuilder;

// What `inspect`, `projects` and `port` read of a process, scripted.
struct FakeIntrospection final : ProcessIntrospection {
    std::map<int32_t, ProcArgs> arguments;
    std::map<int32_t, std::string> folders;
    std::map<int32_t, int> openFileCounts;
    std::map<int32_t, std::vector<ListeningSocket>> sockets;
    std::map<std::string, CodeSignatureSummary> signatures;

    std::optional<ProcArgs> processArguments(int32_t pid) override { return find(arguments, pid); }
    std::optional<std::string> workingDirectory(int32_t pid) override { return find(folders, pid); }
    std::optional<ResourceUsage> resourceUsage(int32_t) override { return std::nullopt; }
    std::optional<Date> startTime(int32_t) override { return std::nullopt; }
    std::vector<ListeningSocket> listeningSockets(int32_t pid, const std::string&, bool) override
    {
        return find(sockets, pid).value_or(std::vector<ListeningSocket>{});
    }
    std::optional<OpenFileListing> openFiles(int32_t, size_t) override { return std::nullopt; }
    std::optional<int> openFileCount(int32_t pid) override { return find(openFileCounts, pid); }
    CodeSignatureSummary codeSignature(const std::string& path) override
    {
        if (auto found = find(signatures, path)) return *found;
        CodeSignatureSummary unreadable;
        unreadable.status = CodeSignatureSummary::Status::unreadable;
        return unreadable;
    }
    std::vector<LaunchItem> loadLaunchItems(const std::vector<LaunchItemDomain>&, uint32_t) override { return {}; }

private:
    template <class Map, class Key>
    static std::optional<typename Map::mapped_type> find(const Map& map, const Key& key)
    {
        const auto it = map.find(key);
        if (it == map.end()) return std::nullopt;
        return it->second;
    }
};

// A program whose output is kept and whose answers are scripted. It runs
// against this machine's processes and signals (the stop tests need real
// ones); each test replaces the readings it controls.
struct Session {
    std::string out, err;
    std::vector<std::string> answers;
    std::function<void()> whileAsking;  // runs when the question is read
    ZentrolProgram program{ZentrolProgramMachine::thisMachine()};

    Session()
    {
        program.out = [this](std::string_view text) { out += text; };
        program.err = [this](std::string_view text) { err += text; };
        program.readLine = [this]() -> std::optional<std::string> {
            if (whileAsking) whileAsking();
            if (answers.empty()) return std::nullopt;
            std::string answer = answers.front();
            answers.erase(answers.begin());
            return answer;
        };
        program.machine.snapshot = [] {
            ADD_FAILURE() << "no snapshot expected";
            return MonitorSnapshot{};
        };
        // A report of health reads the snapshot a test sets, like the others.
        program.machine.healthSnapshot = nullptr;
        program.now = Date::fromTimeIntervalSince1970(1'772'375'400);  // 2026-03-01 14:30 UTC
        program.timeZoneID = "UTC";
    }
    int operator()(std::vector<std::string> arguments)
    {
        // The files of whichever home the test set up last.
        program.machine.settingsFile = ZentrolPaths::settingsFile();
        program.machine.timelineFile = ZentrolPaths::timelineFile();
        return program.run(arguments);
    }
};

MonitorSnapshot quietMachine(std::vector<ProcessRow> rows = {})
{
    MonitorSnapshot s;
    s.date = Date::fromTimeIntervalSince1970(1'772'375'400);
    s.includesProcesses = true;
    s.rows = std::move(rows);
    s.system.cpu = HostCPUUsage{0.1, 0.05};
    return s;
}

// A `sleep` of our own, once it runs as sleep.
struct Sleeper : test::ChildProcess {
    Sleeper() : ChildProcess({"sleep", "60"})
    {
        test::waitFor(*this, [&] {
            const auto identity = LiveProcessIdentity::read(pid());
            return identity && identity->name == "sleep";
        });
    }
    std::string pidText() const { return std::to_string(pid()); }
};

TEST(ZentrolProgram, UsageErrorsHelpAndVersion)
{
    test::ScopedZentrolHome home;
    Session run;
    EXPECT_EQ(run({"top", "101"}), 64);
    EXPECT_EQ(run.err, "N must be between 1 and 100.\n");
    EXPECT_EQ(run.out, "");

    Session help;
    EXPECT_EQ(help({"--help"}), 0);
    EXPECT_EQ(help.out, ZentrolCLI::usage() + "\n");
    Session codes;
    EXPECT_EQ(codes({"help", "exit-codes"}), 0);
    EXPECT_EQ(codes.out, ZentrolCLI::exitCodesHelp() + "\n");
    Session version;
    EXPECT_EQ(version({"-V"}), 0);
    EXPECT_TRUE(version.out.starts_with("zentrol ")) << version.out;
}

TEST(ZentrolProgram, StatusAsTextAndJSON)
{
    test::ScopedZentrolHome home;
    Session text;
    text.program.machine.snapshot = [] { return quietMachine(); };
    EXPECT_EQ(text({"status"}), 0);
    EXPECT_TRUE(text.out.starts_with("All calm.\n\nCPU")) << text.out;

    Session json;
    json.program.machine.snapshot = [] { return quietMachine({RowBuilder(5, "a"), RowBuilder(6, "b")}); };
    EXPECT_EQ(json({"status", "--json"}), 0);
    const auto report = nlohmann::json::parse(json.out);
    EXPECT_EQ(report["health"]["level"], "normal");
    EXPECT_EQ(report["processes"], 2);
    EXPECT_EQ(report["date"], "2026-03-01T14:30:00Z");
    EXPECT_DOUBLE_EQ(report["cpu"]["total"].get<double>(), 0.15);
}

TEST(ZentrolProgram, CheckAppliesTheStoredRules)
{
    test::ScopedZentrolHome home;
    AlertRuleSet rules;
    rules.rules = {AlertRuleConfig{AlertKind::cpu, true, 50, 60}, AlertRuleConfig{AlertKind::memoryGrowth, true, 100, 60}};
    PlistSettingsStore(ZentrolPaths::settingsFile()).setData(SettingsKeys::alertRules, *rules.jsonData());

    Session run;
    run.program.machine.snapshot = [] {
        return quietMachine({RowBuilder(40, "python3").cpu(120), RowBuilder(41, "calm").cpu(3)});
    };
    EXPECT_EQ(run({"check"}), 1);
    EXPECT_EQ(run.out,
              "WARNING: All calm.\n"
              "  python3 [40]: CPU 120.0% (limit 50.0%)\n"
              "  Not checked from one sample: Memory growth\n");

    Session none;
    test::ScopedZentrolHome empty;
    none.program.machine.snapshot = [] { return quietMachine({RowBuilder(40, "python3").cpu(120)}); };
    EXPECT_EQ(none({"check", "--json"}), 0) << "without stored rules nothing is breached";
    EXPECT_EQ(nlohmann::json::parse(none.out)["status"], "ok");
}

TEST(ZentrolProgram, HistoryReadsTheFileWithoutChangingIt)
{
    test::ScopedZentrolHome home;
    const Date now = Date::fromTimeIntervalSince1970(1'772'375'400);
    constexpr float huge = std::numeric_limits<float>::max();
    std::string bytes(TimelineCodec::magic);
    TimelineCodec::appendSample(bytes, TimelineSample(now.addingTimeInterval(-600), 60, huge, huge, huge, 4, 3, std::nullopt,
                                                      huge, huge, huge, huge, huge));
    TimelineCodec::appendOffenders(bytes, {now.addingTimeInterval(-600), 600,
                                           {TimelineOffender("corrupt", huge, 1, huge, huge, huge, huge)}});
    bytes += "\x01\x35";  // a torn record at the end
    const std::string path = ZentrolPaths::timelineFile();
    std::filesystem::create_directories(ZentrolPaths::applicationSupport());
    test::writeFile(path, bytes);

    Session range;
    EXPECT_EQ(range({"history", "--from", "2026-03-01T13:00", "--to", "2026-03-01T15:00"}), 0) << range.err;
    EXPECT_NE(range.out.find("CPU     average 100%  peak 100%"), std::string::npos) << range.out;
    EXPECT_NE(range.out.find("  corrupt  16777216.00 TB/s"), std::string::npos) << range.out;
    EXPECT_NE(range.out.find("  corrupt  ↓ 16777216.00 TB/s ↑ 16777216.00 TB/s"), std::string::npos) << range.out;

    Session moment;
    EXPECT_EQ(moment({"history", "--at", "2026-03-01T14:20", "--json"}), 0) << moment.err;
    const auto report = nlohmann::json::parse(moment.out);
    EXPECT_EQ(report["sample"]["pressure"], "critical");
    EXPECT_EQ(report["sample"]["diskReadPerSec"], static_cast<double>(huge));

    Session nothing;
    EXPECT_EQ(nothing({"history", "--at", "2026-02-01T10:00"}), 1);
    EXPECT_TRUE(nothing.out.starts_with("Nothing was recorded near ")) << nothing.out;

    EXPECT_EQ(test::readFile(path), bytes) << "the torn tail is the app's to repair";
}

// A pipe in the place of the settings or the history: the command reads it as
// a file it can't read, says so, and never waits on it for a writer.
TEST(ZentrolProgram, APipeInTheSettingsOrHistorysPlaceIsNotWaitedOn)
{
    struct Case {
        const char* name;
        std::string path;
        std::vector<std::string> command;
        std::string sentence;
    };
    test::ScopedZentrolHome home;
    std::filesystem::create_directories(ZentrolPaths::applicationSupport());
    std::filesystem::create_directories(ZentrolPaths::folderOf(ZentrolPaths::settingsFile()));
    const std::vector<Case> cases{
        {"settings", ZentrolPaths::settingsFile(), {"status"},
         "Zentrol couldn’t read its settings file “" + ZentrolPaths::settingsFile() +
             "” and is using the default settings. It was left as it is.\n"},
        {"history", ZentrolPaths::timelineFile(), {"history"},
         "Zentrol couldn’t read its history “" + ZentrolPaths::timelineFile() +
             "” and is showing none of it. It was left as it is.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(::mkfifo(c.path.c_str(), 0600), 0);
        Session run;
        run.program.machine.snapshot = [] { return quietMachine(); };
        {
            const test::PipeWaitWatch pipeWatch({c.path});
            run(c.command);
            EXPECT_FALSE(pipeWatch.someoneWaited()) << "it waited on the pipe in the file's place";
        }
        EXPECT_EQ(run.err, c.sentence);
        EXPECT_FALSE(run.out.empty()) << "the report all the same";
        EXPECT_TRUE(std::filesystem::is_fifo(std::filesystem::symlink_status(c.path))) << "left as it is";
        std::filesystem::remove(c.path);
    }
}

TEST(ZentrolProgram, MissingHistoryIsNothingRecorded)
{
    test::ScopedZentrolHome home;
    Session run;
    EXPECT_EQ(run({"history"}), 1);
    EXPECT_TRUE(run.out.starts_with("Nothing was recorded between ")) << run.out;
}

TEST(ZentrolProgram, InspectFindsTheTarget)
{
    test::ScopedZentrolHome home;
    const int32_t self = ::getpid();
    Session run;
    run.program.machine.snapshot = [&] {
        return quietMachine({RowBuilder(self, "zentrol_cli_tests").cpu(1.5).footprint(2048).threads(3)});
    };
    EXPECT_EQ(run({"inspect", "ZENTROL_CLI", "--json"}), 0) << run.err;
    const auto report = nlohmann::json::parse(run.out);
    EXPECT_EQ(report["pid"], self);
    EXPECT_EQ(report["memoryBytes"], 2048);
    EXPECT_EQ(report["restricted"], false);
    EXPECT_TRUE(report.contains("commandLine"));
    EXPECT_TRUE(report.contains("openFiles"));

    Session missing;
    missing.program.machine.snapshot = [] { return quietMachine(); };
    EXPECT_EQ(missing({"inspect", "nothing-like-it"}), 1);
    EXPECT_EQ(missing.err, "No process matches “nothing-like-it”.\n");
}

TEST(ZentrolProgram, InspectReadsOnlyWhatTheIntrospectionTells)
{
    test::ScopedZentrolHome home;
    auto introspection = std::make_shared<FakeIntrospection>();
    introspection->arguments[812] = ProcArgs{"/usr/bin/node", {"node", "server.js", "--port", "3000"}};
    introspection->folders[812] = "/home/u/shop";
    introspection->openFileCounts[812] = 31;
    introspection->sockets[812] = {ListeningSocket{812, "node", 3000, SocketProtocol::tcp, "127.0.0.1", false},
                                   ListeningSocket{812, "node", 9229, SocketProtocol::tcp, "127.0.0.1", false},
                                   ListeningSocket{812, "node", 3000, SocketProtocol::tcp, "::1", true}};
    CodeSignatureSummary signature;
    signature.status = CodeSignatureSummary::Status::unsigned_;
    introspection->signatures["/usr/bin/node"] = signature;

    Session run;
    run.program.machine.introspection = introspection;
    run.program.machine.snapshot = [] {
        return quietMachine({RowBuilder(812, "node").path("/usr/bin/node").cpu(12.5).footprint(50 << 20).threads(11)});
    };
    EXPECT_EQ(run({"inspect", "812", "--json"}), 0) << run.err;
    const auto report = nlohmann::json::parse(run.out);
    EXPECT_EQ(report["commandLine"], "node server.js --port 3000");
    EXPECT_EQ(report["workingDirectory"], "/home/u/shop");
    EXPECT_EQ(report["openFiles"], 31);
    EXPECT_EQ(report["listeningPorts"], nlohmann::json::array({3000, 9229})) << "each port once, in order";
    EXPECT_EQ(report["threads"], 11);
    EXPECT_TRUE(report.contains("signature"));

    // A restricted process shows no figures it could not read.
    Session restricted;
    restricted.program.machine.introspection = std::make_shared<FakeIntrospection>();
    restricted.program.machine.snapshot = [] { return quietMachine({RowBuilder(9, "sshd").cpu(1).threads(2).denied()}); };
    EXPECT_EQ(restricted({"inspect", "9", "--json"}), 0) << restricted.err;
    const auto hidden = nlohmann::json::parse(restricted.out);
    EXPECT_EQ(hidden["restricted"], true);
    EXPECT_FALSE(hidden.contains("threads"));
    EXPECT_FALSE(hidden.contains("commandLine")) << "no arguments could be read";
    EXPECT_FALSE(hidden.contains("signature")) << "an unreadable signature is left out";
}

TEST(ZentrolProgram, ProjectsGroupDevelopmentServersByTheirFolders)
{
    test::ScopedZentrolHome home;
    auto introspection = std::make_shared<FakeIntrospection>();
    introspection->folders = {{100, "/home/u/shop/web"}, {101, "/home/u/shop"}};  // 200 has none
    const auto server = [](int32_t pid, const char* name) {
        ProcessRow row = RowBuilder(pid, name).cpu(1).footprint(10 << 20);
        row.sample.cpuTimeNs = 1;
        return row;
    };
    Session run;
    run.program.machine.introspection = introspection;
    run.program.machine.homeFolder = "/home/u";
    run.program.machine.projectMarker = [](const std::string& folder) -> std::optional<ProjectMarker> {
        if (folder == "/home/u/shop") return ProjectMarker::repository;
        return std::nullopt;
    };
    run.program.machine.listeningSockets = [](bool includeUDP) {
        EXPECT_FALSE(includeUDP) << "projects list TCP servers";
        return std::vector<ListeningSocket>{{100, "node", 5173, SocketProtocol::tcp, "127.0.0.1", false},
                                            {101, "python3", 8000, SocketProtocol::tcp, "*", false}};
    };
    run.program.machine.snapshot = [&] {
        return quietMachine({server(100, "node"), server(101, "python3"), server(200, "node"),
                             RowBuilder(300, "bash")});
    };
    EXPECT_EQ(run({"projects", "--json"}), 0) << run.err;
    const auto report = nlohmann::json::parse(run.out);
    ASSERT_EQ(report["projects"].size(), 2u) << run.out;
    EXPECT_EQ(report["projects"][0]["name"], "shop");
    EXPECT_EQ(report["projects"][0]["root"], "/home/u/shop");
    EXPECT_EQ(report["projects"][0]["ports"], nlohmann::json::array({5173, 8000}));
    EXPECT_EQ(report["projects"][0]["processes"].size(), 2u);
    EXPECT_EQ(report["projects"][1]["name"], "Other");

    Session none;
    none.program.machine.introspection = std::make_shared<FakeIntrospection>();
    none.program.machine.listeningSockets = [](bool) { return std::vector<ListeningSocket>{}; };
    none.program.machine.snapshot = [] { return quietMachine({RowBuilder(300, "bash")}); };
    EXPECT_EQ(none({"projects"}), 0);
    EXPECT_EQ(none.out, "No dev servers running.\n");
}

TEST(ZentrolProgram, PortNamesItsListenersAndWarnsWhenThereAreNone)
{
    test::ScopedZentrolHome home;
    Session run;
    run.program.machine.listeningSockets = [](bool includeUDP) {
        EXPECT_TRUE(includeUDP) << "a port is looked up in both protocols";
        return std::vector<ListeningSocket>{{41, "postgres", 5432, SocketProtocol::tcp, "127.0.0.1", false},
                                            {41, "postgres", 5432, SocketProtocol::tcp, "::1", true},
                                            {77, "node", 3000, SocketProtocol::tcp, "*", false}};
    };
    EXPECT_EQ(run({"port", "5432", "--json"}), 0) << run.err;
    const auto report = nlohmann::json::parse(run.out);
    ASSERT_EQ(report["listeners"].size(), 2u) << run.out;
    for (const auto& listener : report["listeners"]) EXPECT_EQ(listener["pid"], 41);

    Session free;
    free.program.machine.listeningSockets = run.program.machine.listeningSockets;
    EXPECT_EQ(free({"port", "8080"}), 1);
    EXPECT_EQ(free.out, "Nothing of yours is listening on 8080. (System services are hidden without admin rights.)\n");
}

TEST(ZentrolProgram, StopAsksThenSendsSIGTERM)
{
    test::ScopedZentrolHome home;
    Sleeper sleeper;
    Session declined;
    declined.answers = {"n"};
    EXPECT_EQ(declined({"stop", sleeper.pidText()}), 69);
    EXPECT_NE(declined.err.find("Quit sleep (PID " + sleeper.pidText() + ", started "), std::string::npos);
    EXPECT_NE(declined.err.find("Left sleep running.\n"), std::string::npos);
    EXPECT_FALSE(sleeper.exited());

    Session noAnswer;
    EXPECT_EQ(noAnswer({"kill", sleeper.pidText()}), 69) << "the end of input is a no";

    Session accepted;
    accepted.answers = {"yes"};
    EXPECT_EQ(accepted({"stop", sleeper.pidText()}), 0) << accepted.err;
    EXPECT_EQ(accepted.out, "Asked sleep to quit.\n");
    EXPECT_EQ(sleeper.endingSignal(), SIGTERM);
}

// Waits up to 20 s for a killed child, which this test does not reap yet, to be a zombie.
bool leftUnreaped(const Sleeper& sleeper)
{
    for (int i = 0; i < 4000; ++i) {
        if (test::processState(sleeper.pid()) == 'Z') return true;
        ::usleep(5000);
    }
    return false;
}

TEST(ZentrolProgram, StopRechecksTheShownIdentityAfterTheQuestion)
{
    test::ScopedZentrolHome home;
    // The process shown started at another time than the one now at the pid.
    Sleeper sleeper;
    Session reused;
    reused.program.machine.identity = [](int32_t pid) {
        auto shown = LiveProcessIdentity::read(pid);
        if (shown && shown->startTime) shown->startTime = shown->startTime->addingTimeInterval(-5);
        return shown;
    };
    reused.answers = {"y"};
    EXPECT_EQ(reused({"stop", sleeper.pidText(), "--json"}), 69);
    const auto report = nlohmann::json::parse(reused.out);
    EXPECT_EQ(report["sent"], false);
    EXPECT_EQ(report["message"], "The process has exited, and its PID now belongs to another process.");
    EXPECT_FALSE(sleeper.exited()) << "never signalled";

    // The process ends while the question is open: reaped at once, or left
    // a zombie by its parent (this test) for as long as it takes.
    for (const bool reaped : {true, false}) {
        SCOPED_TRACE(reaped ? "reaped" : "not yet reaped");
        Sleeper ending;
        Session gone;
        gone.answers = {"y"};
        gone.whileAsking = [&] {
            ::kill(ending.pid(), SIGKILL);
            if (reaped) ending.endingSignal();
            else leftUnreaped(ending);
        };
        EXPECT_EQ(gone({"stop", ending.pidText()}), 69);
        EXPECT_TRUE(gone.err.ends_with("[y/N] The process has exited.\n")) << gone.err;
    }
}

// A process that has exited, its parent (this test) not having reaped it
// yet, is one that has exited, never one of the system's.
TEST(ZentrolProgram, StopOfAProcessNotYetReapedSaysItHasExited)
{
    test::ScopedZentrolHome home;
    Sleeper sleeper;
    ASSERT_EQ(::kill(sleeper.pid(), SIGKILL), 0);
    ASSERT_TRUE(leftUnreaped(sleeper));
    for (const char* yes : {"--yes", "--force"}) {
        SCOPED_TRACE(yes);
        Session run;
        std::vector<std::string> arguments{"stop", sleeper.pidText(), "--yes"};
        if (std::string(yes) == "--force") arguments.push_back("--force");
        EXPECT_EQ(run(arguments), 69);
        EXPECT_EQ(run.err, "The process has exited.\n");
    }
    EXPECT_EQ(test::processState(sleeper.pid()), 'Z') << "left to its parent to reap";
}

// While the question is open the process ends and another one takes its
// pid (the kernel hands out the pid the test chooses): the yes is refused
// with the identity check's sentence and the newcomer gets nothing.
TEST(ZentrolProgram, StopRefusesAProcessThatTookThePidWhileAsking)
{
    if (::geteuid() != 0) GTEST_SKIP() << "choosing a pid takes root";
    const test::TestLock choosing("chosen-pids");
    test::ScopedZentrolHome home;
    auto sleeper = std::make_unique<Sleeper>();
    const pid_t pid = sleeper->pid();
    std::unique_ptr<test::ProcessUnderPid> newcomer;
    Session reused;
    reused.answers = {"y"};
    reused.whileAsking = [&] {
        sleeper.reset();  // killed and reaped
        // Start times count clock ticks: the newcomer must start in a later one.
        ::usleep(30'000);
        newcomer = std::make_unique<test::ProcessUnderPid>(pid);
    };
    EXPECT_EQ(reused({"stop", std::to_string(pid), "--json"}), 69);
    ASSERT_TRUE(newcomer);
    if (newcomer->pid() != pid) GTEST_SKIP() << "the pid was taken by another process of the machine";
    const auto report = nlohmann::json::parse(reused.out);
    EXPECT_EQ(report["sent"], false);
    EXPECT_EQ(report["name"], "sleep") << "the process the question named";
    EXPECT_EQ(report["message"], "The process has exited, and its PID now belongs to another process.");
    ::usleep(100'000);
    EXPECT_TRUE(test::runsOrSleeps(pid)) << "the newcomer is neither stopped nor ended, but " << test::processState(pid);
}

TEST(ZentrolProgram, StopRefusesTheSystemsProcesses)
{
    test::ScopedZentrolHome home;
    const auto init = LiveProcessIdentity::read(1);
    ASSERT_TRUE(init);
    Session run;
    EXPECT_EQ(run({"stop", "1", "--yes"}), 69);
    EXPECT_EQ(run.err, init->name + " is part of the operating system.\n");

    Session missing;
    EXPECT_EQ(missing({"stop", std::to_string(test::exitedPID()), "-y"}), 69);
    EXPECT_TRUE(missing.err.starts_with("No process has the PID ")) << missing.err;

    // A daemon of the system's, as root sees it.
    Session daemon;
    daemon.program.machine.identity = [](int32_t) {
        return LiveProcessIdentity{Date::fromTimeIntervalSince1970(1), "journald", "/usr/lib/systemd/systemd-journald", ::geteuid()};
    };
    EXPECT_EQ(daemon({"stop", "4242", "-y"}), 69);
    EXPECT_EQ(daemon.err, "journald is part of the operating system.\n");
}

}  // namespace
}  // namespace zentrol
