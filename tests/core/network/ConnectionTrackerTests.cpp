// Rates between readings and the ledger of bytes per process and remote.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/network/ConnectionTracker.h"

namespace zentrol {
namespace {

using Key = TrafficLedger::Key;
using Bytes = TrafficLedger::Bytes;

Date connectionTrackerAt(double seconds) { return Date::fromTimeIntervalSince1970(seconds); }
// 2023-11-14 22:13:20 UTC plus whole minutes and seconds.
Date minute(int64_t minutes, double seconds = 0) { return connectionTrackerAt(1'700'000'000.0 - 20 + minutes * 60.0 + seconds); }

NetworkConnection conn(int32_t pid, std::string name, std::string remote, uint64_t in, uint64_t out, uint16_t port = 5000)
{
    NetworkConnection c;
    c.pid = pid;
    c.processName = std::move(name);
    c.local = {"10.0.0.2", port};
    if (!remote.empty()) c.remote = NetworkEndpoint{std::move(remote), 443};
    c.bytesIn = in;
    c.bytesOut = out;
    return c;
}

TEST(TrafficLedger, AdmissionAndCatchAll)
{
    TrafficLedger ledger(2);
    ledger.add({{1, "a"}, "1.1.1.1"}, 0, 0, minute(0));
    EXPECT_TRUE(ledger.sinceStart().empty());
    EXPECT_TRUE(ledger.buckets().empty());

    ledger.add({{1, "a"}, "1.1.1.1"}, 10, 1, minute(0));
    ledger.add({{2, "b"}, "2.2.2.2"}, 20, 2, minute(0));
    ledger.add({{42, "curl"}, "1.2.3.4"}, 5, 5, minute(0));
    ledger.add({{1, "a"}, "1.1.1.1"}, 1, 0, minute(0));
    EXPECT_EQ(ledger.sinceStart().size(), 3u);
    EXPECT_EQ(ledger.sinceStart().at(Key{{42, "curl"}, ""}), (Bytes{5, 5}));
    EXPECT_EQ(ledger.sinceStart().at(Key{{1, "a"}, "1.1.1.1"}), (Bytes{11, 1}));
    EXPECT_FALSE(ledger.sinceStart().contains(Key{{42, "curl"}, "1.2.3.4"}));

    TrafficLedger none(0);
    none.add({{7, "x"}, "9.9.9.9"}, 1, 1, minute(0));
    EXPECT_TRUE(none.sinceStart().contains(Key{{7, "x"}, ""}));

    TrafficLedger wrap(10);
    wrap.add({{1, "a"}, ""}, UINT64_MAX, 0, minute(0));
    wrap.add({{1, "a"}, ""}, 2, 0, minute(0));
    EXPECT_EQ(wrap.sinceStart().at(Key{{1, "a"}, ""}).bytesIn, 1u);
    EXPECT_EQ(wrap.totals(300, minute(0)).at(Key{{1, "a"}, ""}).bytesIn, 1u);
}

TEST(TrafficLedger, WindowsCountWholeBuckets)
{
    TrafficLedger ledger(100);
    const Key key{{1, "a"}, "1.1.1.1"};
    for (int m = -1; m <= 4; ++m) ledger.add(key, 1, 0, minute(m, 30));
    // Asked at the end of minute 4: buckets 0…4, not -1.
    EXPECT_EQ(ledger.totals(seconds(TrafficRange::fiveMinutes), minute(4, 59)).at(key).bytesIn, 5u);
    EXPECT_EQ(ledger.totals(60, minute(4, 59)).at(key).bytesIn, 1u);
    EXPECT_EQ(ledger.totals(0, minute(4, 59)).at(key).bytesIn, 1u);
    // Buckets after `now` are left out.
    EXPECT_EQ(ledger.totals(300, minute(1)).at(key).bytesIn, 3u);
    EXPECT_TRUE(ledger.totals(300, minute(-10)).empty());
    EXPECT_EQ(ledger.totals(std::nullopt, minute(-10)).at(key).bytesIn, 6u);
}

TEST(TrafficLedger, TrimsOnlyAtSixtyThreeBuckets)
{
    TrafficLedger ledger(100);
    const Key key{{1, "a"}, ""};
    for (int m = 0; m < 62; ++m) ledger.add(key, 1, 0, minute(m));
    EXPECT_EQ(ledger.buckets().size(), 62u);
    ledger.add(key, 1, 0, minute(62));
    // Minutes 0…2 lie 60 or more before minute 62.
    EXPECT_EQ(ledger.buckets().size(), 60u);
    EXPECT_EQ(ledger.buckets().begin()->first, TrafficLedger::minuteIndex(minute(3)));

    // Two hours of steady traffic: the hour covers sixty minutes, since-start all.
    for (int m = 63; m < 120; ++m) ledger.add(key, 1, 0, minute(m));
    EXPECT_EQ(ledger.totals(seconds(TrafficRange::hour), minute(119)).at(key).bytesIn, 60u);
    EXPECT_EQ(ledger.totals(7200, minute(119)).at(key).bytesIn, 60u);
    EXPECT_EQ(ledger.totals(std::nullopt, minute(119)).at(key).bytesIn, 120u);
    ledger.reset();
    EXPECT_TRUE(ledger.sinceStart().empty());
    EXPECT_EQ(ledger.maxKeys(), 100);
}

TEST(TrafficRange, CasesAndTitles)
{
    EXPECT_EQ(fromRawValue<TrafficRange>("hour"), TrafficRange::hour);
    EXPECT_EQ(fromRawValue<TrafficRange>("Hour"), std::nullopt);
    EXPECT_EQ(fromRawValue<TrafficRange>(""), std::nullopt);
    EXPECT_EQ(title(TrafficRange::fiveMinutes), "5 min");
    EXPECT_EQ(title(TrafficRange::sinceStart), "Since launch");
    EXPECT_EQ(seconds(TrafficRange::sinceStart), std::nullopt);

    const TrafficProcessKey key{812, "curl"};
    EXPECT_EQ(nlohmann::json(key).dump(), R"({"name":"curl","pid":812})");
    EXPECT_EQ(nlohmann::json::parse(R"({"name":"curl","pid":812})").get<TrafficProcessKey>(), key);
    EXPECT_THROW(nlohmann::json::parse(R"({"pid":812})").get<TrafficProcessKey>(), nlohmann::json::exception);
}

TEST(ConnectionTracker, FirstStepIsTheBaseline)
{
    ConnectionTracker tracker(TrafficLedger(4000));
    EXPECT_FALSE(tracker.hasBaseline());
    const auto out = tracker.update({conn(1, "a", "1.1.1.1", 10, 1), conn(2, "b", "", 0, 0), conn(3, "c", "::", 5, 5)},
                                    connectionTrackerAt(100));
    ASSERT_EQ(out.size(), 3u);
    for (const auto& t : out) {
        EXPECT_EQ(t.inPerSec, 0);
        EXPECT_EQ(t.outPerSec, 0);
        EXPECT_EQ(t.firstSeen, connectionTrackerAt(100));
    }
    EXPECT_TRUE(tracker.ledger().sinceStart().empty());
    EXPECT_EQ(tracker.startedAt(), connectionTrackerAt(100));
    EXPECT_TRUE(tracker.hasBaseline());
}

TEST(ConnectionTracker, RatesAndLedgerDeltas)
{
    ConnectionTracker tracker(TrafficLedger(4000));
    tracker.update({conn(812, "curl", "17.1.2.3", 1000, 5000)}, connectionTrackerAt(100));
    auto out = tracker.update({conn(812, "curl", "17.1.2.3", 4000, 5000)}, connectionTrackerAt(102));
    EXPECT_EQ(out[0].inPerSec, 1500.0);
    EXPECT_EQ(out[0].outPerSec, 0.0);
    EXPECT_EQ(tracker.ledger().sinceStart().at(Key{{812, "curl"}, "17.1.2.3"}), (Bytes{3000, 0}));

    // A counter that went back counts from 0.
    out = tracker.update({conn(812, "curl", "17.1.2.3", 4000, 200)}, connectionTrackerAt(106));
    EXPECT_EQ(out[0].outPerSec, 50.0);
    EXPECT_EQ(tracker.ledger().sinceStart().at(Key{{812, "curl"}, "17.1.2.3"}), (Bytes{3000, 200}));
    EXPECT_EQ(out[0].firstSeen, connectionTrackerAt(100));
    EXPECT_EQ(out[0].age(connectionTrackerAt(110)), 10);
    EXPECT_EQ(out[0].age(connectionTrackerAt(50)), 0);

    // The same date again: no rates, but the bytes still count.
    out = tracker.update({conn(812, "curl", "17.1.2.3", 4100, 200)}, connectionTrackerAt(106));
    EXPECT_EQ(out[0].inPerSec, 0);
    EXPECT_EQ(tracker.ledger().sinceStart().at(Key{{812, "curl"}, "17.1.2.3"}).bytesIn, 3100u);
}

TEST(ConnectionTracker, IdentityNamesAndRemotes)
{
    ConnectionTracker tracker(TrafficLedger(4000));
    tracker.update({conn(500, "curl", "1.1.1.1", 100, 10)}, connectionTrackerAt(0));
    // Another program under the same pid and endpoints: all its bytes are new.
    auto out = tracker.update({conn(500, "ssh", "1.1.1.1", 150, 10)}, connectionTrackerAt(1));
    EXPECT_EQ(out[0].inPerSec, 150);
    EXPECT_EQ(out[0].firstSeen, connectionTrackerAt(0));
    EXPECT_EQ(tracker.ledger().sinceStart().at(Key{{500, "ssh"}, "1.1.1.1"}), (Bytes{150, 10}));

    // Gone for one reading: a new first-seen date and whole counters.
    tracker.update({}, connectionTrackerAt(2));
    out = tracker.update({conn(500, "ssh", "1.1.1.1", 160, 10)}, connectionTrackerAt(3));
    EXPECT_EQ(out[0].firstSeen, connectionTrackerAt(3));
    EXPECT_EQ(tracker.ledger().sinceStart().at(Key{{500, "ssh"}, "1.1.1.1"}), (Bytes{310, 20}));

    // Zones go, wildcards and missing remotes count as no remote.
    tracker.update({conn(9, "z", "fe80::1%en0", 1, 0, 1), conn(9, "z", "0.0.0.0", 1, 0, 2), conn(9, "z", "*", 1, 0, 3),
                    conn(9, "z", "", 1, 0, 4)},
                   connectionTrackerAt(4));
    EXPECT_EQ(tracker.ledger().sinceStart().at(Key{{9, "z"}, "fe80::1"}).bytesIn, 1u);
    EXPECT_EQ(tracker.ledger().sinceStart().at(Key{{9, "z"}, ""}).bytesIn, 3u);
}

TEST(ConnectionTracker, DuplicatesZeroCountersAndReset)
{
    ConnectionTracker tracker(TrafficLedger(4000));
    tracker.update({conn(1, "a", "1.1.1.1", 100, 0)}, connectionTrackerAt(0));
    // Both duplicates compare with the same previous reading; the later one stays.
    tracker.update({conn(1, "a", "1.1.1.1", 150, 0), conn(1, "a", "1.1.1.1", 130, 0)}, connectionTrackerAt(1));
    EXPECT_EQ(tracker.ledger().sinceStart().at(Key{{1, "a"}, "1.1.1.1"}).bytesIn, 80u);
    auto out = tracker.update({conn(1, "a", "1.1.1.1", 140, 0)}, connectionTrackerAt(2));
    EXPECT_EQ(out[0].inPerSec, 10);

    // lsof readings carry no counters: nothing moves, also right after nettop's.
    out = tracker.update({conn(1, "a", "1.1.1.1", 0, 0)}, connectionTrackerAt(3));
    EXPECT_EQ(out[0].inPerSec, 0);
    EXPECT_EQ(tracker.ledger().sinceStart().at(Key{{1, "a"}, "1.1.1.1"}).bytesIn, 90u);

    tracker.reset();
    EXPECT_FALSE(tracker.hasBaseline());
    EXPECT_TRUE(tracker.ledger().sinceStart().empty());
    EXPECT_EQ(tracker.startedAt(), std::nullopt);
    tracker.update({conn(1, "a", "1.1.1.1", 500, 0)}, connectionTrackerAt(10));
    EXPECT_TRUE(tracker.ledger().sinceStart().empty()) << "a first step again";
}

}  // namespace
}  // namespace zentrol
