#include <gtest/gtest.h>

#include "core/network/docker/DockerSocket.h"

namespace zentrol {
namespace {

const auto& mac = DockerSocket::Profile::macOSProfile();

std::vector<std::string> paths(const std::vector<DockerSocketCandidate>& list)
{
    std::vector<std::string> out;
    for (const auto& c : list) out.push_back(c.path);
    return out;
}

TEST(DockerSocket, FixedCandidatesInOrder)
{
    const auto list = DockerSocket::candidates("/Users/me", {}, mac);
    EXPECT_EQ(paths(list), (std::vector<std::string>{"/Users/me/.docker/run/docker.sock",
                                                     "/Users/me/.orbstack/run/docker.sock",
                                                     "/Users/me/.colima/default/docker.sock",
                                                     "/Users/me/.colima/docker.sock", "/Users/me/.rd/docker.sock",
                                                     "/var/run/docker.sock"}));
    EXPECT_EQ(list[0], (DockerSocketCandidate{"/Users/me/.docker/run/docker.sock", "Docker Desktop", "com.docker.docker"}));
    EXPECT_EQ(list[1].appBundleID, "dev.kdrag0n.MacVirt");
    EXPECT_EQ(list[5].engine, "Docker");
    EXPECT_EQ(paths(DockerSocket::candidates("/Users/me/", {}, mac)), paths(list));
    EXPECT_EQ(DockerSocket::candidates("", {}, mac)[0].path, "/.docker/run/docker.sock");
}

TEST(DockerSocket, DockerHostComesFirstAndWinsOverItsDuplicate)
{
    auto list = DockerSocket::candidates("/Users/me", {{"DOCKER_HOST", "unix:///var/run/docker.sock"}}, mac);
    ASSERT_EQ(list.size(), 6u);
    EXPECT_EQ(list[0], (DockerSocketCandidate{"/var/run/docker.sock", "Docker", std::nullopt}));

    list = DockerSocket::candidates("/Users/me", {{"DOCKER_HOST", "unix:///Users/me/.docker/run/docker.sock"}}, mac);
    ASSERT_EQ(list.size(), 6u);
    EXPECT_EQ(list[0], (DockerSocketCandidate{"/Users/me/.docker/run/docker.sock", "Docker Desktop", std::nullopt}));
    EXPECT_EQ(list[1].engine, "OrbStack");

    for (const char* value : {"tcp://127.0.0.1:2375", "UNIX:///x.sock", "unix://"})
        EXPECT_EQ(DockerSocket::candidates("/Users/me", {{"DOCKER_HOST", value}}, mac).size(), 6u) << value;
}

TEST(DockerSocket, LinuxProfileAddsTheRuntimeFolderAndSystemSocket)
{
    const auto& linux = DockerSocket::Profile::linuxProfile();
    auto list = DockerSocket::candidates("/home/me", {{"XDG_RUNTIME_DIR", "/run/user/1000"}}, linux);
    EXPECT_EQ(paths(list), (std::vector<std::string>{"/home/me/.docker/desktop/docker.sock",
                                                     "/home/me/.colima/default/docker.sock",
                                                     "/home/me/.colima/docker.sock", "/home/me/.rd/docker.sock",
                                                     "/run/user/1000/docker.sock", "/var/run/docker.sock"}));
    list = DockerSocket::candidates("/home/me", {{"XDG_RUNTIME_DIR", "relative"}}, linux);
    EXPECT_EQ(list.size(), 5u);
}

TEST(DockerSocket, EngineNames)
{
    EXPECT_EQ(DockerSocket::engineName("/Users/me/.colima/x/.docker/run/docker.sock"), "Colima");
    EXPECT_EQ(DockerSocket::engineName("/var/run/docker.sock"), "Docker");
    EXPECT_EQ(DockerSocket::engineName("/home/me/.docker/desktop/docker.sock"), "Docker Desktop");
    EXPECT_EQ(DockerSocket::appBundleID("OrbStack"), "dev.kdrag0n.MacVirt");
    EXPECT_EQ(DockerSocket::appBundleID("Docker"), std::nullopt);
}

}  // namespace
}  // namespace zentrol
