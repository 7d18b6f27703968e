// The port scan and the stops it leads to, against real processes: a
// Python web server on a loopback port, stopped only while its pid still
// names the process the scan listed.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <thread>

#include "core/network/docker/DockerGrouping.h"
#include "platform/linux/ListeningSocketReader.h"
#include "services/DockerPoll.h"
#include "services/PortScan.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FakeDockerEngine.h"
#include "tests/support/TestSupport.h"

namespace zentrol {
namespace {

constexpr uint16_t port = 30001;

ProcessRow rowOf(pid_t pid, const std::string& name, uint32_t uid)
{
    ProcessRow row;
    row.sample.pid = pid;
    row.sample.name = name;
    row.sample.uid = uid;
    row.sample.cpuTimeNs = 1;
    row.sample.path = "/usr/bin/python3";
    row.cpuPercent = 0.0;
    return row;
}

bool listening(pid_t pid, uint16_t on)
{
    const auto sockets = ListeningSocketReader::ofProcess(pid, "python3", false);
    return std::any_of(sockets.begin(), sockets.end(), [on](const auto& s) { return s.port == on; });
}

// Tests run in parallel processes: one server on a port at a time.
struct HttpServer {
    explicit HttpServer(uint16_t on = port) : lock(on), child({"python3", "-m", "http.server", std::to_string(on), "--bind", "127.0.0.1"})
    {
        ready = test::waitFor(child, [this, on] { return listening(child.pid(), on); });
    }
    test::PortLock lock;
    test::ChildProcess child;
    bool ready = false;
};

TEST(PortScan, ListsTheUsersLoopbackListenerWithItsIdentity)
{
    if (!test::onPath("python3")) GTEST_SKIP() << "no python3";
    HttpServer server;
    ASSERT_TRUE(server.ready);
    const uint32_t uid = ::geteuid();
    std::vector<ProcessRow> rows{rowOf(server.child.pid(), "python3", uid), rowOf(0, "kernel", uid)};

    const auto result = PortScan::run(rows, uid, false);
    ASSERT_EQ(result.sockets.size(), 1u);
    const auto& socket = result.sockets.front();
    EXPECT_EQ(std::string(rawValue(socket.proto)) + "  " + socket.endpointText(), "TCP  127.0.0.1:30001");
    EXPECT_TRUE(socket.isLoopback()) << "shown as \xE2\x80\x9CThis Mac only\xE2\x80\x9D";
    ASSERT_TRUE(result.identities.contains(server.child.pid()));
    EXPECT_TRUE(result.identities.at(server.child.pid()).startTime.has_value());
    ASSERT_EQ(result.devProcesses.size(), 1u) << "python is a development server";
    EXPECT_EQ(result.devProcesses[0].ports, (std::vector<uint16_t>{port}));

    // Another user's processes are never opened.
    EXPECT_TRUE(PortScan::run(rows, uid + 1, false).sockets.empty());
}

// A development server of another user is a development server all the
// same, listed without ports: its sockets are never opened.
TEST(PortScan, AnotherUsersServerIsListedWithoutItsPorts)
{
    if (access("/usr/bin/python3", X_OK) != 0 || !test::onPath("setpriv")) GTEST_SKIP() << "no /usr/bin/python3 or setpriv";
    if (::geteuid() != 0) GTEST_SKIP() << "starting a process as another user needs root";
    const uint16_t theirs = 30008;
    test::PortLock lock(theirs);
    test::ChildProcess server({"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "/usr/bin/python3", "-m",
                               "http.server", std::to_string(theirs), "--bind", "127.0.0.1"},
                              std::string("/tmp"));
    ASSERT_TRUE(test::waitFor(server, [&] { return listening(server.pid(), theirs); }));
    const std::vector<ProcessRow> rows{rowOf(server.pid(), "python3", 65534)};

    const auto mine = PortScan::run(rows, ::geteuid(), false);
    EXPECT_TRUE(mine.sockets.empty()) << "another user's sockets are never opened";
    ASSERT_EQ(mine.devProcesses.size(), 1u);
    EXPECT_EQ(mine.devProcesses[0].pid, server.pid());
    EXPECT_TRUE(mine.devProcesses[0].ports.empty());

    // Its own user sees its port.
    const auto own = PortScan::run(rows, 65534, false);
    ASSERT_EQ(own.devProcesses.size(), 1u);
    EXPECT_EQ(own.devProcesses[0].ports, (std::vector<uint16_t>{theirs}));
}

TEST(ProcessStop, EndsTheListedProcessAfterConfirmation)
{
    if (!test::onPath("python3")) GTEST_SKIP() << "no python3";
    HttpServer server;
    ASSERT_TRUE(server.ready);
    const auto scan = PortScan::run({rowOf(server.child.pid(), "python3", ::geteuid())}, ::geteuid(), false);
    const StopTarget target{server.child.pid(), "python3", scan.identities.at(server.child.pid())};
    const auto done = ProcessStop::terminate(target, ::getpid());
    ASSERT_TRUE(done) << done.error();
    EXPECT_EQ(server.child.endingSignal(), SIGTERM);
}

TEST(ProcessStop, UsesTheIdentityRecordedAtScanTimeNotTheOneAtStop)
{
    if (!test::onPath("python3")) GTEST_SKIP() << "no python3";
    HttpServer server;
    ASSERT_TRUE(server.ready);
    auto identity = *LiveProcessIdentity::read(server.child.pid());

    struct Case {
        const char* name;
        std::optional<LiveProcessIdentity> recorded;
        const char* refusal;
    };
    auto older = identity;
    older.startTime = identity.startTime->addingTimeInterval(-5);  // the pid named another process then
    auto unknown = identity;
    unknown.startTime.reset();
    const Case cases[] = {
        {"pid reused since the scan", older, "The process has exited, and its PID now belongs to another process."},
        {"no start time recorded", unknown, "Zentrol couldn\xE2\x80\x99t tell which process this is, so nothing was sent."},
        {"never scanned", std::nullopt, "Zentrol couldn\xE2\x80\x99t tell which process this is, so nothing was sent."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto done = ProcessStop::terminate({server.child.pid(), "python3", c.recorded}, ::getpid());
        ASSERT_FALSE(done);
        EXPECT_EQ(done.error(), c.refusal);
        EXPECT_FALSE(server.child.exited()) << "nothing was sent";
    }
    const auto own = ProcessStop::terminate({::getpid(), "tests", LiveProcessIdentity::read(::getpid())}, ::getpid());
    ASSERT_FALSE(own);
    EXPECT_EQ(own.error(), "Use Quit Zentrol instead.");
}

TEST(IdleStop, StopsOnlyServersStillNamedByTheirRecordedIdentity)
{
    if (!test::onPath("python3")) GTEST_SKIP() << "no python3";
    HttpServer kept(30002);
    ASSERT_TRUE(kept.ready);
    test::ChildProcess other{{"python3", "-c", "import time; time.sleep(60)"}};
    ASSERT_TRUE(test::waitFor(other, [&] { return LiveProcessIdentity::read(other.pid())->name.starts_with("python"); }));
    const uint32_t uid = ::geteuid();
    std::map<int32_t, LiveProcessIdentity> recorded{{kept.child.pid(), *LiveProcessIdentity::read(kept.child.pid())}};
    auto stale = *LiveProcessIdentity::read(other.pid());
    stale.startTime = stale.startTime->addingTimeInterval(-3);
    recorded.emplace(other.pid(), stale);

    DevProcess a{kept.child.pid(), "python3", DevServerKind::python, {}, {30002, 3000}, 0.0, 2'000'000, {}};
    DevProcess b{other.pid(), "python3-worker", DevServerKind::python, {}, {5173}, 0.0, 1'000'000, {}};
    const auto outcome = IdleStop::run({a, b}, recorded, uid, ::getpid());
    EXPECT_EQ(kept.child.endingSignal(), SIGTERM);
    EXPECT_FALSE(other.exited()) << "its pid no longer names the listed process";
    ASSERT_EQ(outcome.notStopped.size(), 1u);
    EXPECT_EQ(outcome.notStopped[0], "python3-worker") << "a skipped server is named without a reason";
    EXPECT_EQ(outcome.ports, (std::vector<uint16_t>{3000, 30002}));
    EXPECT_EQ(outcome.resultText().substr(0, 6), "Freed ");
    EXPECT_NE(outcome.resultText().find("and ports 3000, 30002"), std::string::npos) << outcome.resultText();
}

DockerContainer container(std::string id, DockerContainerState state)
{
    DockerContainer c;
    c.id = std::move(id);
    c.name = "c" + c.id.substr(0, 3);
    c.state = state;
    return c;
}

TEST(DockerMonitorModel, KeepsListsAndFiguresByTheOutcomeOfEachPoll)
{
    const DockerSocketCandidate engine{"/run/docker.sock", "Docker", std::nullopt};
    const std::string run(12, 'a'), restart(12, 'b'), paused(12, 'c');
    DockerRawStats raw;
    raw.memoryUsed = 1000;
    DockerMonitorModel model;
    EXPECT_EQ(model.availability().kind, DockerAvailability::Kind::unknown);

    ASSERT_TRUE(model.apply({DockerAvailability::running(engine),
                             std::vector{container(run, DockerContainerState::running),
                                         container(restart, DockerContainerState::running),
                                         container(paused, DockerContainerState::running)},
                             {{run, raw}, {restart, raw}, {paused, raw}}},
                            true));
    EXPECT_EQ(model.stats().size(), 3u);

    // Without figures: the restarting one keeps its own, the paused one loses it.
    model.apply({DockerAvailability::running(engine),
                 std::vector{container(run, DockerContainerState::running),
                             container(restart, DockerContainerState::restarting),
                             container(paused, DockerContainerState::paused)},
                 {}},
                true);
    EXPECT_TRUE(model.stats().contains(run)) << "a missed reading keeps the last figures";
    EXPECT_TRUE(model.stats().contains(restart));
    EXPECT_FALSE(model.stats().contains(paused));

    // A poll without statistics leaves the figures alone.
    model.apply({DockerAvailability::running(engine), std::vector{container(run, DockerContainerState::running)}, {}}, false);
    EXPECT_EQ(model.stats().size(), 2u);

    // A failed poll keeps the list; a vanished engine clears everything.
    model.apply({DockerAvailability::failed(engine, "Docker didn\xE2\x80\x99t answer in time."), std::nullopt, {}}, true);
    EXPECT_EQ(model.containers().size(), 1u);
    EXPECT_EQ(model.availability().sentence, "Docker didn\xE2\x80\x99t answer in time.");
    model.apply({DockerAvailability::noSocket(), std::vector<DockerContainer>{}, {}}, false);
    EXPECT_TRUE(model.containers().empty());
    EXPECT_TRUE(model.stats().empty());
}

TEST(DockerPoll, FailuresOfTheFakeEngineBecomeTheirSentences)
{
    test::TempDir dir;
    test::FakeDockerEngine engine(dir.file("d.sock"));
    const DockerSocketCandidate candidate{engine.socketPath(), "Docker", std::nullopt};
    engine.on("GET", "/containers/json?all=1", {{test::FakeDockerEngine::response(200, "{\"not\":\"a list\"}")}});
    auto result = DockerPoll::run(candidate, 40);
    EXPECT_EQ(result.availability, DockerAvailability::failed(candidate, "Docker sent a list Zentrol couldn\xE2\x80\x99t read."));
    EXPECT_FALSE(result.containers.has_value());

    engine.on("GET", "/containers/json?all=1",
              {{test::FakeDockerEngine::response(500, R"({"message":"engine is shutting down"})", "Internal Server Error")}});
    EXPECT_EQ(DockerPoll::run(candidate, 40).availability.sentence, "engine is shutting down");

    const std::string id(64, 'f');
    engine.on("POST", "/containers/" + id + "/stop?t=10",
              {{test::FakeDockerEngine::response(404, R"({"message":"No such container: ffff"})", "Not Found")}});
    EXPECT_EQ(DockerPoll::perform(engine.socketPath(), id, DockerContainerAction::stop), "No such container: ffff");
    engine.on("POST", "/containers/" + id + "/restart?t=10", {{test::FakeDockerEngine::response(500, "", "Oops")}});
    EXPECT_EQ(DockerPoll::perform(engine.socketPath(), id, DockerContainerAction::restart), "Docker answered 500.");
    EXPECT_EQ(DockerPoll::perform(engine.socketPath(), "NOT-AN-ID", DockerContainerAction::start),
              "Docker sent a response Zentrol couldn\xE2\x80\x99t read.");
    EXPECT_EQ(DockerPoll::perform(dir.file("nothing.sock"), id, DockerContainerAction::start), "Docker isn\xE2\x80\x99t running.");
    EXPECT_EQ(DockerPoll::run(DockerSocketCandidate{dir.file("nothing.sock"), "Docker", std::nullopt}, 0).availability.kind,
              DockerAvailability::Kind::notRunning);
    EXPECT_EQ(DockerPoll::run(std::nullopt, 0).availability.kind, DockerAvailability::Kind::noSocket);
}

}  // namespace
}  // namespace zentrol
