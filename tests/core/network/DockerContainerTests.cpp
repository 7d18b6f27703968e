#include <gtest/gtest.h>

#include "core/network/docker/DockerContainer.h"

namespace zentrol {
namespace {

DockerContainer container(std::string image, DockerContainerState state = DockerContainerState::running,
                          std::string status = "Up 2 hours")
{
    DockerContainer c;
    c.id = std::string(64, 'f');
    c.name = "web-1";
    c.image = std::move(image);
    c.state = state;
    c.status = std::move(status);
    return c;
}

TEST(DockerContainer, ShortImage)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"ghcr.io/acme/api:1.2", "acme/api:1.2"},
        {"localhost:5000/app", "localhost:5000/app"},
        {"library/team/app", "library/team/app"},
        {"registry.example.com/a/b/c@sha256:abcd", "a/b/c"},
        {"postgres:16@sha256:0123", "postgres:16"},
        {"sha256:" + std::string("0123456789abcdef") + std::string(48, '0'), "0123456789ab"},
        {"redis", "redis"},
        {"", ""},
    };
    for (const auto& [image, expected] : cases) EXPECT_EQ(container(image).shortImage(), expected) << image;
}

TEST(DockerContainer, HealthAndStatusText)
{
    auto c = container("x", DockerContainerState::running, "Up 5 minutes (healthy)");
    EXPECT_EQ(c.health(), DockerHealth::healthy);
    EXPECT_EQ(c.statusText(), "Up 5 minutes");
    EXPECT_EQ(container("x", DockerContainerState::running, "Up 1 second (Health: Starting)").health(),
              DockerHealth::starting);
    EXPECT_EQ(container("x", DockerContainerState::running, "(healthy) (UNHEALTHY)").health(), DockerHealth::unhealthy);
    EXPECT_EQ(container("x", DockerContainerState::exited, "Up").health(), std::nullopt);
    EXPECT_EQ(container("x", DockerContainerState::exited, "Exited (137) 2 hours ago (x)").statusText(),
              "Exited (137) 2 hours ago (x)");
    EXPECT_EQ(container("x", DockerContainerState::paused, "Up 3 hours (Paused)").statusText(), "Paused");
    EXPECT_EQ(container("x", DockerContainerState::restarting, " Restarting (1) 5 seconds ago").statusText(),
              "Restarting (1) 5 seconds ago");
    EXPECT_EQ(container("x", DockerContainerState::restarting, "Restarting (1) (unhealthy)").statusText(),
              "Restarting (1)");
    EXPECT_EQ(container("x", DockerContainerState::running, "  Up\t").statusText(), "Up");
}

TEST(DockerContainer, NamesAndIDs)
{
    auto c = container("x");
    EXPECT_EQ(c.shortID(), std::string(12, 'f'));
    EXPECT_EQ(c.displayName(), "web-1");
    c.composeService = "web";
    EXPECT_EQ(c.displayName(), "web");
    c.id = "abc";
    EXPECT_EQ(c.shortID(), "abc");
}

TEST(DockerContainer, PublishedPortsOnceEachAndSorted)
{
    auto c = container("x");
    c.ports = {{5432, std::nullopt, "tcp", std::nullopt},
               {53, 8053, "udp", "0.0.0.0"},
               {80, 8080, "tcp", "0.0.0.0"},
               {80, 8080, "tcp", "::"},
               {53, 8053, "tcp", "0.0.0.0"}};
    const auto published = c.publishedPorts();
    ASSERT_EQ(published.size(), 3u);
    EXPECT_EQ(published[0], (DockerPort{53, 8053, "tcp", std::nullopt}));
    EXPECT_EQ(published[1], (DockerPort{53, 8053, "udp", std::nullopt}));
    EXPECT_EQ(published[2], (DockerPort{80, 8080, "tcp", std::nullopt}));

    EXPECT_EQ((DockerPort{5432, std::nullopt, "tcp", std::nullopt}).label(), "5432/tcp");
    EXPECT_EQ((DockerPort{8080, 8080, "tcp", std::nullopt}).label(), ":8080");
    EXPECT_EQ((DockerPort{80, 8080, "tcp", std::nullopt}).label(), ":8080 \xE2\x86\x92 80");
}

TEST(DockerContainerState, RawValues)
{
    EXPECT_EQ(fromRawValue<DockerContainerState>("Running"), std::nullopt);
    EXPECT_EQ(fromRawValue<DockerContainerState>("dead"), DockerContainerState::dead);
    EXPECT_TRUE(isRunningOrRestarting(DockerContainerState::restarting));
    EXPECT_FALSE(isRunningOrRestarting(DockerContainerState::paused));
    EXPECT_EQ(fromRawValue<DockerHealth>("starting"), DockerHealth::starting);
}

}  // namespace
}  // namespace zentrol
