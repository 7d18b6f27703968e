#include <gtest/gtest.h>

#include "core/network/docker/DockerGrouping.h"

namespace zentrol {
namespace {

DockerContainer c(std::string name, std::optional<std::string> project, std::optional<std::string> service,
                  DockerContainerState state = DockerContainerState::running, std::vector<DockerPort> ports = {})
{
    DockerContainer out;
    out.id = name + "-id";
    out.name = std::move(name);
    out.state = state;
    out.composeProject = std::move(project);
    out.composeService = std::move(service);
    out.ports = std::move(ports);
    return out;
}

std::vector<std::string> titles(const std::vector<DockerProject>& projects)
{
    std::vector<std::string> out;
    for (const auto& p : projects) out.push_back(p.title());
    return out;
}

std::vector<std::string> dockerGroupingNames(const DockerProject& project)
{
    std::vector<std::string> out;
    for (const auto& x : project.containers) out.push_back(x.name);
    return out;
}

TEST(DockerGrouping, ProjectsInFileBrowserOrderThenStandalone)
{
    EXPECT_TRUE(DockerGrouping::projects({}).empty());
    const auto projects = DockerGrouping::projects(
        {c("1", "b", "s"), c("2", "A", "s"), c("3", "a10", "s"), c("4", std::nullopt, "lonely"), c("5", "a2", "s")});
    EXPECT_EQ(titles(projects), (std::vector<std::string>{"A", "a2", "a10", "b", "Standalone"}));
    EXPECT_EQ(projects.back().id(), "\x1Fstandalone");
    EXPECT_EQ(projects.back().name, std::nullopt);
    EXPECT_EQ(projects.front().id(), "A");

    const auto only = DockerGrouping::projects({c("x", std::nullopt, std::nullopt)});
    ASSERT_EQ(only.size(), 1u);
    EXPECT_EQ(only[0].title(), "Standalone");
    EXPECT_EQ(only[0].id().size(), 11u);
}

TEST(DockerGrouping, RunningContainersFirstThenByDisplayName)
{
    using S = DockerContainerState;
    const auto projects = DockerGrouping::projects({c("api-old", "p", "api", S::exited), c("web", "p", "web"),
                                                    c("r1", "p", "worker"), c("zeta", "p", std::nullopt),
                                                    c("api", "p", "api", S::restarting), c("r2", "p", "worker"),
                                                    c("r3", "p", "worker", S::paused), c("alpha", "p", std::nullopt)});
    ASSERT_EQ(projects.size(), 1u);
    EXPECT_EQ(dockerGroupingNames(projects[0]),
              (std::vector<std::string>{"alpha", "api", "web", "r1", "r2", "zeta", "api-old", "r3"}));
    EXPECT_EQ(projects[0].runningCount(), 6);
}

TEST(DockerGrouping, PublisherOfAHostPort)
{
    using S = DockerContainerState;
    const std::vector<DockerContainer> list = {
        c("paused", std::nullopt, std::nullopt, S::paused, {{80, 8080, "tcp", std::nullopt}}),
        c("private", std::nullopt, std::nullopt, S::running, {{8080, std::nullopt, "tcp", std::nullopt}}),
        c("first", std::nullopt, std::nullopt, S::running, {{80, 8080, "tcp", std::nullopt}}),
        c("second", std::nullopt, std::nullopt, S::running, {{81, 8080, "tcp", std::nullopt}}),
    };
    EXPECT_EQ(DockerGrouping::container(8080, list)->name, "first");
    EXPECT_EQ(DockerGrouping::container(80, list), std::nullopt);
}

}  // namespace
}  // namespace zentrol
