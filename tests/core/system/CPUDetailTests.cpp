#include <gtest/gtest.h>

#include <limits>

#include "core/system/CPUDetail.h"

namespace zentrol {
namespace {

using K = CoreKind;

std::vector<K> repeat(std::initializer_list<std::pair<K, size_t>> runs)
{
    std::vector<K> out;
    for (const auto& [kind, n] : runs) out.insert(out.end(), n, kind);
    return out;
}

TEST(PerCoreUsage, FromTicks)
{
    const std::vector<HostCPUTicks> eight(8), ten(10);
    EXPECT_FALSE(PerCoreUsage::usage(eight, ten));
    EXPECT_FALSE(PerCoreUsage::usage(std::nullopt, ten));
    EXPECT_FALSE(PerCoreUsage::usage(std::vector<HostCPUTicks>{}, {}));
    EXPECT_EQ(PerCoreUsage::usage(eight, eight), std::vector<double>(8, 0.0));

    const std::vector<HostCPUTicks> before{{100, 50, 1000, 0}, {UINT32_MAX - 9, 0, 0, 0}};
    const std::vector<HostCPUTicks> after{{130, 60, 1060, 0}, {10, 0, 20, 0}};
    const auto usage = PerCoreUsage::usage(before, after);
    ASSERT_TRUE(usage);
    EXPECT_DOUBLE_EQ((*usage)[0], 0.4);
    EXPECT_DOUBLE_EQ((*usage)[1], 0.5) << "a wrapped counter still advances by 20";
    EXPECT_EQ(PerCoreUsage::average({0.2, 0.4}), 0.30000000000000004);
    EXPECT_FALSE(PerCoreUsage::average({}));
}

TEST(CoreTopology, Resolve)
{
    EXPECT_EQ(CoreTopology::resolve(12, 8, 4, std::nullopt).kinds, repeat({{K::efficiency, 4}, {K::performance, 8}}));
    EXPECT_EQ(CoreTopology::resolve(12, 8, 3, std::nullopt).kinds, repeat({{K::unknown, 12}}));
    EXPECT_EQ(CoreTopology::resolve(12, 12, std::nullopt, std::nullopt).kinds, repeat({{K::performance, 12}}));
    EXPECT_EQ(CoreTopology::resolve(3, std::nullopt, std::nullopt, std::vector<std::string>{"P", "X", "E"}).kinds,
              repeat({{K::unknown, 3}}));
    EXPECT_EQ(CoreTopology::resolve(2, std::nullopt, std::nullopt, std::vector<std::string>{"E", "P"}).kinds,
              (std::vector<K>{K::efficiency, K::performance}));
    EXPECT_TRUE(CoreTopology::resolve(0, 1, 1, std::nullopt).kinds.empty());
    EXPECT_EQ(CoreTopology::resolve(4, INT64_MAX, INT64_MAX, std::nullopt).kinds, repeat({{K::unknown, 4}}))
        << "counts whose sum overflows are no topology";
}

TEST(CoreTopology, Summary)
{
    EXPECT_EQ(CoreTopology::resolve(12, 8, 4, std::nullopt).summary(), "8 P · 4 E");
    EXPECT_EQ(CoreTopology::resolve(1, std::nullopt, std::nullopt, std::nullopt).summary(), "1 core");
    EXPECT_EQ(CoreTopology::resolve(10, std::nullopt, std::nullopt, std::nullopt).summary(), "10 cores");
    EXPECT_EQ(CoreTopology{}.summary(), "0 cores");
}

TEST(CoreTopology, LinuxLabels)
{
    // An Intel hybrid lists its performance cores first.
    const auto labels = CoreTopology::labelsFromCPULists(6, "0-3\n", "4,5\n");
    ASSERT_TRUE(labels);
    const auto t = CoreTopology::resolve(6, std::nullopt, std::nullopt, labels);
    EXPECT_EQ(t.kinds, repeat({{K::performance, 4}, {K::efficiency, 2}}));
    EXPECT_EQ(t.summary(), "4 P · 2 E");
    EXPECT_FALSE(CoreTopology::labelsFromCPULists(6, "0-3", "4")) << "core 5 in neither list";
    EXPECT_FALSE(CoreTopology::labelsFromCPULists(6, "0-3", "3-5")) << "core 3 in both";
    EXPECT_FALSE(CoreTopology::labelsFromCPULists(6, "0-9", "")) << "cores beyond the count";
    EXPECT_FALSE(CoreTopology::labelsFromCPULists(6, "0-x", "4-5"));

    EXPECT_EQ(CoreTopology::labelsFromCapacities({1024, 1024, 446, 446}), (std::vector<std::string>{"P", "P", "E", "E"}));
    EXPECT_FALSE(CoreTopology::labelsFromCapacities({1024, 1024}));
    EXPECT_FALSE(CoreTopology::labelsFromCapacities({1024, 800, 446}));
}

TEST(CoreCluster, Clusters)
{
    const CoreTopology hybrid{{K::efficiency, K::performance}};
    EXPECT_TRUE(CoreCluster::clusters({0.5}, hybrid).empty());
    EXPECT_TRUE(CoreCluster::clusters({}, CoreTopology{}).empty());
    const auto clusters = CoreCluster::clusters({0.1, 0.9}, hybrid);
    EXPECT_EQ(clusters, (std::vector<CoreCluster>{{K::performance, {{1, 0.9}}}, {K::efficiency, {{0, 0.1}}}}));
    const auto single = CoreCluster::clusters({0.2, 0.4}, CoreTopology{{K::unknown, K::unknown}});
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(single[0].kind, K::unknown);
    EXPECT_DOUBLE_EQ(single[0].average(), 0.3);
    EXPECT_EQ(CoreCluster{}.average(), 0);
    EXPECT_EQ(single[0].id(), "unknown");
}

TEST(LoadAverage, FromAndText)
{
    EXPECT_FALSE(LoadAverage::from({1.5, -0.1, 2}));
    EXPECT_FALSE(LoadAverage::from({1.5, 2}));
    EXPECT_FALSE(LoadAverage::from({1.5, std::numeric_limits<double>::infinity(), 2}));
    EXPECT_EQ(LoadAverage::from({1.5, 0, 2, 7}), (LoadAverage{1.5, 0, 2}));
    EXPECT_TRUE(LoadAverage::from({-0.0, 0, 0}));
    EXPECT_EQ((LoadAverage{1.234, 0.98, 0.5}).text(), "1.23 · 0.98 · 0.50");
}

TEST(Uptime, Texts)
{
    const std::pair<std::optional<double>, const char*> cases[] = {
        {59, "0m"}, {3600, "1h 0m"}, {90'061, "1d 1h"}, {7980, "2h 13m"}, {std::nullopt, "—"}, {-1, "—"},
        {std::numeric_limits<double>::quiet_NaN(), "—"}, {1e300, "106751991167300d 15h"},
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(Uptime::text(seconds), text) << text;
    const Date boot = Date::fromTimeIntervalSince1970(1000);
    EXPECT_EQ(Uptime::seconds(boot, boot + 60), 60);
    EXPECT_FALSE(Uptime::seconds(boot, boot + -1));
}

TEST(CPUDetail, Equality)
{
    const CPUDetail a{std::vector<double>{0.1}, {}, std::nullopt, std::nullopt};
    CPUDetail b = a;
    EXPECT_EQ(a, b);
    b.perCore = std::vector<double>{std::numeric_limits<double>::quiet_NaN()};
    EXPECT_NE(b, b);
    EXPECT_NE(a, (CPUDetail{}));
}

}  // namespace
}  // namespace zentrol
