#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/network/docker/DockerParser.h"
#include "tests/support/TestSupport.h"

namespace zentrol {
namespace {

using json = nlohmann::json;

TEST(DockerParser, ContainerListFromTheEngine)
{
    const auto list = DockerParser::containers(test::readFile(test::fixturePath("docker/containers.json")));
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 2u);
    const auto& web = (*list)[0];
    EXPECT_EQ(web.name, "shop-web-1");
    EXPECT_EQ(web.image, "nginx:1.25");
    EXPECT_EQ(web.state, DockerContainerState::running);
    EXPECT_EQ(web.status, "Up 3 hours (healthy)");
    EXPECT_EQ(web.created, Date::fromTimeIntervalSince1970(1700000000));
    ASSERT_EQ(web.ports.size(), 2u);
    EXPECT_EQ(web.ports[0], (DockerPort{80, 8080, "tcp", "0.0.0.0"}));
    EXPECT_EQ(web.composeProject, "shop");
    EXPECT_EQ(web.composeService, "web");
    EXPECT_EQ((*list)[1].state, DockerContainerState::exited);
    EXPECT_EQ((*list)[1].composeProject, std::nullopt);
}

TEST(DockerParser, TopLevelShapes)
{
    EXPECT_EQ(DockerParser::containers("[]"), std::vector<DockerContainer>{});
    EXPECT_EQ(DockerParser::containers(R"([{"Id":""}])"), std::vector<DockerContainer>{});
    for (const char* bad : {"", "{}", "[1]", R"([{"Id":"a"},2])", "null", "\"x\"", "[", "[{\"Id\":\"\xFF\"}]"})
        EXPECT_EQ(DockerParser::containers(bad), std::nullopt) << bad;
    EXPECT_EQ(DockerParser::stats("[]"), std::nullopt);
    EXPECT_EQ(DockerParser::stats("7"), std::nullopt);
    EXPECT_EQ(DockerParser::stats("{}"), DockerRawStats{});
}

DockerContainer one(const json& o)
{
    auto c = DockerParser::container(o);
    EXPECT_TRUE(c);
    return c.value_or(DockerContainer{});
}

TEST(DockerParser, ContainerFields)
{
    EXPECT_EQ(one({{"Id", "0123456789abcdef"}, {"Names", {"/web-1"}}}).name, "web-1");
    EXPECT_EQ(one({{"Id", "0123456789abcdef"}, {"Names", {"//x"}}}).name, "/x");
    EXPECT_EQ(one({{"Id", "0123456789abcdef"}, {"Names", json::array()}}).name, "0123456789ab");
    EXPECT_EQ(one({{"Id", "0123456789abcdef"}, {"Names", {"/a", 1}}}).name, "0123456789ab");
    EXPECT_EQ(one({{"Id", "abc"}}).name, "abc");
    EXPECT_EQ(one({{"Id", "abc"}, {"Names", {""}}}).name, "");
    EXPECT_EQ(one({{"Id", "abc"}, {"State", "Running"}}).state, DockerContainerState::running);
    EXPECT_EQ(one({{"Id", "abc"}, {"State", "sleeping"}}).state, DockerContainerState::unknown);
    EXPECT_EQ(one({{"Id", "abc"}}).state, DockerContainerState::unknown);
    EXPECT_EQ(one({{"Id", "abc"}, {"Created", 86400}}).created, Date::fromTimeIntervalSince1970(86400));
    EXPECT_EQ(one({{"Id", "abc"}, {"Created", "86400"}}).created, std::nullopt);
    EXPECT_EQ(one({{"Id", "abc"}, {"Image", 5}}).image, "");
    EXPECT_EQ(one({{"Id", "abc"}, {"Ports", {{{"PrivatePort", 80}}, 5}}}).ports.size(), 0u);
    EXPECT_EQ(one({{"Id", "abc"},
                   {"Labels", {{"com.docker.compose.project", ""}, {"com.docker.compose.service", "web"}}}})
                  .composeProject,
              std::nullopt);
    const auto mixed = one({{"Id", "abc"}, {"Labels", {{"com.docker.compose.project", "p"}, {"n", 1}}}});
    EXPECT_EQ(mixed.composeProject, std::nullopt);
    EXPECT_FALSE(DockerParser::container({{"Id", 5}}));
    EXPECT_FALSE(DockerParser::container({{"Names", {"/x"}}}));
}

TEST(DockerParser, Ports)
{
    EXPECT_FALSE(DockerParser::port({{"PrivatePort", 80.5}}));
    EXPECT_FALSE(DockerParser::port({{"PrivatePort", 65536}}));
    EXPECT_FALSE(DockerParser::port({{"PrivatePort", -1}}));
    EXPECT_FALSE(DockerParser::port({{"PrivatePort", "80"}}));
    EXPECT_EQ(DockerParser::port({{"PrivatePort", 5432}}), (DockerPort{5432, std::nullopt, "tcp", std::nullopt}));
    EXPECT_EQ(DockerParser::port({{"PrivatePort", 80}, {"PublicPort", 70000}}),
              (DockerPort{80, std::nullopt, "tcp", std::nullopt}));
    EXPECT_EQ(DockerParser::port({{"PrivatePort", 0.0}, {"PublicPort", 65535}, {"Type", "udp"}, {"IP", "::"}}),
              (DockerPort{0, 65535, "udp", "::"}));
}

TEST(DockerParser, NumbersNeverOverflow)
{
    const auto u = [](const char* text) {
        const json v = json::parse(text);
        return DockerParser::uint64Value(&v);
    };
    EXPECT_EQ(u("18446744073709551615"), UINT64_MAX);
    EXPECT_EQ(u("18446744073709551616"), std::nullopt);  // 2^64, read as a real
    EXPECT_EQ(u("1e20"), std::nullopt);
    EXPECT_EQ(u("1.8446744073709552e19"), std::nullopt);
    EXPECT_EQ(u("1e19"), 10000000000000000000ULL);
    EXPECT_EQ(u("12.9"), 12u);
    EXPECT_EQ(u("-0.0"), 0u);
    EXPECT_EQ(u("-1"), std::nullopt);
    EXPECT_EQ(u("-0.5"), std::nullopt);
    EXPECT_EQ(u("true"), std::nullopt);
    EXPECT_EQ(u("\"5\""), std::nullopt);
    EXPECT_EQ(DockerParser::uint64Value(nullptr), std::nullopt);
    const json d = 3;
    EXPECT_EQ(DockerParser::doubleValue(&d), 3.0);
    const json n = nullptr;
    EXPECT_EQ(DockerParser::doubleValue(&n), std::nullopt);
}

TEST(DockerParser, Statistics)
{
    const auto full = DockerParser::stats(test::readFile(test::fixturePath("docker/stats.json")));
    ASSERT_TRUE(full);
    EXPECT_EQ(*full, (DockerRawStats{3000000000, 14000000000, 4, 2000000000, 10000000000, 104857600 - 4194304,
                                     1073741824}));

    const auto stats = [](const json& s) { return DockerParser::stats(s.dump()).value(); };
    const json cpu = {{"cpu_usage", {{"total_usage", 700}}}, {"system_cpu_usage", 11000}, {"online_cpus", 2}};
    auto r = stats({{"cpu_stats", cpu}});
    EXPECT_EQ(r.cpuTotal, 700u);
    EXPECT_EQ(r.onlineCPUs, 2);
    EXPECT_EQ(r.preCPUTotal, std::nullopt);
    EXPECT_EQ(r.preSystemTotal, std::nullopt);

    r = stats({{"cpu_stats", {{"cpu_usage", {{"total_usage", 5}, {"percpu_usage", {1, 2, 3, 4}}}}, {"online_cpus", 0}}}});
    EXPECT_EQ(r.onlineCPUs, 4);
    EXPECT_EQ(r.systemTotal, 0u);
    r = stats({{"cpu_stats", {{"cpu_usage", {{"total_usage", 5}}}}}});
    EXPECT_EQ(r.onlineCPUs, 0);
    r = stats({{"cpu_stats", {{"cpu_usage", {{"total_usage", 1e20}}}}}});
    EXPECT_EQ(r.cpuTotal, std::nullopt);
    EXPECT_EQ(r.systemTotal, std::nullopt);

    r = stats({{"memory_stats", {{"usage", 100}, {"stats", {{"inactive_file", 30}}}, {"limit", 0}}}});
    EXPECT_EQ(r.memoryUsed, 70u);
    EXPECT_EQ(r.memoryLimit, std::nullopt);
    r = stats({{"memory_stats", {{"usage", 100}, {"stats", {{"total_inactive_file", 150}}}}}});
    EXPECT_EQ(r.memoryUsed, 100u);
    r = stats({{"memory_stats", {{"limit", 500}}}});
    EXPECT_EQ(r.memoryUsed, std::nullopt);
    EXPECT_EQ(r.memoryLimit, std::nullopt);
    r = stats({{"memory_stats", {{"usage", 100}, {"stats", 5}, {"limit", 1e30}}}});
    EXPECT_EQ(r.memoryUsed, 100u);
    EXPECT_EQ(r.memoryLimit, std::nullopt);
}

}  // namespace
}  // namespace zentrol
