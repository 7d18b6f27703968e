#include <gtest/gtest.h>

#include <set>

#include "core/network/ports/DevProject.h"

namespace zentrol {
namespace {

const auto& mac = ProjectGrouping::Profile::macOSProfile();

// Answers from a prepared set of marker files, and records every question.
struct FakeProbe {
    std::set<std::string> files;
    std::vector<std::string> asked;

    MarkerProbe probe()
    {
        return [this](const std::string& folder) -> std::optional<ProjectMarker> {
            asked.push_back(folder);
            for (auto name : ProjectMarkers::repositoryFiles())
                if (files.contains(folder + "/" + std::string(name))) return ProjectMarker::repository;
            for (auto name : ProjectMarkers::manifestFiles())
                if (files.contains(folder + "/" + std::string(name))) return ProjectMarker::manifest;
            return std::nullopt;
        };
    }
};

std::optional<std::string> root(const std::string& cwd, std::set<std::string> files = {})
{
    FakeProbe fake{std::move(files), {}};
    return ProjectGrouping::projectRoot(cwd, "/Users/me", fake.probe(), mac);
}

TEST(ProjectGrouping, MarkersDecideTheRoot)
{
    EXPECT_EQ(root("/Users/me/code/app", {"/Users/me/code/app/package.json"}), "/Users/me/code/app");
    EXPECT_EQ(root("/Users/me/code/app/node_modules/.bin", {"/Users/me/code/app/package.json"}),
              "/Users/me/code/app");
    EXPECT_EQ(root("/Users/me/mono/packages/web", {"/Users/me/mono/.git", "/Users/me/mono/packages/web/package.json"}),
              "/Users/me/mono");
    EXPECT_EQ(root("/Users/me/a/b", {"/Users/me/a/b/package.json", "/Users/me/a/package.json"}), "/Users/me/a/b");
    EXPECT_EQ(root("/Users/me/x", {"/Users/me/.git"}), "/Users/me/x");
}

TEST(ProjectGrouping, NeverProbesHomeOrAboveAndStopsAtARepository)
{
    FakeProbe fake{{"/Users/me/code/app/.git"}, {}};
    ProjectGrouping::projectRoot("/Users/me/code/app/src/deep", "/Users/me", fake.probe(), mac);
    EXPECT_EQ(fake.asked, (std::vector<std::string>{"/Users/me/code/app/src/deep", "/Users/me/code/app/src",
                                                    "/Users/me/code/app"}));
    fake = FakeProbe{{}, {}};
    ProjectGrouping::projectRoot("/Users/me/x/node_modules/y", "/Users/me", fake.probe(), mac);
    EXPECT_EQ(fake.asked, (std::vector<std::string>{"/Users/me/x"}));
}

TEST(ProjectGrouping, FallbackAndSystemFolders)
{
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"/Users/me/x/src", "/Users/me/x"},
        {"/Users/me/x/Build", "/Users/me/x"},
        {"/Users/me/src", "/Users/me/src"},
        {"/Users/me/x/src/lib", "/Users/me/x"},
        {"/Users/me", std::nullopt},
        {"/", std::nullopt},
        {"/usr/local/lib", std::nullopt},
        {"/private/tmp/x", std::nullopt},
        {"/opt/homebrew/Cellar/redis/7.2", std::nullopt},
        {"/opt/homebrew/var", "/opt/homebrew/var"},
        {"/Users/me//app/", "/Users/me/app"},
        {"/Users/me/target/x", std::nullopt},
        {"/Systemd/x", "/Systemd/x"},
    };
    for (const auto& [cwd, expected] : cases) {
        EXPECT_EQ(root(cwd), expected) << cwd;
        EXPECT_EQ(ProjectGrouping::projectRoot(cwd, "/Users/me", MarkerProbe{}, mac), expected) << cwd;
    }
}

TEST(ProjectGrouping, LinuxProfileRefusesPackagedSoftwareButNotTemporaryFolders)
{
    const auto& linux = ProjectGrouping::Profile::linuxProfile();
    EXPECT_EQ(ProjectGrouping::projectRoot("/opt/app/bin", "/home/me", {}, linux), std::nullopt);
    EXPECT_EQ(ProjectGrouping::projectRoot("/snap/code/12", "/home/me", {}, linux), std::nullopt);
    EXPECT_EQ(ProjectGrouping::projectRoot("/var/lib/postgresql/15/main", "/home/me", {}, linux), std::nullopt);
    EXPECT_EQ(ProjectGrouping::projectRoot("/tmp/ws/app/node_modules/.bin", "/home/me", {}, linux), "/tmp/ws/app");
    EXPECT_EQ(ProjectGrouping::projectRoot("/home/me/code/site", "/home/me", {}, linux), "/home/me/code/site");
}

DevProcess process(int32_t pid, std::optional<std::string> cwd, std::vector<uint16_t> ports = {},
                   DevServerKind kind = DevServerKind::node)
{
    DevProcess p;
    p.pid = pid;
    p.name = "p" + std::to_string(pid);
    p.kind = kind;
    p.cwd = std::move(cwd);
    p.ports = std::move(ports);
    return p;
}

TEST(ProjectGrouping, GroupsOrdersAndSums)
{
    EXPECT_TRUE(ProjectGrouping::group({}, "/Users/me", {}, mac).empty());

    auto a = process(30, "/Users/me/Alpha");
    auto b1 = process(20, "/Users/me/beta", {5173, 3000}, DevServerKind::node);
    auto b2 = process(10, "/Users/me/beta/src", {3000}, DevServerKind::database);
    b1.cpuPercent = 1.5;
    b2.cpuPercent = 2.0;
    b1.memoryBytes = UINT64_MAX;
    b2.memoryBytes = 2;
    auto lone = process(40, std::nullopt);
    auto system = process(50, "/usr/local");

    const auto projects = ProjectGrouping::group({lone, a, b1, system, b2}, "/Users/me", {}, mac);
    ASSERT_EQ(projects.size(), 3u);
    EXPECT_EQ(projects[0].name, "beta");
    EXPECT_EQ(projects[0].root, "/Users/me/beta");
    ASSERT_EQ(projects[0].processes.size(), 2u);
    EXPECT_EQ(projects[0].processes[0].pid, 10);
    EXPECT_EQ(projects[0].ports(), (std::vector<uint16_t>{3000, 5173}));
    EXPECT_EQ(projects[0].kinds(), (std::vector<DevServerKind>{DevServerKind::database, DevServerKind::node}));
    EXPECT_DOUBLE_EQ(projects[0].totalCPUPercent(), 3.5);
    EXPECT_EQ(projects[0].totalMemoryBytes(), 1u);  // wraps
    EXPECT_EQ(projects[1].name, "Alpha");
    EXPECT_EQ(projects[2].name, "Other");
    EXPECT_EQ(projects[2].root, "");
    EXPECT_EQ(projects[2].processes.size(), 2u);

    const auto idle = ProjectGrouping::group({process(1, "/Users/me/beta"), process(2, "/Users/me/Alpha")}, "/Users/me",
                                             {}, mac);
    EXPECT_EQ(idle[0].name, "Alpha");
    EXPECT_EQ(idle[1].name, "beta");
}

TEST(AbbreviatedHomePath, ShortensOnlyInsideHome)
{
    EXPECT_EQ(abbreviatedHomePath("/Users/me/code/app", "/Users/me"), "~/code/app");
    EXPECT_EQ(abbreviatedHomePath("/Users/me", "/Users/me/"), "~");
    EXPECT_EQ(abbreviatedHomePath("/Users/meg/x", "/Users/me"), "/Users/meg/x");
    EXPECT_EQ(abbreviatedHomePath("/opt/x", "/Users/me"), "/opt/x");
    EXPECT_EQ(abbreviatedHomePath("/x", ""), "/x");
}

}  // namespace
}  // namespace zentrol
