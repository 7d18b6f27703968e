// Per-process network readings: the sampler's failures and pause, the
// store's publishing, and nettop runs that fail or hang.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <deque>
#include <filesystem>
#include <thread>

#include "core/process/AppGrouping.h"
#include "tests/support/ProcessRows.h"
#include "tests/support/TestSupport.h"
#include "core/traffic/ProxyClientResolver.h"
#include "services/ProcessNetworkStore.h"
#include "services/ProxyClientSockets.h"
#include "platform/linux/LinuxToolRunner.h"

namespace zentrol {
namespace {

using Counters = std::vector<ProcessNetworkCounters>;

// Answers reads from a script; an empty step is a failed read.
class ScriptedSource final : public ProcessNetworkSource {
public:
    explicit ScriptedSource(std::deque<std::optional<Counters>>& script, int& reads) : script_(script), reads_(reads) {}
    std::optional<Counters> readCounters() override
    {
        ++reads_;
        if (script_.empty()) return std::nullopt;
        auto next = script_.front();
        script_.pop_front();
        return next;
    }

private:
    std::deque<std::optional<Counters>>& script_;
    int& reads_;
};

struct SamplerHarness {
    std::deque<std::optional<Counters>> script;
    int reads = 0;
    ManualClock clock;
    ProcessNetworkSampler sampler{std::make_unique<ScriptedSource>(script, reads), clock};
};

const ProcessNetworkReading* reading(const std::optional<ProcessNetworkSampler::Outcome>& outcome)
{
    return outcome ? std::get_if<ProcessNetworkReading>(&*outcome) : nullptr;
}

bool unavailable(const std::optional<ProcessNetworkSampler::Outcome>& outcome)
{
    return outcome && std::holds_alternative<ProcessNetworkSampler::Unavailable>(*outcome);
}

TEST(ProcessNetworkSampler, ReadingsRatesAndNames)
{
    SamplerHarness h;
    EXPECT_EQ(h.sampler.read(false), std::nullopt);
    EXPECT_EQ(h.reads, 0);

    h.script = {Counters{{7, "curl", 100, 0}, {7, "curl-later", 100, 0}}, Counters{{7, "curl-later", 1100, 50}}};
    const auto first = h.sampler.read(true);
    ASSERT_TRUE(reading(first));
    EXPECT_EQ(reading(first)->rates, std::nullopt);
    EXPECT_EQ(reading(first)->names.at(7), "curl-later");
    EXPECT_EQ(reading(first)->date, h.clock.now());

    h.clock.advance(0.5);
    const auto second = h.sampler.read(true);
    ASSERT_TRUE(reading(second) && reading(second)->rates);
    EXPECT_EQ(reading(second)->rates->at(7), (Throughput{2000, 100}));
}

TEST(ProcessNetworkSampler, ThreeFailuresPauseReadingsForTenMinutes)
{
    SamplerHarness h;
    h.script = {Counters{{7, "a", 0, 0}}, std::nullopt, std::nullopt, std::nullopt};
    ASSERT_TRUE(reading(h.sampler.read(true)));
    EXPECT_EQ(h.sampler.read(true), std::nullopt);
    EXPECT_EQ(h.sampler.read(true), std::nullopt);
    EXPECT_TRUE(unavailable(h.sampler.read(true)));
    EXPECT_EQ(h.reads, 4);

    h.clock.advance(599);
    EXPECT_TRUE(unavailable(h.sampler.read(true)));
    EXPECT_EQ(h.reads, 4) << "refused without running the source";

    // After the pause a read runs again; a failure starts a new count.
    h.clock.advance(1);
    h.script = {Counters{{7, "a", 10, 0}}, std::nullopt, Counters{{7, "a", 20, 0}}, Counters{{7, "a", 30, 0}}};
    const auto back = h.sampler.read(true);
    ASSERT_TRUE(reading(back));
    EXPECT_EQ(reading(back)->rates, std::nullopt) << "the calculator was reset by the failures";
    EXPECT_EQ(h.sampler.read(true), std::nullopt);
    h.clock.advance(1);
    EXPECT_EQ(reading(h.sampler.read(true))->rates, std::nullopt) << "a new baseline after a failure";
    h.clock.advance(1);
    EXPECT_EQ(reading(h.sampler.read(true))->rates->at(7).inPerSec, 10);
}

using test::processRow;

struct StoreHarness {
    std::deque<std::optional<Counters>> script;
    int reads = 0;
    int changes = 0;
    ManualClock clock;
    ProcessNetworkStore store{std::make_unique<ProcessNetworkSampler>(std::make_unique<ScriptedSource>(script, reads), clock)};
    StoreHarness()
    {
        store.onChange = [this] { ++changes; };
    }
    std::vector<OffenderInput> tick(const std::vector<ProcessRow>& rows, std::vector<OffenderInput> offenders = {},
                                    std::optional<double> tickSeconds = std::nullopt)
    {
        store.receive(store.sampler().read(true));
        return store.apply(rows, std::move(offenders), tickSeconds);
    }
};

// Readings far apart (no view showed them; the history takes one a minute)
// give the offenders of one tick the bytes of the whole span, so an app's
// recorded network figure doesn't depend on how often readings were taken.
TEST(ProcessNetworkStore, AReadingThatSpansManyTicksCountsForAllOfThem)
{
    StoreHarness h;
    h.script = {Counters{{20, "curl", 0, 0}}, Counters{{20, "curl", 1000, 0}}, Counters{{20, "curl", 56000, 0}}};
    h.tick({processRow(20, "curl")});
    h.clock.advance(1);
    const auto everyTick = h.tick({processRow(20, "curl")}, {{.name = "curl"}}, 1);
    EXPECT_EQ(everyTick[0].networkInRate, 1000) << "a reading of one tick is the tick's rate";
    h.clock.advance(55);
    const auto apart = h.tick({processRow(20, "curl")}, {{.name = "curl"}}, 5);
    EXPECT_EQ(h.store.rates().at(20).inPerSec, 1000) << "the shown rate is the average";
    EXPECT_EQ(apart[0].networkInRate, 1000.0 * 55 / 5) << "the tick of five seconds carries fifty-five";
}

TEST(ProcessNetworkStore, PublishesFromTheSecondReading)
{
    StoreHarness h;
    const std::vector<ProcessRow> rows{
        processRow(10, "Foo", "/Applications/Foo.app/Contents/MacOS/Foo"),
        processRow(11, "Foo Helper", "/Applications/Foo.app/Contents/Frameworks/H.app/Contents/MacOS/Foo Helper"),
        processRow(20, "curl", "/usr/bin/curl")};
    h.script = {Counters{{10, "Foo", 0, 0}, {11, "Foo Helper", 0, 0}, {20, "curl", 0, 0}},
                Counters{{10, "Foo", 100, 0}, {11, "Foo Helper", 300, 0}, {20, "curl", 50, 0}},
                Counters{{10, "Foo", 100, 0}, {11, "Foo Helper", 300, 0}, {20, "curl", 50, 0}}};

    h.tick(rows);
    EXPECT_EQ(h.store.availability(), ProcessNetworkStore::Availability::available);
    EXPECT_TRUE(h.store.rates().empty());
    EXPECT_EQ(h.store.lastReading(), std::nullopt);
    EXPECT_EQ(h.changes, 1);

    h.clock.advance(1);
    const auto offenders = h.tick(rows, {{.name = "Foo"}, {.name = "nobody"}});
    EXPECT_EQ(h.store.rates().at(20), (Throughput{50, 0}));
    const int32_t fooID = AppGrouping::groups(rows).groups[0].id;
    EXPECT_EQ(h.store.rates(fooID), (Throughput{400, 0}));
    EXPECT_EQ(h.store.rates(20), (Throughput{50, 0}));
    EXPECT_EQ(h.store.rates(99), std::nullopt);
    EXPECT_EQ(h.store.lastReading(), h.clock.now());
    EXPECT_EQ(offenders[0].networkInRate, 400);
    EXPECT_EQ(offenders[1].networkInRate, 0);
    EXPECT_EQ(offenders[1].networkOutRate, 0);
    EXPECT_EQ(h.changes, 2);

    // A tick that is not due clears nothing that is published.
    h.store.receive(h.store.sampler().read(false));
    EXPECT_EQ(h.store.apply(rows, {}).size(), 0u);
    EXPECT_FALSE(h.store.rates().empty());
    EXPECT_EQ(h.changes, 2);
}

// Whatever read the sockets while nothing was on screen (the history, a
// tray item, a popover that closed since), the figures shown once a view is
// back come from two readings taken on its ticks.
TEST(ProcessNetworkStore, ShownAgainAfterNothingWasOnScreenPublishesOnlyFromTwoReadingsSince)
{
    struct Case {
        const char* name;
        int hiddenReadings;  // readings of ticks while nothing was on screen
    };
    const Case cases[] = {{"no tick while hidden", 0}, {"one reading while hidden", 1}, {"two readings while hidden", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoreHarness h;
        int sent = 0;
        for (int i = 0; i < 8; ++i) h.script.push_back(Counters{{20, "curl", 0, uint64_t(sent += 1000 * (i + 1))}});
        const void* view = &h;
        h.store.setShown(view, true);
        h.tick({processRow(20, "curl")}, {}, 1);
        h.clock.advance(1);
        h.tick({processRow(20, "curl")}, {}, 1);
        ASSERT_EQ(h.store.shownRates(20), (Throughput{0, 2000}));

        h.store.setForeground(false);
        for (int i = 0; i < c.hiddenReadings; ++i) {
            h.clock.advance(10);
            h.tick({processRow(20, "curl")}, {}, 10);
        }
        h.clock.advance(3);
        h.store.setForeground(true);
        EXPECT_EQ(h.store.shownRates(20), std::nullopt) << "nothing is known yet";
        EXPECT_EQ(h.store.lastReading(), std::nullopt);
        h.clock.advance(1);
        h.tick({processRow(20, "curl")}, {}, 1);
        EXPECT_EQ(h.store.shownRates(20), std::nullopt) << "the first reading is only a baseline";
        h.clock.advance(1);
        h.tick({processRow(20, "curl")}, {}, 1);
        const int index = 2 + c.hiddenReadings + 1;  // the counters of this tick's reading
        EXPECT_EQ(h.store.shownRates(20), (Throughput{0, double(1000 * (index + 1))})) << "a rate over one tick";
    }
}

TEST(ProcessNetworkStore, UnavailableAfterThreeFailures)
{
    StoreHarness h;
    h.script = {Counters{{20, "curl", 0, 0}}, Counters{{20, "curl", 10, 0}}};
    h.tick({});
    h.clock.advance(1);
    h.tick({});
    ASSERT_FALSE(h.store.rates().empty());

    h.tick({});
    h.tick({});
    EXPECT_EQ(h.store.availability(), ProcessNetworkStore::Availability::available);
    EXPECT_FALSE(h.store.rates().empty()) << "one or two failures change nothing";
    h.tick({});
    EXPECT_EQ(h.store.availability(), ProcessNetworkStore::Availability::unavailable);
    EXPECT_TRUE(h.store.rates().empty());
    EXPECT_TRUE(h.store.apps().empty());
}

TEST(ProcessNetworkStore, DueTestAndClippedOffenderNames)
{
    StoreHarness h;
    const Date now = h.clock.now();
    EXPECT_TRUE(h.store.isDue(true, false, now));
    EXPECT_FALSE(h.store.isDue(false, false, now));
    EXPECT_TRUE(h.store.isDue(false, true, now));
    h.store.recordAttempt(now);
    EXPECT_FALSE(h.store.isDue(false, true, now.addingTimeInterval(54.9)));
    EXPECT_TRUE(h.store.isDue(false, true, now.addingTimeInterval(55)));

    const std::string longName(60, 'n');
    h.script = {Counters{{20, longName, 0, 0}}, Counters{{20, longName, 0, 30}}};
    h.tick({processRow(20, longName)});
    h.clock.advance(1);
    const auto out = h.tick({processRow(20, longName), processRow(21, "short")}, {{.name = longName}, {.name = "short"}});
    EXPECT_EQ(out[0].networkOutRate, 30) << "found under the whole name when the clipped one is not there";
    EXPECT_EQ(out[1].networkOutRate, 0);
}

// A stand-in nettop in a tools folder of the test's own.
class FakeNettop {
public:
    void install(const std::string& script, mode_t mode = 0755)
    {
        const auto path = dir_.file("nettop");
        test::writeFile(path, "#!/bin/sh\n" + script + "\n");
        ::chmod(path.c_str(), mode);
    }
    ToolTable tools() const { return ToolTable(dir_.path()); }
    std::optional<Counters> read(double deadline = 5)
    {
        NettopNetworkSource source(LinuxToolRunner::shared(), tools(), deadline);
        return source.readCounters();
    }

private:
    test::TempDir dir_;
};

TEST(NettopNetworkSource, RunsTheToolAndParsesItsOutput)
{
    FakeNettop nettop;
    EXPECT_EQ(nettop.read(), std::nullopt) << "not installed";
    nettop.install(R"(test "$*" = "-P -L 1 -x -n -J bytes_in,bytes_out" || exit 2
printf 'time,,bytes_in,bytes_out,\nt,curl.812,1200,340,\nt,caf\351.9,1,2,\n')");
    EXPECT_EQ(nettop.read(), (Counters{{812, "curl", 1200, 340}, {9, "caf\uFFFD", 1, 2}}));

    nettop.install("printf 'time,,bytes_in,bytes_out,\\n'");
    EXPECT_EQ(nettop.read(), Counters{}) << "a reading of no processes";
    nettop.install("echo 'time,,bytes_in,bytes_out,'; exit 1");
    EXPECT_EQ(nettop.read(), std::nullopt);
    nettop.install("echo hi", 0644);
    EXPECT_EQ(nettop.read(), std::nullopt) << "not executable";
}

TEST(NettopNetworkSource, AChildHoldingTheOutputOpenEndsTheReadAtTheDeadline)
{
    FakeNettop nettop;
    // nettop exits at once, but a child in its own session keeps stdout open.
    nettop.install("printf 'time,,bytes_in,bytes_out,\\nt,a.1,1,1,\\n'; setsid sleep 5 & exit 0");
    EXPECT_EQ(nettop.read(0.3), std::nullopt);
    // A nettop that hangs.
    nettop.install("exec sleep 30");
    EXPECT_EQ(nettop.read(0.3), std::nullopt);

    // The sampler counts such runs as failures, and the store moves on.
    ManualClock clock;
    ProcessNetworkStore store(std::make_unique<ProcessNetworkSampler>(
        std::make_unique<NettopNetworkSource>(LinuxToolRunner::shared(), nettop.tools(), 0.3), clock));
    for (int i = 0; i < 3; ++i) store.receive(store.sampler().read(true));
    EXPECT_EQ(store.availability(), ProcessNetworkStore::Availability::unavailable);
}

}  // namespace
}  // namespace zentrol

namespace zentrol {
namespace {

// A connected pair of TCP sockets on 127.0.0.1, both held by this process.
struct LoopbackPair {
    int listener = -1, client = -1, server = -1;
    LoopbackPair()
    {
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener, 4);
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
        client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address);
        server = ::accept(listener, nullptr, nullptr);
    }
    ~LoopbackPair()
    {
        for (const int fd : {listener, client, server})
            if (fd >= 0) ::close(fd);
    }
    void send(size_t bytes)
    {
        const std::string data(bytes, 'x');
        (void)!::write(client, data.data(), data.size());
        std::string sink(bytes, '\0');
        size_t got = 0;
        while (got < bytes) {
            const ssize_t n = ::read(server, sink.data(), bytes - got);
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
    }
};

std::optional<ProcessNetworkCounters> own(const std::vector<ProcessNetworkCounters>& all)
{
    for (const auto& c : all)
        if (c.pid == ::getpid()) return c;
    return std::nullopt;
}

TEST(SocketTableNetworkSource, CountsThisProcessesTrafficAndReadsOwnersOnlyWhenNeeded)
{
    ManualClock clock;
    SocketTableNetworkSource source(clock);
    // This process's counts once everything sent is acknowledged: the
    // receiving end has read it all, but the ACK may trail the read.
    const auto ownOnceAcknowledged = [&](uint64_t sent) {
        std::optional<ProcessNetworkCounters> mine;
        for (int i = 0; i < 200 && !(mine && mine->bytesOut >= sent); ++i) {
            if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            const auto counters = source.readCounters();
            mine = counters ? own(*counters) : std::nullopt;
        }
        return mine;
    };
    // Both ends are ours: what one sent, the other received, each once. The
    // kernel counts a byte acknowledged for each connection's handshake.
    LoopbackPair first;
    first.send(10'000);
    auto mine = ownOnceAcknowledged(10'000);
    ASSERT_TRUE(mine) << "both ends are ours";
    EXPECT_EQ(mine->bytesIn, 10'000u);
    EXPECT_EQ(mine->bytesOut, 10'001u);
    EXPECT_FALSE(mine->name.empty());
    EXPECT_EQ(source.ownerScans(), 1);

    first.send(5'000);
    mine = ownOnceAcknowledged(15'000);
    ASSERT_TRUE(mine);
    EXPECT_EQ(mine->bytesIn, 15'000u);
    EXPECT_EQ(mine->bytesOut, 15'001u);
    EXPECT_EQ(source.ownerScans(), 1) << "the same sockets: no new look for owners";

    // A new connection of a process that already moved bytes is found by
    // reading that process's files alone, at the next reading.
    LoopbackPair second;
    second.send(7'000);
    const int scansBefore = source.owners().processScans();
    mine = ownOnceAcknowledged(22'000);
    ASSERT_TRUE(mine);
    EXPECT_EQ(mine->bytesIn, 22'000u);
    EXPECT_EQ(mine->bytesOut, 22'002u);
    EXPECT_EQ(source.ownerScans(), 1) << "no pass over every process";
    // The holders are read, and any process that started since the last
    // reading, which on a busy machine may be many, but never all of them.
    const auto processes = std::count_if(std::filesystem::directory_iterator("/proc"), std::filesystem::directory_iterator(),
                                         [](const auto& entry) {
                                             const std::string name = entry.path().filename().string();
                                             return std::all_of(name.begin(), name.end(), ::isdigit);
                                         });
    EXPECT_LT(source.owners().processScans() - scansBefore, processes);
}

// The client end of a connection to a listener, named from the kernel: the
// socket found by its ends, its holder this process, with its command name.
TEST(ProxyClientSockets, NamesTheHolderOfEachClientEnd)
{
    LoopbackPair pair;
    sockaddr_in local{}, peer{};
    socklen_t size = sizeof local;
    ::getsockname(pair.client, reinterpret_cast<sockaddr*>(&local), &size);
    size = sizeof peer;
    ::getpeername(pair.client, reinterpret_cast<sockaddr*>(&peer), &size);
    const uint16_t clientPort = ntohs(local.sin_port), proxyPort = ntohs(peer.sin_port);

    ManualClock clock;
    SocketOwnerIndex owners(clock);
    const auto clients = ProxyClientSockets::read(proxyPort, {clientPort, 1}, owners);
    ASSERT_EQ(clients.size(), 1u) << "port 1 holds no client";
    const ProxyClientSocket& client = clients.front();
    EXPECT_EQ(client.clientPort, clientPort);
    struct stat info{};
    ::fstat(pair.client, &info);
    EXPECT_EQ(client.inode, info.st_ino);
    ASSERT_EQ(client.holders.size(), 1u);
    EXPECT_EQ(client.holders[0].pid, ::getpid());
    EXPECT_FALSE(client.holders[0].processName.empty());
    EXPECT_EQ(client.holders[0].local, (NetworkEndpoint{"127.0.0.1", clientPort}));
    EXPECT_EQ(client.holders[0].remote, (NetworkEndpoint{"127.0.0.1", proxyPort}));
    EXPECT_EQ(ProxyClientResolver::pid(clientPort, proxyPort, client.holders, 1), ::getpid());
    EXPECT_EQ(ProxyClientResolver::pid(clientPort, proxyPort, client.holders, ::getpid()), std::nullopt)
        << "never the app itself";

    // Asked again, nothing is read but the kernel's answer.
    const int scans = owners.processScans();
    EXPECT_EQ(ProxyClientSockets::read(proxyPort, {clientPort}, owners), clients);
    EXPECT_EQ(owners.processScans(), scans);

    // A client on an IPv6 socket that reaches the IPv4 proxy through a mapped address.
    const int dual = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in6 mapped{};
    mapped.sin6_family = AF_INET6;
    mapped.sin6_port = peer.sin_port;
    ASSERT_EQ(::inet_pton(AF_INET6, "::ffff:127.0.0.1", &mapped.sin6_addr), 1);
    ASSERT_EQ(::connect(dual, reinterpret_cast<sockaddr*>(&mapped), sizeof mapped), 0);
    const int accepted = ::accept(pair.listener, nullptr, nullptr);
    sockaddr_in6 dualLocal{};
    size = sizeof dualLocal;
    ::getsockname(dual, reinterpret_cast<sockaddr*>(&dualLocal), &size);
    const uint16_t dualPort = ntohs(dualLocal.sin6_port);
    const auto dualClients = ProxyClientSockets::read(proxyPort, {dualPort}, owners);
    ASSERT_EQ(dualClients.size(), 1u);
    ::fstat(dual, &info);
    EXPECT_EQ(dualClients[0].inode, info.st_ino);
    ASSERT_EQ(dualClients[0].holders.size(), 1u);
    EXPECT_EQ(ProxyClientResolver::pid(dualPort, proxyPort, dualClients[0].holders, 1), ::getpid());
    ::close(accepted);
    ::close(dual);
}

}  // namespace
}  // namespace zentrol
