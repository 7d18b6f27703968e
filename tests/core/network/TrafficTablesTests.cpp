// The per-app and per-host traffic tables.
#include <gtest/gtest.h>

#include "core/network/HostTrafficIndex.h"
#include "core/network/NetworkTrafficTable.h"
#include "core/process/AppGrouping.h"
#include "tests/support/ProcessRows.h"

namespace zentrol {
namespace {

using Key = TrafficLedger::Key;

using test::processRow;

TrackedConnection live(int32_t pid, std::string name, std::optional<std::string> remote, double in = 0, double out = 0,
                       uint64_t bytes = 0, uint16_t localPort = 5000)
{
    NetworkConnection c;
    c.pid = pid;
    c.processName = std::move(name);
    c.local = {"10.0.0.2", localPort};
    if (remote) c.remote = NetworkEndpoint{*remote, 443};
    c.bytesIn = bytes;
    return {c, Date::fromTimeIntervalSince1970(0), in, out};
}

const NetworkTrafficRow* find(const std::vector<NetworkTrafficRow>& rows, int32_t id)
{
    for (const auto& r : rows)
        if (r.id == id) return &r;
    return nullptr;
}

TEST(NetworkTrafficTable, ProcessRowsCountersAndRemotes)
{
    const std::vector<TrackedConnection> connections{
        live(1, "curl", "17.1.2.3", 100, 10, 500),  live(1, "curl", "*", 5, 0),        live(1, "curl", "::", 0, 0),
        live(1, "curl", std::nullopt),              live(2, "mdns", "fe80::1%en0", 0, 0, 900),
    };
    TrafficLedger::Totals totals{{Key{{1, "curl"}, "17.1.2.3"}, {3000, 100}},
                                 {Key{{1, "curl"}, ""}, {7, 0}},
                                 {Key{{3, "backup"}, "9.9.9.9"}, {UINT64_MAX, 0}},
                                 {Key{{3, "backup"}, "8.8.8.8"}, {2, 0}}};
    const auto rows = NetworkTrafficTable::build(connections, totals, {processRow(1, "curl", "/usr/bin/curl")});
    ASSERT_EQ(rows.size(), 3u);

    const auto* curl = find(rows, 1);
    EXPECT_EQ(curl->name, "curl");
    EXPECT_EQ(curl->detail, "/usr/bin/curl");
    EXPECT_EQ(curl->inPerSec, 105);
    EXPECT_EQ(curl->connectionCount, 1);
    EXPECT_EQ(curl->listeningCount, 3);
    EXPECT_EQ(curl->rangeIn, 3007u);
    EXPECT_EQ(curl->topRemote, "17.1.2.3");

    EXPECT_EQ(find(rows, 2)->topRemote, "fe80::1") << "from the live counters, zone cut";
    const auto* backup = find(rows, 3);
    EXPECT_EQ(backup->name, "backup");
    EXPECT_EQ(backup->detail, std::nullopt);
    EXPECT_EQ(backup->rangeIn, 1u) << "wraps";
    EXPECT_EQ(backup->inPerSec, 0);
    EXPECT_EQ(backup->topRemote, "9.9.9.9");
}

TEST(NetworkTrafficTable, LedgerEntriesOfAnotherProgramUnderTheSamePid)
{
    const TrafficLedger::Totals totals{{Key{{500, "curl"}, "1.1.1.1"}, {10, 0}}};
    auto rows = NetworkTrafficTable::build({live(500, "ssh", "2.2.2.2")}, totals, {});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].rangeIn, 0u);
    EXPECT_EQ(rows[0].name, "ssh");

    rows = NetworkTrafficTable::build({}, totals, {processRow(500, "Terminal")});
    EXPECT_EQ(rows[0].name, "Terminal");
    EXPECT_EQ(rows[0].rangeIn, 10u);
    rows = NetworkTrafficTable::build({}, totals, {});
    EXPECT_EQ(rows[0].name, "curl");
    EXPECT_EQ(rows[0].connectionCount, 0);
}

TEST(NetworkTrafficTable, AppGroupsAndTheirTopRemote)
{
    const std::vector<ProcessRow> processes{
        processRow(10, "Foo", "/Applications/Foo.app/Contents/MacOS/Foo"),
        processRow(11, "Foo Helper", "/Applications/Foo.app/Contents/Frameworks/H.app/Contents/MacOS/Foo Helper"),
        processRow(12, "Foo Helper (GPU)", "/Applications/Foo.app/Contents/Frameworks/H.app/Contents/MacOS/gpu"),
        processRow(20, "Bar", "/Applications/Bar.app/Contents/MacOS/Bar"),
        processRow(30, "Solo", "/Applications/Solo.app/Contents/MacOS/Solo"),
    };
    const std::vector<TrackedConnection> connections{
        live(11, "Foo Helper", "5.5.5.5", 50, 0, 10), live(12, "Foo Helper (GPU)", "6.6.6.6", 80, 0, 99),
        live(12, "Foo Helper (GPU)", "7.7.7.7", 0, 0, 0, 5001), live(20, "Bar", "8.8.8.8", 1, 0),
        live(30, "Solo", "9.9.9.9", 1, 0)};
    auto rows = NetworkTrafficTable::build(connections, {}, processes);
    const int32_t fooID = AppGrouping::groups(processes).groups[1].id;
    const auto* foo = find(rows, fooID);
    ASSERT_TRUE(foo);
    EXPECT_TRUE(foo->isGroup);
    EXPECT_EQ(foo->name, "Foo");
    EXPECT_EQ(foo->detail, "/Applications/Foo.app");
    EXPECT_EQ(foo->pids, (std::vector<int32_t>{11, 12}));
    EXPECT_EQ(foo->children.size(), 2u);
    EXPECT_EQ(foo->inPerSec, 130);
    EXPECT_EQ(foo->connectionCount, 3);
    // No range bytes: the busiest member's own top remote.
    EXPECT_EQ(foo->topRemote, "6.6.6.6");
    // Bar has one member: a plain process row. Solo likewise.
    EXPECT_FALSE(find(rows, 20)->isGroup);
    EXPECT_EQ(rows.size(), 3u);

    const TrafficLedger::Totals totals{{Key{{11, "Foo Helper"}, "5.5.5.5"}, {40, 0}},
                                       {Key{{12, "Foo Helper (GPU)"}, "5.5.5.5"}, {40, 0}},
                                       {Key{{12, "Foo Helper (GPU)"}, "6.6.6.6"}, {70, 0}}};
    rows = NetworkTrafficTable::build(connections, totals, processes);
    EXPECT_EQ(find(rows, fooID)->topRemote, "5.5.5.5") << "merged over the members";
    EXPECT_EQ(find(rows, fooID)->rangeIn, 150u);
}

TEST(NetworkTrafficTable, FilterByNamePidRemoteAndHost)
{
    NetworkTrafficRow photon{.id = 123, .name = "Photon", .pids = {123}};
    NetworkTrafficRow other{.id = 1234, .name = "other", .pids = {1234}};
    NetworkTrafficRow child1{.id = 7, .name = "worker", .pids = {7}};
    NetworkTrafficRow child2{.id = 8, .name = "renderer", .pids = {8}};
    NetworkTrafficRow group{.id = -5, .name = "Suite", .detail = "/Applications/Suite.app", .isGroup = true,
                            .pids = {7, 8}, .children = {child1, child2}, .inPerSec = 9};
    const std::vector<NetworkTrafficRow> rows{photon, other, group};
    const std::vector<TrackedConnection> connections{live(8, "renderer", "203.0.113.9")};
    const std::unordered_map<std::string, std::string> hosts{{"203.0.113.9", "Assets.Example.Test"}};

    EXPECT_EQ(NetworkTrafficTable::filter(rows, "  ", connections, hosts).size(), 3u);
    auto out = NetworkTrafficTable::filter(rows, " PHOTON ", connections, hosts);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].id, 123);
    out = NetworkTrafficTable::filter(rows, "123", connections, hosts);
    ASSERT_EQ(out.size(), 1u) << "pids match whole";
    out = NetworkTrafficTable::filter(rows, "assets.example", connections, hosts);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].children.size(), 1u);
    EXPECT_EQ(out[0].children[0].id, 8);
    EXPECT_EQ(out[0].inPerSec, 9) << "the group's totals stay those of all members";
    out = NetworkTrafficTable::filter(rows, "suite.app", connections, hosts);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].children.size(), 2u);
}

TEST(NetworkTrafficTable, SortingWithTiesAndChildren)
{
    NetworkTrafficRow alpha{.id = 3, .name = "alpha", .inPerSec = 5, .connectionCount = 1};
    NetworkTrafficRow beta{.id = 2, .name = "Beta", .inPerSec = 5, .connectionCount = 4};
    NetworkTrafficRow c1{.id = 7, .name = "c1", .connectionCount = 1};
    NetworkTrafficRow c2{.id = 8, .name = "c2", .connectionCount = 3};
    NetworkTrafficRow group{.id = -1, .name = "g", .isGroup = true, .children = {c1, c2}, .connectionCount = 4};

    auto out = NetworkTrafficTable::sorted({beta, alpha}, NetworkTrafficSortKey::name, true);
    EXPECT_EQ(out[0].name, "alpha");
    for (const bool ascending : {true, false}) {
        out = NetworkTrafficTable::sorted({alpha, beta}, NetworkTrafficSortKey::download, ascending);
        EXPECT_EQ(out[0].id, 2);
    }
    out = NetworkTrafficTable::sorted({alpha, group}, NetworkTrafficSortKey::connections, false);
    EXPECT_EQ(out[0].id, -1);
    EXPECT_EQ(out[0].children[0].id, 8);

    EXPECT_EQ(title(NetworkTrafficSortKey::download), "↓ Rate");
    EXPECT_EQ(fromRawValue<NetworkTrafficSortKey>("totalIn"), NetworkTrafficSortKey::totalIn);
    EXPECT_EQ(fromRawValue<NetworkTrafficSortKey>("Total"), std::nullopt);
}

std::string appNameOf(int32_t pid, const std::string& processName)
{
    if (pid == 1 || pid == 2) return "Browser";
    return processName;
}

TEST(HostTrafficIndex, SitesAppsAndOrder)
{
    const std::unordered_map<std::string, std::string> hosts{{"192.0.2.1", "p.shop.alpha"}, {"192.0.2.2", "q.shop.alpha"}};
    const TrafficLedger::Totals totals{{Key{{1, "browser"}, "192.0.2.1"}, {100, 10}},
                                       {Key{{2, "browser-helper"}, "192.0.2.2"}, {50, 0}},
                                       {Key{{3, "curl"}, ""}, {999, 999}},
                                       {Key{{4, "sync"}, "203.0.113.5"}, {80, 0}}};
    const std::vector<TrackedConnection> connections{
        live(5, "ssh", "192.0.2.2", 4, 1),        live(9, "nc", "fe80::1%en0", 1, 0), live(9, "nc", "*", 5, 5, 0, 6000),
        live(9, "nc", std::nullopt, 5, 5, 0, 6001), live(6, "ping", "203.0.113.6"),    live(7, "late", "203.0.113.7")};
    const auto rows = HostTrafficIndex::build(connections, totals, hosts, appNameOf);
    ASSERT_EQ(rows.size(), 5u);

    const auto& shop = rows[0];
    EXPECT_EQ(shop.id, "shop.alpha");
    EXPECT_EQ(shop.hostnames, (std::vector<std::string>{"p.shop.alpha", "q.shop.alpha"}));
    EXPECT_EQ(shop.addresses, (std::vector<std::string>{"192.0.2.1", "192.0.2.2"}));
    EXPECT_EQ(shop.totalBytes(), 160u);
    EXPECT_EQ(shop.connectionCount, 1);
    EXPECT_EQ(shop.inPerSec, 4);
    // Both browser processes under one app, with the pid first entered; ssh only connected now.
    ASSERT_EQ(shop.apps.size(), 2u);
    EXPECT_EQ(shop.apps[0].name, "Browser");
    EXPECT_EQ(shop.apps[0].bytes, 160u);
    EXPECT_EQ(shop.apps[1], (HostTrafficRow::App{"ssh", 5, 0}));

    EXPECT_EQ(rows[1].id, "203.0.113.5");
    EXPECT_TRUE(rows[1].hostnames.empty());
    // Zero bytes each: connections, then the site key decide.
    EXPECT_EQ(rows[2].id, "203.0.113.6");
    EXPECT_EQ(rows[3].id, "203.0.113.7");
    EXPECT_EQ(rows[4].id, "fe80::1");

    EXPECT_EQ(HostTrafficIndex::filter(rows, "  SHOP ").size(), 1u);
    EXPECT_EQ(HostTrafficIndex::filter(rows, "browser").size(), 1u);
    EXPECT_EQ(HostTrafficIndex::filter(rows, "FE80").size(), 1u) << "site keys are lower case";
    const auto upper = HostTrafficIndex::build({live(9, "nc", "FE80::2")}, {}, {{"FE80::2", "x.test"}}, appNameOf);
    EXPECT_TRUE(HostTrafficIndex::filter(upper, "fe80").empty()) << "addresses are compared as they are";
    EXPECT_EQ(HostTrafficIndex::filter(rows, "").size(), 5u);
}

}  // namespace
}  // namespace zentrol
