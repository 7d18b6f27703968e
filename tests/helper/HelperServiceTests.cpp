// The daemon in this process, spoken to over its real socket.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cmath>
#include <limits>

#include "core/process/HelperTaskInfoCodec.h"
#include "tests/helper/ServiceRig.h"
#include "tests/support/ChildProcess.h"

namespace zentrol {
namespace {

using test::HelperTestClient;
using test::ServiceRig;
using test::Writes;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

HelperReply::SetFan setFan(HelperTestClient& client, int64_t fan, double rpm, double lease = 30)
{
    const auto reply = client.ask(HelperRequest::SetFan{fan, rpm, lease});
    if (!reply) return {-1, -1};
    return std::get<HelperReply::SetFan>(reply->body);
}

int64_t restore(HelperTestClient& client, int64_t fan)
{
    const auto reply = client.ask(HelperRequest::RestoreAutomatic{fan});
    return reply ? std::get<HelperReply::RestoreAutomatic>(reply->body).status : -1;
}

std::optional<std::vector<HelperTaskInfo>> taskInfo(HelperTestClient& client, std::vector<int32_t> pids)
{
    const auto reply = client.ask(HelperRequest::TaskInfo{std::move(pids)});
    if (!reply) return std::nullopt;
    const auto& data = std::get<HelperReply::TaskInfo>(reply->body).data;
    return HelperTaskInfoCodec::decode(data);
}

TEST(HelperService, AnswersVersionAndTheFanRequests)
{
    ServiceRig rig;
    ASSERT_TRUE(rig.start());
    HelperTestClient app(rig.socketPath);
    ASSERT_TRUE(app.connected());

    const auto version = app.ask(HelperRequest::Version{});
    ASSERT_TRUE(version);
    EXPECT_EQ(version->body, HelperReply::Body(HelperReply::Version{1}));

    // Leases run on the clock that never goes back.
    const double now = static_cast<double>(rig.clock.continuousNs()) / 1e9;
    EXPECT_EQ(setFan(app, 0, 8000, 500), (HelperReply::SetFan{0, 6000.0}));
    EXPECT_EQ(rig.onLoop([&] { return rig.smc.writes(); }), (Writes{{"Ftst", 1}, {"F0Md", 1}, {"F0Tg", 6000}}));
    EXPECT_EQ(rig.onLoop([&] { return rig.service->fans().forced().at(0).lease.expiry; }),
              Date::fromTimeIntervalSince1970(now + 60))
        << "a minute at most";
    EXPECT_EQ(setFan(app, 7, 2000), (HelperReply::SetFan{1, 0.0}));
    EXPECT_EQ(restore(app, 0), 0);
    EXPECT_EQ(restore(app, 4), 1);
    EXPECT_EQ(restore(app, -2), 1);
}

TEST(HelperService, ASpeedThatIsNotANumberOnAFreshDaemonLeavesTheSMCUnopened)
{
    ServiceRig rig;
    ASSERT_TRUE(rig.start());
    HelperTestClient app(rig.socketPath);
    const auto reply = setFan(app, 0, nan);
    EXPECT_EQ(reply.status, 5);
    EXPECT_EQ(reply.appliedRPM, 0.0);
    EXPECT_EQ(rig.onLoop([&] { return rig.opened; }), 0);
    EXPECT_EQ(rig.onLoop([&] { return rig.service->fans().smcState(); }), FanAuthority::SMCState::untried);
}

TEST(HelperService, TaskCountersForTheWantedProcesses)
{
    ServiceRig rig;
    rig.procRoot = test::fixturePath("proc/task-counters");
    ASSERT_TRUE(rig.start());
    HelperTestClient app(rig.socketPath);

    const auto reply = app.ask(HelperRequest::TaskInfo{{5, -1, 5, 7}});
    ASSERT_TRUE(reply);
    const auto& data = std::get<HelperReply::TaskInfo>(reply->body).data;
    ASSERT_GE(data.size(), 8u);
    EXPECT_EQ(std::string(data.begin(), data.begin() + 4), "ZNT1");
    const auto tasks = HelperTaskInfoCodec::decode(data);
    ASSERT_TRUE(tasks);
    ASSERT_EQ(tasks->size(), 2u);
    EXPECT_EQ(data.size(), 8 + 65 * tasks->size());
    EXPECT_EQ((*tasks)[0].pid, 5);
    EXPECT_EQ((*tasks)[0].io, (ProcessIOCounters{4096, 8192, 5, 0}));
    EXPECT_EQ((*tasks)[1].pid, 7);
    EXPECT_EQ((*tasks)[1].io, std::nullopt) << "its io can't be read";

    EXPECT_EQ(taskInfo(app, {}), std::vector<HelperTaskInfo>{}) << "an empty request: magic and a count of 0";
    EXPECT_EQ(taskInfo(app, {404, 405}), std::vector<HelperTaskInfo>{}) << "processes that are gone";

    std::vector<int32_t> many(10000);
    for (size_t i = 0; i < many.size(); ++i) many[i] = static_cast<int32_t>(i + 1);
    ASSERT_TRUE(taskInfo(app, many));
    std::lock_guard lock(rig.lookedUpLock);
    ASSERT_FALSE(rig.lookedUp.empty());
    EXPECT_EQ(rig.lookedUp.back().size(), 8192u) << "the first 8192 only";
}

TEST(HelperService, TaskCountersOfThisMachine)
{
    ServiceRig rig;
    ASSERT_TRUE(rig.start());
    test::OtherUsersProcess nobodys;
    HelperTestClient app(rig.socketPath);
    const auto tasks = taskInfo(app, {nobodys.pid(), test::exitedPID(), 1});
    ASSERT_TRUE(tasks);
    ASSERT_GE(tasks->size(), 1u);
    EXPECT_EQ((*tasks)[0].pid, nobodys.pid()) << "the ended process is left out";
    if (::geteuid() == 0) {
        EXPECT_TRUE((*tasks)[0].io.has_value()) << "another user's io, which only root may read";
    }
    // Where this sandbox lets root read init's io at all, the daemon fills it.
    std::string io;
    if (ProcFiles::read("/proc/1/io", io) == 0) {
        ASSERT_EQ(tasks->size(), 2u);
        EXPECT_EQ((*tasks)[1].pid, 1);
        EXPECT_TRUE((*tasks)[1].io.has_value());
    }
}

TEST(HelperService, RepliesCarryTheirRequestsIDs)
{
    ServiceRig rig;
    ASSERT_TRUE(rig.start());
    HelperTestClient app(rig.socketPath);
    ASSERT_TRUE(app.send({41, HelperRequest::TaskInfo{{1}}}));
    ASSERT_TRUE(app.send({42, HelperRequest::SetFan{1, 2500, 30}}));
    ASSERT_TRUE(app.send({43, HelperRequest::Version{}}));
    std::map<uint32_t, HelperOperation> replies;
    for (int i = 0; i < 3; ++i) {
        const auto reply = app.receive();
        ASSERT_TRUE(reply);
        replies[reply->id] = reply->operation();
    }
    EXPECT_EQ(replies, (std::map<uint32_t, HelperOperation>{{41, HelperOperation::taskInfo},
                                                             {42, HelperOperation::setFan},
                                                             {43, HelperOperation::version}}));
}

TEST(HelperService, APeerThatIsNotTheAppGetsNoAnswer)
{
    struct Case {
        const char* name;
        std::string executable;
        uint32_t group;
    };
    const Case cases[] = {
        {"another program", "/usr/bin/env", ::getegid()},
        {"a user outside the group", test::thisProgram(), 65534},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServiceRig rig;
        rig.settings.peer.executable = c.executable;
        rig.settings.peer.groupID = c.group;
        ASSERT_TRUE(rig.start());
        HelperTestClient stranger(rig.socketPath);
        ASSERT_TRUE(stranger.connected()) << "the kernel accepts; the daemon hangs up";
        stranger.send({1, HelperRequest::SetFan{0, 3000, 30}});
        EXPECT_TRUE(stranger.closedWithoutReply());
        EXPECT_EQ(rig.connections(), 0u);
        EXPECT_EQ(rig.onLoop([&] { return rig.smc.driverCalls(); }), 0u);
    }
}

TEST(HelperService, DisconnectingGivesTheConnectionsFansBack)
{
    ServiceRig rig;
    ASSERT_TRUE(rig.start());
    HelperTestClient first(rig.socketPath);
    HelperTestClient second(rig.socketPath);
    ASSERT_EQ(setFan(first, 0, 3000).status, 0);
    ASSERT_EQ(setFan(second, 1, 3000).status, 0);
    EXPECT_EQ(rig.connections(), 2u);

    first.close();
    EXPECT_TRUE(rig.eventually([&] { return !rig.service->fans().forced().contains(0); }));
    EXPECT_TRUE(rig.forced(1)) << "the other connection's fan stays";
    rig.clock.advance(1);
    EXPECT_FALSE(rig.onLoop([&] { return rig.smc.isForced(0); }));
    EXPECT_EQ(rig.connections(), 1u);
}

TEST(HelperService, AnyConnectionMayGiveAFanBack)
{
    ServiceRig rig;
    ASSERT_TRUE(rig.start());
    HelperTestClient first(rig.socketPath);
    HelperTestClient second(rig.socketPath);
    ASSERT_EQ(setFan(first, 0, 3000).status, 0);
    EXPECT_EQ(restore(second, 0), 0);
    EXPECT_FALSE(rig.forced(0));
    const size_t mark = rig.onLoop([&] { return rig.mark(); });
    first.close();
    EXPECT_TRUE(rig.eventually([&] { return rig.service->connectionCount() == 1; }));
    EXPECT_EQ(rig.onLoop([&] { return rig.writesSince(mark); }), Writes{}) << "nothing left to give back";
}

TEST(HelperService, AMessageThatDoesNotDecodeEndsTheConnection)
{
    ServiceRig rig;
    ASSERT_TRUE(rig.start());
    HelperTestClient app(rig.socketPath);
    ASSERT_EQ(setFan(app, 0, 3000).status, 0);
    app.sendBytes(HelperProtocol::frame(std::vector<uint8_t>{9, 1, 0, 0, 0}));
    EXPECT_TRUE(app.closedWithoutReply());
    EXPECT_TRUE(rig.eventually([&] { return rig.service->connectionCount() == 0; }));
    EXPECT_FALSE(rig.forced(0)) << "its fan went back with it";

    HelperTestClient huge(rig.socketPath);
    huge.sendBytes({0xFF, 0xFF, 0xFF, 0x7F});
    EXPECT_TRUE(huge.closedWithoutReply());
}

TEST(HelperService, ALeaseThatIsNotRenewedLapsesWhileTheConnectionStaysOpen)
{
    ServiceRig rig;
    ASSERT_TRUE(rig.start());
    HelperTestClient app(rig.socketPath);
    ASSERT_EQ(setFan(app, 0, 3000, 30).status, 0);
    EXPECT_FALSE(rig.tickAfter(29.9));
    EXPECT_TRUE(rig.forced(0));
    EXPECT_FALSE(rig.tickAfter(0.1));
    EXPECT_FALSE(rig.forced(0));
    EXPECT_FALSE(rig.tickAfter(600)) << "an open connection keeps the daemon up";
}

TEST(HelperService, ExitsAMinuteAfterTheLastConnection)
{
    ServiceRig rig;
    ASSERT_TRUE(rig.start());
    EXPECT_FALSE(rig.tickAfter(59.9));
    {
        HelperTestClient app(rig.socketPath);
        ASSERT_TRUE(app.ask(HelperRequest::Version{}));
        EXPECT_FALSE(rig.tickAfter(0.1));
        ASSERT_EQ(setFan(app, 0, 3000, 60).status, 0);
    }
    EXPECT_TRUE(rig.eventually([&] { return rig.service->connectionCount() == 0; }));
    EXPECT_FALSE(rig.forced(0));
    EXPECT_FALSE(rig.tickAfter(59.9)) << "the idle period starts again at the connection's end";
    EXPECT_TRUE(rig.tickAfter(0.1));
    EXPECT_TRUE(rig.exitedWith(0));
}

TEST(HelperService, AnOwedFanKeepsTheDaemonUpUntilItIsBack)
{
    ServiceRig rig;
    ASSERT_TRUE(rig.start());
    {
        HelperTestClient app(rig.socketPath);
        ASSERT_EQ(setFan(app, 0, 3000).status, 0);
        // The give-back at the connection's end and the next two retries fail.
        rig.onLoop([&] { rig.smc.failNext("F0Md", SMCCommand::writeBytes, 3); });
    }
    EXPECT_TRUE(rig.eventually([&] { return rig.service->connectionCount() == 0; }));
    EXPECT_EQ(rig.onLoop([&] { return rig.service->fans().owed(); }), std::set<int64_t>{0});
    EXPECT_FALSE(rig.tickAfter(120));
    EXPECT_FALSE(rig.tickAfter(2));
    EXPECT_TRUE(rig.tickAfter(2)) << "the third retry goes through, and the daemon may leave";
    EXPECT_TRUE(rig.exitedWith(0));
    EXPECT_EQ(rig.smc.writes().back(), (std::pair<std::string, double>{"Ftst", 0}));
    rig.clock.advance(1);
    EXPECT_FALSE(rig.smc.isForced(0));
}

TEST(HelperService, AFailedGiveBackIsAnsweredAsAFailure)
{
    ServiceRig rig;
    ASSERT_TRUE(rig.start());
    HelperTestClient app(rig.socketPath);
    ASSERT_EQ(setFan(app, 1, 3000).status, 0);
    rig.onLoop([&] { rig.smc.failNext("F1Md", SMCCommand::writeBytes); });
    EXPECT_EQ(restore(app, 1), 4);
    EXPECT_EQ(restore(app, 1), 0) << "asked again, it goes through";
}

TEST(HelperService, TerminationSignalsGiveTheFansBackThenExitCleanly)
{
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        ServiceRig rig;
        ASSERT_TRUE(rig.start());
        HelperTestClient app(rig.socketPath);
        ASSERT_EQ(setFan(app, 0, 3000).status, 0);
        ASSERT_EQ(setFan(app, 1, 3500).status, 0);
        ASSERT_EQ(::kill(::getpid(), signal), 0);
        EXPECT_TRUE(rig.exitedWith(0));
        rig.clock.advance(1);
        EXPECT_FALSE(rig.smc.isForced(0));
        EXPECT_FALSE(rig.smc.isForced(1));
        EXPECT_EQ(rig.smc.peek("Ftst"), 0);
    }
}

}  // namespace
}  // namespace zentrol
