// Reverse lookups handed out by the cache, run through a resolver of the
// test's own: nothing here touches the network.
#include <gtest/gtest.h>

#include <map>

#include "services/ReverseDNSLookups.h"
#include "platform/linux/SystemReverseDNSResolver.h"

namespace zentrol {
namespace {

class TableResolver final : public ReverseDNSResolver {
public:
    std::map<std::string, std::string> names;
    std::vector<std::string> asked;
    std::optional<std::string> hostname(const std::string& address) override
    {
        asked.push_back(address);
        const auto it = names.find(address);
        return it == names.end() ? std::nullopt : std::optional(it->second);
    }
};

// Background tasks wait in a queue until the test runs them.
struct QueuedTasks {
    std::vector<std::function<void()>> tasks;
    void runAll()
    {
        auto ready = std::move(tasks);
        tasks.clear();
        for (auto& task : ready) task();
    }
};

TrackedConnection to(std::optional<std::string> remote)
{
    NetworkConnection c;
    c.local = {"10.0.0.2", 5000};
    if (remote) c.remote = NetworkEndpoint{*remote, 443};
    return {c, Date(), 0, 0};
}

TEST(ReverseDNSLookups, BatchesRunInTheBackgroundAndComeBackToTheCache)
{
    TableResolver resolver;
    resolver.names = {{"198.51.100.7", "Web-Host.Corp.Lan."}};
    QueuedTasks background;
    ReverseDNSLookups lookups(resolver, [&](std::function<void()> task) { background.tasks.push_back(std::move(task)); });
    ReverseDNSCache cache;
    const Date now = Date::fromTimeIntervalSince1970(1000);
    const auto record = [&](const std::string& address, const std::optional<std::string>& name) {
        cache.record(address, name, now);
    };

    std::vector<TrackedConnection> connections{to("127.0.0.1"), to("*"), to(std::nullopt)};
    for (int i = 1; i <= 10; ++i) connections.push_back(to("198.51.100." + std::to_string(i) + (i == 2 ? "%eth0" : "")));
    const auto addresses = ReverseDNSLookups::remoteAddresses(connections);
    ASSERT_EQ(addresses.size(), 11u);
    EXPECT_EQ(addresses[1], "198.51.100.1");
    EXPECT_EQ(addresses[2], "198.51.100.2") << "zone cut";

    EXPECT_EQ(lookups.start(cache, addresses, now, record).size(), 8u);
    EXPECT_EQ(background.tasks.size(), 8u);
    EXPECT_TRUE(lookups.start(cache, addresses, now, record).empty()) << "eight still in flight";
    EXPECT_TRUE(resolver.asked.empty());

    background.runAll();
    EXPECT_EQ(resolver.asked.size(), 8u);
    EXPECT_EQ(cache.hostname("198.51.100.7"), "web-host.corp.lan");
    EXPECT_EQ(cache.hostname("198.51.100.1"), std::nullopt);
    // The answers are in: the last two get their turn, nothing else.
    const auto rest = lookups.start(cache, addresses, now, record);
    EXPECT_EQ(rest, (std::vector<std::string>{"198.51.100.9", "198.51.100.10"}));
}

TEST(SystemReverseDNSResolver, TextThatIsNotANumericAddressIsNeverLookedUp)
{
    SystemReverseDNSResolver resolver;
    EXPECT_EQ(resolver.hostname("not an address"), std::nullopt);
    EXPECT_EQ(resolver.hostname(""), std::nullopt);
}

}  // namespace
}  // namespace zentrol
