#include <gtest/gtest.h>

#include "core/network/ReverseDNSCache.h"

namespace zentrol {
namespace {

Date reverseDNSCacheAt(double seconds) { return Date::fromTimeIntervalSince1970(1'000'000 + seconds); }

std::vector<std::string> addresses(int count, int first = 1)
{
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) out.push_back("198.51.100." + std::to_string(first + i));
    return out;
}

TEST(ReverseDNSCache, BatchesRespectTheLookupsInFlight)
{
    ReverseDNSCache cache;
    const auto ten = addresses(10);
    EXPECT_EQ(cache.nextBatch(ten, reverseDNSCacheAt(0)), addresses(8));
    EXPECT_TRUE(cache.nextBatch(ten, reverseDNSCacheAt(0)).empty());
    // No answers for 20 s: the same eight are due again, the last two still wait.
    EXPECT_EQ(cache.nextBatch(ten, reverseDNSCacheAt(20)), addresses(8));

    ReverseDNSCache six;
    six.nextBatch(addresses(6, 50), reverseDNSCacheAt(0));
    EXPECT_EQ(six.nextBatch(addresses(5), reverseDNSCacheAt(1)), addresses(2));
    ReverseDNSCache once;
    EXPECT_EQ(once.nextBatch({"192.0.2.1", "192.0.2.1", "192.0.2.1"}, reverseDNSCacheAt(0)), (std::vector<std::string>{"192.0.2.1"}));
}

TEST(ReverseDNSCache, NeverLooksUpThisMachineOrWildcards)
{
    ReverseDNSCache cache;
    const std::vector<std::string> skipped{"127.0.0.1", "127.12.0.9%lo0", "::1", "LOCALHOST", "::ffff:127.0.0.1",
                                           "0.0.0.0",   "::",             "*",   ""};
    EXPECT_TRUE(cache.nextBatch(skipped, reverseDNSCacheAt(0)).empty());
    EXPECT_EQ(cache.nextBatch({"fe80::1%en0"}, reverseDNSCacheAt(0)), (std::vector<std::string>{"fe80::1%en0"}));
    EXPECT_EQ(cache.hostname("127.0.0.5"), "localhost");
}

TEST(ReverseDNSCache, AnswersFailuresAndTheirLifetimes)
{
    ReverseDNSCache cache;
    cache.record("192.0.2.7", "Web-Host.Corp.Lan.", reverseDNSCacheAt(0));
    EXPECT_EQ(cache.hostname("192.0.2.7"), "web-host.corp.lan");
    EXPECT_TRUE(cache.nextBatch({"192.0.2.7"}, reverseDNSCacheAt(1799)).empty());
    EXPECT_EQ(cache.hostname("192.0.2.7"), "web-host.corp.lan") << "a stale name still shows";
    EXPECT_EQ(cache.nextBatch({"192.0.2.7"}, reverseDNSCacheAt(1800)).size(), 1u);
    EXPECT_EQ(cache.hostname("192.0.2.7"), std::nullopt) << "pending";

    for (const std::optional<std::string>& bad : {std::optional<std::string>("192.0.2.8"), std::optional<std::string>(""),
                                                   std::optional<std::string>()}) {
        cache.record("192.0.2.8", bad, reverseDNSCacheAt(0));
        EXPECT_TRUE(std::holds_alternative<ReverseDNSCache::Failed>(cache.entries().at("192.0.2.8")));
    }
    EXPECT_TRUE(cache.nextBatch({"192.0.2.8"}, reverseDNSCacheAt(299)).empty());
    EXPECT_EQ(cache.nextBatch({"192.0.2.8"}, reverseDNSCacheAt(300)).size(), 1u);
    EXPECT_EQ(cache.resolvedNames().size(), 0u);
}

TEST(ReverseDNSCache, TrimKeepsTheNewestThreeQuarters)
{
    ReverseDNSCache cache;
    for (int i = 0; i < 4097; ++i) cache.record("a" + std::to_string(i), "h", reverseDNSCacheAt(i));
    cache.trim();
    ASSERT_EQ(cache.entries().size(), 3072u);
    EXPECT_FALSE(cache.entries().contains("a1024"));
    EXPECT_TRUE(cache.entries().contains("a1025"));
    EXPECT_TRUE(cache.entries().contains("a4096"));
}

TEST(RequestedHostIndex, RecordsAndCombinedNames)
{
    RequestedHostIndex index;
    index.record("API.Service.TEST", {"203.0.113.1", "203.0.113.2", "203.0.113.9"}, reverseDNSCacheAt(0));
    EXPECT_EQ(index.host("203.0.113.2"), "api.service.test");
    index.record("other.test", {"203.0.113.1"}, reverseDNSCacheAt(1));
    EXPECT_EQ(index.host("203.0.113.1"), "other.test");
    EXPECT_EQ(index.host("203.0.113.9"), "api.service.test");

    const auto combined =
        RequestedHostIndex::combinedNames(index.hostsByAddress(), {{"203.0.113.9", "edge-1.cdn.test"}, {"192.0.2.1", "x.test"}});
    EXPECT_EQ(combined.at("203.0.113.9"), "api.service.test");
    EXPECT_EQ(combined.at("192.0.2.1"), "x.test");

    RequestedHostIndex small;
    small.maxEntries = 4;
    for (int i = 0; i < 5; ++i) small.record("h", {"a" + std::to_string(i)}, reverseDNSCacheAt(i));
    EXPECT_EQ(small.entries().size(), 3u);
    EXPECT_TRUE(small.entries().contains("a4"));
    EXPECT_FALSE(small.entries().contains("a1"));
}

}  // namespace
}  // namespace zentrol
