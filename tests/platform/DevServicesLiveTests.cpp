// Development services against real processes on this machine: a Python
// web server on a loopback port and a node process inside a project.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "core/common/AtomicFile.h"
#include "core/common/ZentrolPaths.h"
#include "core/network/ports/DevProcessList.h"
#include "core/network/ports/DevProject.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"
#include "platform/linux/ListeningSocketReader.h"
#include "platform/linux/ProjectFolders.h"

namespace zentrol {
namespace {

using test::onPath;
using test::waitFor;

std::vector<ListeningSocket> socketsOf(pid_t pid, const std::vector<ListeningSocket>& list)
{
    std::vector<ListeningSocket> out;
    for (const auto& s : list)
        if (s.pid == pid) out.push_back(s);
    return out;
}

TEST(PortLookupLive, FindsAPythonWebServerByLooseQueries)
{
    if (!onPath("python3")) GTEST_SKIP() << "python3 is not installed";
    // 30001 unless another program holds it; every candidate starts with "3000".
    // Other tests serve on 30001 too: take turns with them on it.
    const test::PortLock turn(30001);
    const auto before = ListeningSocketReader::read(false);
    uint16_t port = 30001;
    while (port < 30010 && !PortIndex::sockets(port, before).empty()) ++port;
    ASSERT_LT(port, 30010);

    test::TempDir dir;
    test::ChildProcess server({"python3", "-m", "http.server", std::to_string(port), "--bind", "127.0.0.1"},
                              dir.path());
    ASSERT_TRUE(server.started());
    std::vector<ListeningSocket> list;
    ASSERT_TRUE(waitFor(server, [&] {
        list = ListeningSocketReader::read(false);
        return !socketsOf(server.pid(), list).empty();
    }));

    const auto expectServer = [&](std::string_view query) {
        const auto found = socketsOf(server.pid(), PortIndex::search(query, list));
        ASSERT_EQ(found.size(), 1u) << query;
        EXPECT_EQ(found[0].proto, SocketProtocol::tcp);
        EXPECT_EQ(found[0].endpointText(), "127.0.0.1:" + std::to_string(port));
        EXPECT_TRUE(found[0].isLoopback());
        EXPECT_EQ(found[0].processName.substr(0, 6), "python");
    };
    expectServer("3000");
    expectServer(std::to_string(port));
    expectServer("localhost:" + std::to_string(port));
    EXPECT_EQ(PortQuery::parse(std::to_string(port)), port);

    EXPECT_EQ(PortQuery::parse(":5432"), 5432);
    if (PortIndex::sockets(5432, before).empty()) {
        EXPECT_TRUE(PortIndex::sockets(5432, list).empty());
    }
    for (const char* nothing : {"0", "70000"}) {
        EXPECT_EQ(PortQuery::parse(nothing), std::nullopt) << nothing;
        EXPECT_TRUE(PortIndex::search(nothing, list).empty()) << nothing;
    }
}

TEST(DevServersLive, NodeInsideNodeModulesBelongsToItsProject)
{
    if (!onPath("node")) GTEST_SKIP() << "node is not installed";
    test::TempDir dir;
    const std::string app = dir.path() + "/ws/app";
    test::writeFile(app + "/package.json", "{\"name\":\"app\"}\n");
    std::filesystem::create_directories(app + "/node_modules/.bin");

    test::ChildProcess node({"node", "-e", "setInterval(() => {}, 1000)"}, app + "/node_modules/.bin");
    ASSERT_TRUE(node.started());
    ProcessRow row;
    row.sample.pid = node.pid();
    ASSERT_TRUE(waitFor(node, [&] {
        const auto comm = AtomicFile::read("/proc/" + std::to_string(node.pid()) + "/comm", 256);
        row.sample.name = comm ? comm->bytes.substr(0, comm->bytes.find('\n')) : "";
        return row.sample.name == "node";
    }));
    row.sample.path = std::filesystem::read_symlink("/proc/" + std::to_string(node.pid()) + "/exe").string();
    row.sample.cpuTimeNs = 0;

    EXPECT_EQ(ProjectFolders::workingDirectory(node.pid()),
              std::filesystem::canonical(app + "/node_modules/.bin").string());
    const auto servers = DevProcessList::build({row}, ListeningSocketReader::read(false),
                                               [](int32_t pid) { return ProjectFolders::workingDirectory(pid); });
    ASSERT_EQ(servers.size(), 1u);
    EXPECT_EQ(servers[0].kind, DevServerKind::node);

    const auto projects = ProjectGrouping::group(servers, ZentrolPaths::homeFolder(), ProjectFolders::markerProbe(),
                                                 ProjectGrouping::Profile::linuxProfile());
    ASSERT_EQ(projects.size(), 1u);
    EXPECT_EQ(projects[0].name, "app");
    EXPECT_EQ(projects[0].root, std::filesystem::canonical(app).string());
    EXPECT_EQ(projects[0].processes[0].pid, node.pid());
}

TEST(ProjectFolders, MarkerProbeAndWorkingDirectory)
{
    test::TempDir dir;
    test::writeFile(dir.file("repo/.git/HEAD"), "ref: refs/heads/main\n");
    test::writeFile(dir.file("repo/pkg/package.json"), "{}");
    std::filesystem::create_directories(dir.file("plain"));
    std::filesystem::create_symlink("/nonexistent", dir.file("plain/Gemfile"));
    const auto probe = ProjectFolders::markerProbe();
    EXPECT_EQ(probe(dir.file("repo")), ProjectMarker::repository);
    EXPECT_EQ(probe(dir.file("repo/pkg")), ProjectMarker::manifest);
    EXPECT_EQ(probe(dir.file("plain")), std::nullopt);
    EXPECT_EQ(probe(dir.file("missing")), std::nullopt);

    EXPECT_EQ(ProjectFolders::workingDirectory(::getpid()), std::filesystem::current_path().string());
    EXPECT_EQ(ProjectFolders::workingDirectory(0), std::nullopt);
    EXPECT_EQ(ProjectFolders::workingDirectory(::getpid(), dir.path()), std::nullopt);
}

}  // namespace
}  // namespace zentrol
