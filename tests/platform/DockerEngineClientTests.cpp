#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>

#include "core/network/docker/DockerContainerStats.h"
#include "tests/support/FakeDockerEngine.h"
#include "tests/support/LiveDockerEngine.h"
#include "tests/support/TestSupport.h"
#include "platform/linux/DockerEngineClient.h"

namespace zentrol {
namespace {

const std::string containerID = "8dfafdbc3a40e1a4f5b2b3f2e6c5d0a1b2c3d4e5f60718293a4b5c6d7e8f9012";
const std::string requestTail = " HTTP/1.1\r\nHost: docker\r\nUser-Agent: Zentrol\r\nAccept: application/json\r\n";

struct DockerEngineFixture : ::testing::Test {
    test::TempDir dir;
    test::FakeDockerEngine engine{dir.file("docker.sock")};
    DockerEngineClient client{engine.socketPath(), DockerEngineClient::Timeouts{0.5, 0.5, 0.5}};
};

TEST_F(DockerEngineFixture, ListsContainersFromAChunkedAnswer)
{
    const std::string body = test::readFile(test::fixturePath("docker/containers.json"));
    engine.on("GET", "/containers/json?all=1",
              {test::FakeDockerEngine::chunkedResponse(200, {body.substr(0, 100), body.substr(100)})});
    const auto result = client.containers();
    ASSERT_TRUE(result.hasValue()) << result.error().message;
    ASSERT_EQ(result->size(), 2u);
    EXPECT_EQ((*result)[0].name, "shop-web-1");
    EXPECT_EQ(engine.requests(),
              std::vector<std::string>{"GET /containers/json?all=1" + requestTail + "Connection: close\r\n\r\n"});
}

TEST_F(DockerEngineFixture, StatisticsGiveCPUAndMemoryAgainstTheLimit)
{
    const std::string path = "/containers/" + containerID + "/stats?stream=false&one-shot=true";
    engine.on("GET", path, {{test::FakeDockerEngine::response(200, test::readFile(test::fixturePath("docker/stats.json")))}});
    const auto raw = client.stats(containerID);
    ASSERT_TRUE(raw);
    DockerCPUCalculator calculator;
    const auto stats = calculator.stats(containerID, *raw);
    EXPECT_EQ(stats.cpuPercent, 100.0);  // (1e9 / 4e9) × 4 CPUs
    EXPECT_EQ(stats.memoryUsed, 100663296u);
    EXPECT_EQ(stats.memoryLimit, 1073741824u);
    EXPECT_EQ(stats.memoryFraction(), 100663296.0 / 1073741824.0);
    EXPECT_EQ(engine.requests(), std::vector<std::string>{"GET " + path + requestTail + "Connection: close\r\n\r\n"});

    EXPECT_EQ(client.stats("not-an-id"), std::nullopt);
    EXPECT_EQ(engine.requests().size(), 1u);  // nothing sent for a bad id
    EXPECT_EQ(client.stats(std::string(12, 'a')), std::nullopt);  // the engine's 404
}

TEST_F(DockerEngineFixture, ActionsSendTheirExactRequests)
{
    for (const auto action : EnumCases<DockerContainerAction>::all) {
        const std::string path = *DockerAPI::actionPath(containerID, action);
        engine.on("POST", path, {{"HTTP/1.1 204 No Content\r\nApi-Version: 1.45\r\n\r\n"}});
        const auto result = client.perform(containerID, action);
        EXPECT_TRUE(result.hasValue()) << path;
    }
    const auto requests = engine.requests();
    ASSERT_EQ(requests.size(), 3u);
    const std::string post = requestTail + "Content-Length: 0\r\nConnection: close\r\n\r\n";
    EXPECT_EQ(requests[0], "POST /containers/" + containerID + "/start" + post);
    EXPECT_EQ(requests[1], "POST /containers/" + containerID + "/stop?t=10" + post);
    EXPECT_EQ(requests[2], "POST /containers/" + containerID + "/restart?t=10" + post);
}

TEST_F(DockerEngineFixture, RefusalsBecomeSentences)
{
    engine.on("POST", "/containers/" + containerID + "/start",
              {{test::FakeDockerEngine::response(404, R"({"message":"No such container: 8dfafdbc3a40"})", "Not Found")}});
    engine.on("POST", "/containers/" + containerID + "/stop?t=10",
              {{test::FakeDockerEngine::response(500, "", "Internal Server Error")}});
    engine.on("GET", "/containers/json?all=1", {{"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n{\"a\":"}});

    auto result = client.perform(containerID, DockerContainerAction::start);
    ASSERT_FALSE(result.hasValue());
    EXPECT_EQ(result.error().kind, DockerEngineError::Kind::api);
    EXPECT_EQ(result.error().message, "No such container: 8dfafdbc3a40");
    result = client.perform(containerID, DockerContainerAction::stop);
    EXPECT_EQ(result.error().message, "Docker answered 500.");
    EXPECT_EQ(client.containers().error(), DockerEngineError::unreadable());

    // An id that could reach the request line is never sent.
    const auto requestsBefore = engine.requests().size();
    for (const char* bad : {"../../../../version", "0123456789AB", "0123456789ab HTTP/1.1\r\nX: y"})
        EXPECT_EQ(client.perform(bad, DockerContainerAction::start).error(), DockerEngineError::unreadable()) << bad;
    EXPECT_EQ(engine.requests().size(), requestsBefore);
}

TEST_F(DockerEngineFixture, BrokenAnswersAreUnreadable)
{
    const std::vector<std::vector<std::string>> answers = {
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", "ffffffffffffffff\r\n[]\r\n0\r\n\r\n"},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", "7fffffffffffffff\r\n[]\r\n0\r\n\r\n"},
        {"SSH-2.0-OpenSSH\r\n\r\n"},
        {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n"},
        {},
    };
    for (const auto& pieces : answers) {
        engine.on("GET", "/containers/json?all=1", {pieces});
        EXPECT_EQ(client.containers().error(), DockerEngineError::unreadable()) << (pieces.empty() ? "" : pieces[0]);
    }
}

TEST_F(DockerEngineFixture, OversizedAnswersAreRefused)
{
    const std::string big(DockerEngineClient::maxResponseBytes, ' ');
    engine.on("GET", "/containers/json?all=1", {{test::FakeDockerEngine::response(200, "[]" + big)}});
    EXPECT_EQ(client.containers().error(), DockerEngineError::unreadable());
}

TEST_F(DockerEngineFixture, SilenceIsATimeout)
{
    engine.on("GET", "/containers/json?all=1", {{}, true});
    EXPECT_EQ(client.containers().error(), DockerEngineError::timedOut());
    EXPECT_EQ(DockerEngineError::timedOut().message, "Docker didn\xE2\x80\x99t answer in time.");
}

TEST(DockerEngineClient, NoEngineMeansNotRunning)
{
    test::TempDir dir;
    EXPECT_EQ(DockerEngineClient(dir.file("docker.sock")).containers().error(), DockerEngineError::notRunning());
    EXPECT_EQ(DockerEngineError::notRunning().message, "Docker isn\xE2\x80\x99t running.");
    EXPECT_EQ(DockerEngineClient("/" + std::string(107, 'x')).containers().error(), DockerEngineError::notRunning());
    // A socket nobody accepts on.
    test::writeFile(dir.file("plain"), "");
    EXPECT_EQ(DockerEngineClient(dir.file("plain")).containers().error(), DockerEngineError::notRunning());
}

TEST(DockerEngineClient, PathsUpTo107BytesConnect)
{
    test::TempDir dir;
    std::string path = dir.path() + "/";
    path += std::string(DockerEngineClient::maxSocketPathBytes - path.size(), 's');
    ASSERT_EQ(path.size(), 107u);
    test::FakeDockerEngine engine(path);
    engine.on("GET", "/containers/json?all=1", {{test::FakeDockerEngine::response(200, "[]")}});
    const auto result = DockerEngineClient(path).containers();
    ASSERT_TRUE(result.hasValue());
    EXPECT_TRUE(result->empty());
}

TEST(DockerEngineClient, LocatesTheFirstSocketAndNamesItsEngine)
{
    test::TempDir dir;
    std::filesystem::create_directories(dir.file("home/.docker/desktop"));
    test::FakeDockerEngine desktop(dir.file("home/.docker/desktop/docker.sock"));
    std::filesystem::create_directories(dir.file("run"));
    std::filesystem::create_symlink(desktop.socketPath(), dir.file("run/docker.sock"));
    test::writeFile(dir.file("not-a-socket.sock"), "");

    const std::vector<DockerSocketCandidate> candidates = {
        {dir.file("missing.sock"), "Colima", std::nullopt},
        {dir.file("not-a-socket.sock"), "Colima", std::nullopt},
        {dir.file("run/docker.sock"), "Docker", std::nullopt},
        {desktop.socketPath(), "Docker Desktop", std::nullopt},
    };
    const auto found = DockerEngineClient::locate(candidates);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->path, dir.file("run/docker.sock"));
    EXPECT_EQ(found->engine, "Docker Desktop");
    EXPECT_EQ(found->appBundleID, "com.docker.docker");
    EXPECT_FALSE(DockerEngineClient::locate({candidates[0], candidates[1]}));
}

// Against the machine's own engine, when one runs.
TEST(DockerEngineClient, ListsARealEngineWhenThereIsOne)
{
    const auto found = DockerEngineClient::locate();
    if (!found) GTEST_SKIP() << "no Docker engine on this machine";
    const auto result = DockerEngineClient(found->path).containers();
    if (!result.hasValue()) GTEST_SKIP() << result.error().message;
    for (const auto& c : *result) EXPECT_FALSE(c.id.empty());
}

// A private engine that did not start is skipped with what it lacked, in a
// sentence: its gravest word from its log (logfmt or plain), never a line
// of its progress.
TEST(LiveDockerEngine, AnEngineThatDidNotStartSaysWhatItLacked)
{
    const std::string startingUp = R"(time="2027-01-02T00:00:26.37Z" level=info msg="Starting up")" "\n";
    const std::string warned =
        R"(time="2027-01-02T00:00:26.38Z" level=warning msg="Error while setting daemon root propagation" dir=/x)" "\n";
    const struct {
        const char* name;
        std::string log;
        bool ended;
        std::string reason;
    } cases[] = {
        {"a fatal error in logfmt",
         startingUp + R"(time="2027-01-02T00:00:27Z" level=fatal msg="failed to start daemon: Devices cgroup isn't mounted")" "\n",
         true, "the private Docker engine could not start: “failed to start daemon: Devices cgroup isn't mounted”"},
        {"an error with quotes of its own",
         startingUp + R"(time="x" level=error msg="failed to mount overlay: \"invalid argument\"." storage-driver=overlay2)" "\n" +
             startingUp,
         true, "the private Docker engine could not start: “failed to mount overlay: \"invalid argument\"”"},
        {"its last words plain, after a warning", startingUp + warned + "mkdir /x/exec: not a directory\n", true,
         "the private Docker engine could not start: “mkdir /x/exec: not a directory”"},
        {"no word of why", startingUp, true, "the private Docker engine ended without saying why"},
        {"still starting", startingUp + startingUp, false,
         "the private Docker engine did not answer on its socket within 30 s"},
        {"still starting, after an error", startingUp + R"(level=error msg="no route to the registry")" "\n", false,
         "the private Docker engine did not answer on its socket within 30 s; it said “no route to the registry”"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(test::LiveDockerEngine::notStartedReason(c.log, c.ended), c.reason);
    }
}

// The client against a private engine: the list with Compose labels and
// ports, statistics of a running container, the three actions, and the
// engine's own refusal sentence.
TEST(DockerEngineClientLive, ListsStatsActionsAndRefusalsOfARealEngine)
{
    test::LiveDockerEngine engine;
    if (!engine.running()) GTEST_SKIP() << engine.skipReason();
    const auto id = engine.run({"--name", "zt-client", "--label", "com.docker.compose.project=zt", "--label",
                                "com.docker.compose.service=api", "zentrol-test:latest", "sleep", "3600"});
    ASSERT_TRUE(id);
    const DockerEngineClient client(engine.socketPath());

    const auto list = client.containers();
    ASSERT_TRUE(list.hasValue()) << list.error().message;
    ASSERT_EQ(list->size(), 1u);
    const DockerContainer& c = list->front();
    EXPECT_EQ(c.id, *id);
    EXPECT_EQ(c.name, "zt-client");
    EXPECT_EQ(c.state, DockerContainerState::running);
    EXPECT_EQ(c.composeProject, "zt");
    EXPECT_EQ(c.composeService, "api");

    const auto raw = client.stats(*id);
    ASSERT_TRUE(raw);
    DockerCPUCalculator calculator;
    const auto stats = calculator.stats(*id, *raw);
    ASSERT_TRUE(stats.memoryUsed);
    EXPECT_GT(*stats.memoryUsed, 0u);

    const struct {
        DockerContainerAction action;
        const char* state;
    } steps[] = {{DockerContainerAction::stop, "exited"},
                 {DockerContainerAction::start, "running"},
                 {DockerContainerAction::restart, "running"}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.state);
        const auto done = client.perform(*id, step.action);
        EXPECT_TRUE(done.hasValue()) << done.error().message;
        EXPECT_EQ(engine.state(*id), step.state);
    }
    // Starting a running container is the engine's 304: success.
    EXPECT_TRUE(client.perform(*id, DockerContainerAction::start).hasValue());

    const std::string gone(64, 'e');
    const auto refused = client.perform(gone, DockerContainerAction::start);
    ASSERT_FALSE(refused.hasValue());
    EXPECT_EQ(refused.error().message, "No such container: " + gone);
    EXPECT_EQ(client.perform("NOT-AN-ID", DockerContainerAction::stop).error(), DockerEngineError::unreadable());
}

}  // namespace
}  // namespace zentrol
