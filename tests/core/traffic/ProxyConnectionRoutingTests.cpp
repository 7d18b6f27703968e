// Transcripts of how the machine routes requests: its own replies, the
// access list, CONNECT, Map Remote, Map Local and breakpoints.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "tests/core/traffic/MachineTranscript.h"

namespace zentrol::test {
namespace {

class RoutingTranscript : public ::testing::TestWithParam<CaptureMode> {
protected:
    const CaptureMode& m = GetParam();
};

INSTANTIATE_TEST_SUITE_P(EveryCaptureMode, RoutingTranscript, ::testing::ValuesIn(captureModes()),
                         [](const auto& info) { return info.param.name; });

const std::string ownPort = "That’s Zentrol’s own proxy port.";
const std::string ok2 = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n";

ProxyRuleSet breakpointOn(const CaptureMode& m, bool onRequest, bool onResponse)
{
    ProxyRuleSet rules;
    rules.breakpoints.push_back(BreakpointRule(UUID::random(), true, m.authority() + "/a", std::nullopt, onRequest, onResponse));
    return rules;
}

// Loops are caught by where a request goes, not by a field a client can
// write: the old marker and Via pass like any other field.
TEST_P(RoutingTranscript, AFieldAClientCanWriteIsNoSignOfALoop)
{
    Machine machine = makeMachine(m);
    play(machine, {
        {clientData(m.request("GET", "/a", "x-zentrol-hop: 1\r\nVia: 1.1 elsewhere\r\n")), {m.connect(), flow(1, "Sending")}},
        {upstreamConnected, {sendUpstream(m.upstream("GET", "/a", "x-zentrol-hop: 1\r\nVia: 1.1 elsewhere\r\n"))}},
    });
}

TEST_P(RoutingTranscript, TheAccessListRefusesWithA403AndKeepsTheConnection)
{
    ProxyRuleSet rules;
    rules.accessMode = AccessListMode::blockList;
    rules.blockList = {URLPattern("h")};
    Machine machine = makeMachine(m, rules);
    play(machine, {
        {clientData(m.request("GET", "/a")),
         {localReply(403, "Blocked by Zentrol (Block List).", true), flow(1, "Completed", "403 blocked local")}},
        {clientData(m.request("POST", "/b", "Content-Length: 4\r\n", "ab")),
         {localReply(403, "Blocked by Zentrol (Block List)."), flow(2, "Completed", "403 blocked local"), closeClient}},
    });
}

TEST_P(RoutingTranscript, ALocalAnswerToHEADCarriesNoBody)
{
    // On a kept connection the client would read a body as the next response.
    ProxyRuleSet rules;
    rules.accessMode = AccessListMode::blockList;
    rules.blockList = {URLPattern("h")};
    Machine machine = makeMachine(m, rules);
    auto [head, body] = HTTPResponseHead::localReply(403, "Blocked by Zentrol (Block List).");
    head.headers.set("Connection", "keep-alive");
    const auto actions = play(machine, {
        {clientData(m.request("HEAD", "/a")), {sendClient(head.serialized()), flow(1, "Completed", "403 blocked local")}},
        {clientData(m.request("GET", "/a")),
         {localReply(403, "Blocked by Zentrol (Block List).", true), flow(2, "Completed", "403 blocked local")}},
    });
    EXPECT_EQ(lastFlow(actions, 1).responseBodySize, 0);
    EXPECT_EQ(lastFlow(actions, 1).response->headers.firstValue("Content-Length"), std::to_string(body.size()));
}

TEST_P(RoutingTranscript, AnEmptyAllowListRefusesEverything)
{
    ProxyRuleSet rules;
    rules.accessMode = AccessListMode::allowList;
    Machine machine = makeMachine(m, rules);
    play(machine, {
        {clientData(m.request("GET", "/a")),
         {localReply(403, "Blocked by Zentrol (Allow List).", true), flow(1, "Completed", "403 blocked local")}},
    });
}

TEST_P(RoutingTranscript, MapRemoteSendsTheRequestElsewhere)
{
    ProxyRuleSet rules;
    rules.mapRemote.push_back(MapRemoteRule(UUID::random(), true, "h", std::nullopt, "Other", 9000, std::nullopt));
    Machine machine = makeMachine(m, rules);
    const auto actions = play(machine, {
        {clientData(m.request("GET", "/a?q=1")),
         {m.decrypted() ? "connectUpstream other:9000 tls" : "connectUpstream other:9000", flow(1, "Sending", "mapRemote")}},
        {upstreamConnected, {sendUpstream("GET /a?q=1 HTTP/1.1\r\nHost: other:9000\r\n\r\n")}},
    });
    const ProxyFlow f = lastFlow(actions, 1);
    EXPECT_EQ(f.originalURL, (m.decrypted() ? "https://" : "http://") + m.authority() + "/a?q=1");
    EXPECT_EQ(f.target.host, "other");
}

TEST_P(RoutingTranscript, MapLocalAnswersFromAFileForClientsItAccepts)
{
    ProxyRuleSet rules;
    rules.mapLocal.push_back(MapLocalRule(UUID::random(), true, m.authority() + "/a", "/srv/a.json", 200, std::nullopt, false));
    Machine machine = makeMachine(m, rules);
    if (!m.clientIsLocal) {
        // A device on the network is not served this Mac's files.
        play(machine, {{clientData(m.request("GET", "/a")), {m.connect(), flow(1, "Sending")}}});
        return;
    }
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\n"
                             "X-Zentrol: map-local\r\nCache-Control: no-store\r\n\r\n";
    play(machine, {
        {clientData(m.request("POST", "/a", "Content-Length: 3\r\n", "ab")), {}},
        {upstreamClosed, {}},
        {clientData("c"), {"loadLocalFile #1 /srv/a.json"}},
        {Machine::LocalFile{7, std::string("{}"), std::nullopt}, {}},
        {Machine::LocalFile{1, std::string("{}"), std::nullopt}, {sendClient(head + "{}"), flow(1, "Completed", "200 mapLocal")}},
        {Machine::LocalFile{1, std::string("{}"), std::nullopt}, {}},
    });
}

TEST_P(RoutingTranscript, AnUnreadableMapLocalFileGetsA500)
{
    ProxyRuleSet rules;
    rules.mapLocal.push_back(MapLocalRule(UUID::random(), true, m.authority() + "/a", "/srv/a.json", 200, std::nullopt, true));
    Machine machine = makeMachine(m, rules);
    play(machine, {
        {clientData(m.request("GET", "/a")), {"loadLocalFile #1 /srv/a.json"}},
        {Machine::LocalFile{1, std::nullopt, std::string("No such file or directory")},
         {localReply(500, "Map Local couldn’t read the file: No such file or directory", true),
          flow(1, "Completed", "500 mapLocal local")}},
        {clientData(m.request("GET", "/a", "Connection: close\r\n")), {"loadLocalFile #2 /srv/a.json"}},
        {Machine::LocalFile{2, std::nullopt, std::nullopt},
         {localReply(500, "Map Local couldn’t read the file: unknown error"), flow(2, "Completed", "500 mapLocal local"),
          closeClient}},
    });
}

TEST_P(RoutingTranscript, ARequestBreakpointHoldsTheRequestUntilItIsResumed)
{
    Machine machine = makeMachine(m, breakpointOn(m, true, false));
    auto actions = play(machine, {
        {clientData(m.request("POST", "/a", "Content-Length: 3\r\n", "ab")), {}},
        {clientData("c"), {flow(1, "Paused (request)", "breakpoint"), paused(1, "request")}},
        {upstreamClosed, {}},
    });
    EXPECT_EQ(machine.pausedFlowID(), 1);
    const ProxyFlow held = lastFlow(actions, 1);
    play(machine, {
        {Machine::Resume{2, Machine::Abort{}}, {}},
        {Machine::Resume{1, Machine::ContinueResponse{HTTPResponseHead("HTTP/1.1", 200), ""}}, {}},
        {Machine::Resume{1, Machine::ContinueRequest{held.request, "abc"}}, {m.connect(), flow(1, "Sending", "breakpoint")}},
        {upstreamConnected, {sendUpstream(m.upstream("POST", "/a", "Content-Length: 3\r\n", "abc"))}},
        {upstreamData(ok2 + "ok"),
         {sendClient(ok2), flow(1, "Receiving", "200 breakpoint"), sendClient("ok"), flow(1, "Completed", "200 breakpoint")}},
    });
    EXPECT_EQ(machine.pausedFlowID(), std::nullopt);
}

TEST_P(RoutingTranscript, BytesFromAKeptUpstreamWhileTheNextRequestIsHeldAnswerNothing)
{
    // The held request has not gone out: whatever the old connection sends
    // cannot be its response.
    ProxyRuleSet rules;
    rules.breakpoints.push_back(BreakpointRule(UUID::random(), true, m.authority() + "/held", std::nullopt, true, false));
    Machine machine = makeMachine(m, rules);
    const auto actions = play(machine, getAnswered(m) + Steps{
        {clientData(m.request("GET", "/held")), {flow(2, "Paused (request)", "breakpoint"), paused(2, "request")}},
        {upstreamData(ok2 + "ok"), {closeUpstream}},
    });
    play(machine, {
        {Machine::Resume{2, Machine::ContinueRequest{lastFlow(actions, 2).request, ""}},
         {m.connect(), flow(2, "Sending", "breakpoint")}},
    });
}

TEST_P(RoutingTranscript, ARequestHeldWhileItsBodyArrivesOutlivesAnIdleUpstream)
{
    // It needs no upstream until it is resumed.
    ProxyRuleSet rules;
    rules.breakpoints.push_back(BreakpointRule(UUID::random(), true, m.authority() + "/held", std::nullopt, true, false));
    Machine machine = makeMachine(m, rules);
    play(machine, getAnswered(m) + Steps{
        {clientData(m.request("POST", "/held", "Content-Length: 3\r\n", "ab")), {}},
        {upstreamClosed, {}},
        {clientData("c"), {flow(2, "Paused (request)", "breakpoint"), paused(2, "request")}},
    });
}

TEST_P(RoutingTranscript, BytesFromTheUpstreamWhileAnAnswerIsHeldCloseThatUpstream)
{
    // The held answer is complete: nothing more was asked of that server.
    Machine machine = makeMachine(m, breakpointOn(m, false, true));
    const auto actions = play(machine, getSent(m, "breakpoint") + Steps{
        {upstreamData(ok2 + "ok"),
         {flow(1, "Receiving", "200 breakpoint"), flow(1, "Paused (response)", "200 breakpoint"), paused(1, "response")}},
        {upstreamData(ok2 + "no"), {closeUpstream}},
    });
    play(machine, {
        {Machine::Resume{1, Machine::ContinueResponse{*lastFlow(actions, 1).response, "ok"}},
         {sendClient(ok2 + "ok"), flow(1, "Completed", "200 breakpoint")}},
        {clientData(m.request("GET", "/b")), {m.connect(), flow(2, "Sending")}},
    });
}

TEST_P(RoutingTranscript, AnEditedRequestGoesOutWithItsNewLengthAndTarget)
{
    Machine machine = makeMachine(m, breakpointOn(m, true, false));
    const auto actions = play(machine, {
        {clientData(m.request("POST", "/a", "Transfer-Encoding: chunked\r\n", "3\r\nabc\r\n0\r\n\r\n")),
         {flow(1, "Paused (request)", "breakpoint"), paused(1, "request")}},
    });
    const ProxyFlow held = lastFlow(actions, 1);
    HTTPRequestHead edited = held.request;
    edited.target = "http://elsewhere:81/z";
    const auto resumed = play(machine, {
        {Machine::Resume{1, Machine::ContinueRequest{edited, "hello"}},
         {"connectUpstream elsewhere:81", flow(1, "Sending", "breakpoint edited")}},
        {upstreamConnected,
         {sendUpstream("POST /z HTTP/1.1\r\nHost: elsewhere:81\r\nContent-Length: 5\r\n\r\nhello")}},
    });
    // Reports share their request head: the paused report keeps the head
    // as the client sent it, the later one carries the edit.
    EXPECT_EQ(held.request->target, m.decrypted() ? "/a" : "http://" + m.authority() + "/a");
    EXPECT_EQ(held.request->headers.firstValue("Transfer-Encoding"), std::optional<std::string>("chunked"));
    const ProxyFlow sent = lastFlow(resumed, 1);
    EXPECT_EQ(sent.request->target, "http://elsewhere:81/z");
    EXPECT_EQ(sent.request->headers.firstValue("Transfer-Encoding"), std::nullopt);
    EXPECT_EQ(sent.request->headers.firstValue("Content-Length"), std::optional<std::string>("5"));
}

TEST_P(RoutingTranscript, AResponseBreakpointHoldsTheResponseUntilItIsResumed)
{
    Machine machine = makeMachine(m, breakpointOn(m, false, true));
    const auto actions = play(machine, getSent(m, "breakpoint") + Steps{
        {upstreamData("HTTP/1.1 100 Continue\r\n\r\n" + ok2 + "o"), {flow(1, "Receiving", "200 breakpoint")}},
        {upstreamData("k"), {flow(1, "Paused (response)", "200 breakpoint"), paused(1, "response")}},
        {upstreamClosed, {}},
    });
    const HTTPResponseHead received = *lastFlow(actions, 1).response;
    play(machine, {
        {Machine::Resume{1, Machine::ContinueResponse{received, "OK!"}},
         {sendClient("HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nOK!"), flow(1, "Completed", "200 breakpoint edited")}},
    });
}

TEST_P(RoutingTranscript, AResumedResponseThatCannotHaveABodyEndsWithItsHead)
{
    // Otherwise the typed body would reach the client as the start of the
    // next response on the connection.
    struct Case {
        std::string method;
        int64_t status;
        std::string sent;
    };
    const std::vector<Case> cases{
        {"GET", 204, "HTTP/1.1 204 No Content\r\n\r\n"},
        {"GET", 304, "HTTP/1.1 304 Not Modified\r\nContent-Length: 2\r\n\r\n"},
        {"HEAD", 200, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n"},
        {"GET", 200, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nxy"},
    };
    const std::string empty = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("{} answered {}", c.method, c.status));
        Machine machine = makeMachine(m, breakpointOn(m, false, true));
        play(machine, {
            {clientData(m.request(c.method, "/a")), {m.connect(), flow(1, "Sending", "breakpoint")}},
            {upstreamConnected, {sendUpstream(m.upstream(c.method, "/a"))}},
            {upstreamData(empty),
             {flow(1, "Receiving", "200 breakpoint"), flow(1, "Paused (response)", "200 breakpoint"), paused(1, "response")}},
            {Machine::Resume{1, Machine::ContinueResponse{HTTPResponseHead("HTTP/1.1", c.status), "xy"}},
             {sendClient(c.sent), flow(1, "Completed", fmt::format("{} breakpoint edited", c.status))}},
        });
    }
}

TEST_P(RoutingTranscript, AHeldResponseReadUntilCloseIsSentWithALengthAndClosed)
{
    Machine machine = makeMachine(m, breakpointOn(m, false, true));
    const auto actions = play(machine, getSent(m, "breakpoint") + Steps{
        {upstreamData("HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\n\r\nab"), {flow(1, "Receiving", "200 breakpoint")}},
        {upstreamClosed, {flow(1, "Paused (response)", "200 breakpoint"), paused(1, "response")}},
    });
    play(machine, {
        {Machine::Resume{1, Machine::ContinueResponse{*lastFlow(actions, 1).response, "ab"}},
         {sendClient("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nab"),
          flow(1, "Completed", "200 breakpoint"), closeClient}},
    });
}

TEST_P(RoutingTranscript, AbortingAtABreakpointAnswers503)
{
    Machine atRequest = makeMachine(m, breakpointOn(m, true, false));
    play(atRequest, {
        {clientData(m.request("GET", "/a")), {flow(1, "Paused (request)", "breakpoint"), paused(1, "request")}},
        {Machine::Resume{1, Machine::Abort{}},
         {localReply(503, "Aborted at a Zentrol breakpoint."), flow(1, "Failed: Aborted at breakpoint", "503 breakpoint local"),
          closeClient}},
    });
    Machine atResponse = makeMachine(m, breakpointOn(m, false, true));
    play(atResponse, getSent(m, "breakpoint") + Steps{
        {upstreamData(ok2 + "ok"),
         {flow(1, "Receiving", "200 breakpoint"), flow(1, "Paused (response)", "200 breakpoint"), paused(1, "response")}},
        {Machine::Resume{1, Machine::Abort{}},
         {localReply(503, "Aborted at a Zentrol breakpoint."), flow(1, "Failed: Aborted at breakpoint", "503 breakpoint local"),
          closeUpstream, closeClient}},
    });
}

TEST_P(RoutingTranscript, ARequestTooLargeToHoldAtABreakpointIsRefusedWithA413)
{
    const std::string text = "The request body is too large to hold at a breakpoint (over 4 bytes).";
    Machine machine = makeMachine(m, breakpointOn(m, true, false), {.maxHeldBody = 4});
    play(machine, {
        {clientData(m.request("POST", "/a", "Content-Length: 10\r\n", "abc")), {}},
        {clientData("defgh"), {localReply(413, text), flow(1, "Failed: " + text, "413 breakpoint local"), closeClient}},
    });
}

TEST_P(RoutingTranscript, AResponseTooLargeToHoldAtABreakpointFailsWithA502)
{
    const std::string text = "The response body is too large to hold at a breakpoint (over 4 bytes).";
    Machine machine = makeMachine(m, breakpointOn(m, false, true), {.maxHeldBody = 4});
    play(machine, getSent(m, "breakpoint") + Steps{
        {upstreamData("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc"), {flow(1, "Receiving", "200 breakpoint")}},
        {upstreamData("defgh"),
         {localReply(502, text), flow(1, "Failed: " + text, "502 breakpoint local"), closeUpstream, closeClient}},
    });
}

TEST_P(RoutingTranscript, AMapLocalRequestKeepsNoCopyOfItsBody)
{
    ProxyRuleSet rules;
    rules.mapLocal.push_back(MapLocalRule(UUID::random(), true, m.authority() + "/a", "/srv/a", 204, std::nullopt, true));
    Machine machine = makeMachine(m, rules, {.maxHeldBody = 4});
    play(machine, {
        {clientData(m.request("POST", "/a", "Content-Length: 10\r\n", "abcdefghij")), {"loadLocalFile #1 /srv/a"}},
    });
    ASSERT_TRUE(machine.current());
    EXPECT_TRUE(machine.current()->heldBody.empty());
    EXPECT_EQ(machine.current()->flow.requestBody, "abcdefghij");
}

TEST_P(RoutingTranscript, TheClientGoingAwayDuringAPauseFailsTheFlow)
{
    Machine machine = makeMachine(m, breakpointOn(m, true, false));
    play(machine, {
        {clientData(m.request("GET", "/a")), {flow(1, "Paused (request)", "breakpoint"), paused(1, "request")}},
        {clientClosed, {flow(1, "Failed: Client closed the connection", "breakpoint")}},
    });
}

// Behaviours of one capture mode.

Machine proxyMachine(ProxyRuleSet rules = {}, Machine::Options options = {})
{
    return makeMachine(captureModes()[0], std::move(rules), options);
}

TEST(ProxyOwnPort, EverySpellingOfThisMachineOnTheProxyPortGetsA508)
{
    for (const char* host : {"127.0.0.1", "localhost", "LOCALHOST", "localhost.", "api.localhost", "127.9.9.9", "0.0.0.0",
                             "[::1]", "[::]", "[::ffff:127.0.0.1]", "[::ffff:7f00:1]", "[0:0:0:0:0:ffff:0.0.0.0]"}) {
        SCOPED_TRACE(host);
        Machine machine = proxyMachine();
        const std::string request = fmt::format("GET http://{}:9093/ HTTP/1.1\r\nHost: {}:9093\r\nConnection: close\r\n\r\n", host, host);
        play(machine, {{clientData(request), {localReply(508, ownPort, true), flow(1, "Completed", "508 local")}}});
        Machine tunnel = proxyMachine();
        play(tunnel, {{clientData(fmt::format("CONNECT {}:9093 HTTP/1.1\r\n\r\n", host)),
                       {localReply(508, ownPort), flow(1, "Completed", "508 local"), closeClient}}});
    }
}

TEST(ProxyOwnPort, OtherPortsAndOtherHostsAreForwarded)
{
    for (const char* authority : {"127.0.0.1:9094", "192.168.1.5:9093", "localhost.example:9093"}) {
        SCOPED_TRACE(authority);
        Machine machine = proxyMachine();
        const auto actions = machine.handle(clientData(fmt::format("GET http://{}/ HTTP/1.1\r\n\r\n", authority)), Date());
        ASSERT_FALSE(actions.empty());
        EXPECT_TRUE(std::holds_alternative<Machine::ConnectUpstream>(actions.front()));
    }
}

// Inside a decrypted tunnel the request's Host names where it goes: naming
// the proxy's own port brings it back round, and is answered as such.
TEST(ProxyOwnPort, InsideATunnelAHostNamingTheProxysPortIsAnswered)
{
    Machine machine = makeMachine(captureModes()[2]);
    play(machine, {{clientData("GET / HTTP/1.1\r\nHost: 127.0.0.1:9093\r\n\r\n"),
                    {localReply(508, "That’s Zentrol’s own proxy port.", true), flow(1, "Completed", "508 local")}},
                   {clientData("GET / HTTP/1.1\r\nHost: 127.0.0.1:9094\r\n\r\n"),
                    {"connectUpstream 127.0.0.1:9094 tls", flow(2, "Sending")}}});
}

TEST(ProxyConnect, ATunnelIsOpenedWithTheBytesThatFollowedTheHead)
{
    Machine machine = proxyMachine();
    const auto actions = play(machine, {
        {clientData("CONNECT Example.test:443 HTTP/1.1\r\nHost: example.test:443\r\n\r\n\x16\x03\x01hello"),
         {"resolveHost example.test:443"}},
        // What the client sends while the host is looked up goes through too.
        {clientData("!"), {}},
        {resolved({"192.0.2.1", "2001:db8::1"}),
         {flow(1, "Tunnel (not decrypted)", "200 tunnel"), sendClient("HTTP/1.1 200 Connection Established\r\n\r\n"),
          "startTunnel example.test:443 @192.0.2.1,2001:db8::1 \x16\x03\x01hello!"}},
        {clientData("more"), {}},
    });
    const ProxyFlow f = lastFlow(actions, 1);
    EXPECT_EQ(f.displayURL(), "example.test:443");
    EXPECT_EQ(f.response->reason, "Connection Established");
    EXPECT_TRUE(f.response->headers.isEmpty());
    // It ends when its addresses let it through.
    EXPECT_EQ(f.timings.start, Date::fromTimeIntervalSince1970(1000));
    EXPECT_EQ(f.timings.end, Date::fromTimeIntervalSince1970(1002));
    EXPECT_TRUE(machine.isDone());
}

TEST(ProxyConnect, TheSSLProxyingListDecidesInterceptionWhenDecryptionIsPossible)
{
    ProxyRuleSet rules;
    rules.sslProxying.push_back(SSLProxyingEntry(UUID::random(), "*.example.test", true));
    const std::string connect = "CONNECT api.example.test:443 HTTP/1.1\r\n\r\n";
    Machine ready = proxyMachine(rules, {.canDecrypt = true});
    const auto actions = play(ready, {
        {clientData(connect), {"resolveHost api.example.test:443"}},
        {resolved({"192.0.2.1"}), {flow(1, "Completed", "200"), sendClient("HTTP/1.1 200 Connection Established\r\n\r\n"),
                                   "startInterception api.example.test:443 @192.0.2.1 "}},
    });
    EXPECT_EQ(lastFlow(actions, 1).tags, (FlowTags{FlowTag::decrypted}));
    Machine withoutAuthority = proxyMachine(rules, {.canDecrypt = false});
    play(withoutAuthority, {
        {clientData(connect), {"resolveHost api.example.test:443"}},
        {resolved({"192.0.2.1"}), {flow(1, "Tunnel (not decrypted)", "200 tunnel"),
                                   sendClient("HTTP/1.1 200 Connection Established\r\n\r\n"),
                                   "startTunnel api.example.test:443 @192.0.2.1 "}},
    });
}

TEST(ProxyConnect, RefusalsAnswerAndClose)
{
    ProxyRuleSet rules;
    rules.accessMode = AccessListMode::blockList;
    rules.blockList = {URLPattern("http://blocked.test")};
    Machine blocked = proxyMachine(rules);
    play(blocked, {{clientData("CONNECT blocked.test:443 HTTP/1.1\r\n\r\n"),
                    {localReply(403, "Blocked by Zentrol (Block List)."), flow(1, "Completed", "403 blocked local"), closeClient}}});
    Machine nested = makeMachine(captureModes()[2]);
    play(nested, {{clientData("CONNECT other.test:443 HTTP/1.1\r\n\r\n"),
                   {localReply(405, "CONNECT inside a tunnel isn’t supported."), flow(1, "Completed", "405 local"), closeClient}}});
}

TEST(ProxyConnect, AnUpstreamKeptFromAnEarlierRequestIsClosedWhenATunnelTakesOver)
{
    Machine machine = proxyMachine();
    play(machine, getAnswered(captureModes()[0]) + Steps{
        {clientData("CONNECT t.test:443 HTTP/1.1\r\n\r\n"), {closeUpstream, "resolveHost t.test:443"}},
        {resolved({"192.0.2.1"}), {flow(2, "Tunnel (not decrypted)", "200 tunnel"),
                                   sendClient("HTTP/1.1 200 Connection Established\r\n\r\n"),
                                   "startTunnel t.test:443 @192.0.2.1 "}},
    });
}

TEST(ProxyConnect, ATunnelPipelinedBehindARequestKeepsTheBytesThatArriveWhileItWaits)
{
    // The tunnel's first bytes look like a request of their own; they must
    // reach the tunnel, not be read and dropped by the proxy.
    Machine machine = proxyMachine();
    const CaptureMode& m = captureModes()[0];
    const std::string noContent = "HTTP/1.1 204 No Content\r\n\r\n";
    play(machine, {
        {clientData(m.request("GET", "/a") + "CONNECT t.test:80 HTTP/1.1\r\n\r\n"), {m.connect(), flow(1, "Sending")}},
        {upstreamConnected, {sendUpstream(m.upstream("GET", "/a"))}},
        {clientData("GET /inside HTTP/1.1\r\nHost: t.test\r\n\r\n"), {}},
        {upstreamData(noContent),
         {sendClient(noContent), flow(1, "Receiving", "204"), flow(1, "Completed", "204"), closeUpstream,
          "resolveHost t.test:80"}},
        {resolved({"192.0.2.1"}),
         {flow(2, "Tunnel (not decrypted)", "200 tunnel"), sendClient("HTTP/1.1 200 Connection Established\r\n\r\n"),
          "startTunnel t.test:80 @192.0.2.1 GET /inside HTTP/1.1\\r\\nHost: t.test\\r\\n\\r\\n"}},
    });
}

TEST(ProxyRouting, ARequestWithoutADestinationGetsA400)
{
    Machine machine = proxyMachine();
    const auto actions = play(machine, {
        {clientData("GET /x HTTP/1.1\r\n\r\n"),
         {localReply(400, "Zentrol couldn’t tell where this request is going."), flow(1, "Completed", "400 local"), closeClient}},
    });
    const ProxyFlow f = lastFlow(actions, 1);
    EXPECT_EQ(f.target, ProxyTarget("http", "?", 80, "/x"));
    EXPECT_EQ(f.clientPort, std::nullopt);
}

TEST(ProxyRouting, RulesAreReadAtEachRequestHead)
{
    Machine machine = proxyMachine();
    play(machine, {{clientData("GET http://h/a HTTP/1.1\r\n\r\n"), {"connectUpstream h:80", flow(1, "Sending")}}});
    ProxyRuleSet rules;
    rules.accessMode = AccessListMode::allowList;
    machine.setRules(rules);
    play(machine, {
        {upstreamConnected, {sendUpstream("GET /a HTTP/1.1\r\nHost: h\r\n\r\n")}},
        {upstreamData("HTTP/1.1 204 No Content\r\n\r\n"),
         {sendClient("HTTP/1.1 204 No Content\r\n\r\n"), flow(1, "Receiving", "204"), flow(1, "Completed", "204")}},
        {clientData("GET http://h/b HTTP/1.1\r\n\r\n"),
         {localReply(403, "Blocked by Zentrol (Allow List).", true), flow(2, "Completed", "403 blocked local")}},
    });
}

TEST(ProxyRouting, TheRestOfAReadFromAReplacedUpstreamAnswersNothing)
{
    // The second request goes to another server; what the first server
    // sent after its answer is not the second's answer.
    Machine machine = proxyMachine();
    const std::string noContent = "HTTP/1.1 204 No Content\r\n\r\n";
    play(machine, {
        {clientData("GET http://h/a HTTP/1.1\r\n\r\nGET http://other/b HTTP/1.1\r\n\r\n"),
         {"connectUpstream h:80", flow(1, "Sending")}},
        {upstreamConnected, {sendUpstream("GET /a HTTP/1.1\r\nHost: h\r\n\r\n")}},
        {upstreamData(noContent + ok2 + "no"),
         {sendClient(noContent), flow(1, "Receiving", "204"), flow(1, "Completed", "204"), closeUpstream,
          "connectUpstream other:80", flow(2, "Sending")}},
        {upstreamConnected, {sendUpstream("GET /b HTTP/1.1\r\nHost: other\r\n\r\n")}},
    });
}

TEST(ProxyRouting, ARequestToAnotherHostReplacesTheUpstream)
{
    Machine machine = proxyMachine();
    play(machine, getAnswered(captureModes()[0]) + Steps{
        {clientData("GET https://other/ HTTP/1.1\r\n\r\n"), {closeUpstream, "connectUpstream other:443 tls", flow(2, "Sending")}},
    });
}

TEST(ProxyRouting, AResumedBodilessRequestGetsNoLength)
{
    ProxyRuleSet rules;
    rules.breakpoints.push_back(BreakpointRule(UUID::random(), true, "h", "get", true, false));
    Machine machine = proxyMachine(rules);
    const auto actions = play(machine, {
        {clientData("GET http://h/ HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n"),
         {flow(1, "Paused (request)", "breakpoint"), paused(1, "request")}},
    });
    HTTPRequestHead head = lastFlow(actions, 1).request;
    play(machine, {
        {Machine::Resume{1, Machine::ContinueRequest{head, ""}}, {"connectUpstream h:80", flow(1, "Sending", "breakpoint")}},
        {upstreamConnected, {sendUpstream("GET / HTTP/1.1\r\nHost: h\r\n\r\n")}},
    });
}

TEST(ProxyRouting, AnAnswerToHeadEndsWithItsHead)
{
    Machine machine = proxyMachine();
    const std::string head = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    play(machine, {
        {clientData("HEAD http://h/ HTTP/1.1\r\n\r\n"), {"connectUpstream h:80", flow(1, "Sending")}},
        {upstreamConnected, {sendUpstream("HEAD / HTTP/1.1\r\nHost: h\r\n\r\n")}},
        {upstreamData(head), {sendClient(head), flow(1, "Receiving", "200"), flow(1, "Completed", "200")}},
    });
}

TEST(ProxyHeads, TheForwardedRequestNamesItsTargetInOriginForm)
{
    const HTTPRequestHead head{"GET", "http://h:8080/a?b", "HTTP/1.0",
                               HTTPHeaders({{"Host", "h:8080"}, {"proxy-connection", "keep-alive"}, {"Proxy-Authorization", "x"},
                                            {"Connection", "X-Secret, close"}, {"X-Secret", "1"}, {"TE", "trailers"}, {"Accept", "*/*"}})};
    const auto forwarded = Machine::forwardedRequestHead(head, ProxyTarget("http", "h", 8080, "/a?b"));
    EXPECT_EQ(forwarded.serialized(), "GET /a?b HTTP/1.1\r\nHost: h:8080\r\nAccept: */*\r\n\r\n");
    EXPECT_EQ(Machine::forwardedRequestHead(head, ProxyTarget("https", "h", 443, "")).headers.firstValue("Host"), "h");
    EXPECT_EQ(Machine::forwardedRequestHead(head, ProxyTarget("https", "::1", 8443, "/")).headers.firstValue("Host"), "[::1]:8443");
    EXPECT_EQ(Machine::forwardedRequestHead(head, ProxyTarget("https", "h", 443, "")).target, "/");
}

TEST(ProxyHeads, FramingFieldsSurviveWhateverConnectionNames)
{
    // Without them the next hop would read the body as another message.
    const HTTPRequestHead request{"POST", "/", "HTTP/1.1",
                                  HTTPHeaders({{"Connection", "content-length, transfer-encoding"}, {"Content-Length", "3"}})};
    EXPECT_EQ(Machine::forwardedRequestHead(request, ProxyTarget("http", "h", 80, "/")).headers.firstValue("Content-Length"), "3");
    const HTTPResponseHead response("HTTP/1.1", 200, "OK",
                                    HTTPHeaders({{"Connection", "transfer-encoding"}, {"Transfer-Encoding", "chunked"},
                                                 {"Content-Length", "10"}}));
    const auto forwarded = Machine::forwardedResponseHead(response);
    EXPECT_EQ(forwarded.headers, HTTPHeaders({{"Transfer-Encoding", "chunked"}}));
}

TEST(ProxyHeads, TheClientGetsTheServersHeadWithoutItsHopByHopFields)
{
    const HTTPResponseHead head("HTTP/1.1", 200, "OK",
                                HTTPHeaders({{"Connection", "close, X-Hop"}, {"X-Hop", "1"}, {"Keep-Alive", "timeout=5"},
                                             {"Upgrade", "h2c"}, {"Content-Length", "2"}}));
    EXPECT_EQ(Machine::forwardedResponseHead(head).headers, HTTPHeaders({{"Content-Length", "2"}}));
    EXPECT_EQ(Machine::forwardedResponseHead(head, {.keepUpgrade = true}).headers,
              HTTPHeaders({{"Content-Length", "2"}, {"Connection", "Upgrade"}, {"Upgrade", "h2c"}}));
}

TEST(ProxyHeads, TheBytesWrittenStraightAreTheForwardedHeadsSerialized)
{
    struct RequestCase {
        std::string name;
        HTTPRequestHead head;
        ProxyTarget target;
        std::string expected;
    };
    const std::vector<RequestCase> requests{
        {"the first Host takes the authority where it stood; later ones go",
         {"GET", "http://h/a", "HTTP/1.1", HTTPHeaders({{"A", "1"}, {"host", "x"}, {"B", "2"}, {"Host", "y"}})},
         ProxyTarget("http", "h", 8080, "/a"),
         "GET /a HTTP/1.1\r\nA: 1\r\nhost: h:8080\r\nB: 2\r\n\r\n"},
        {"a Host that Connection names comes back last",
         {"GET", "/", "HTTP/1.0", HTTPHeaders({{"Host", "x"}, {"Connection", "host"}, {"A", "1"}})},
         ProxyTarget("http", "h", 80, ""), "GET / HTTP/1.1\r\nA: 1\r\nHost: h\r\n\r\n"},
        {"a chunked body loses its length",
         {"POST", "/", "HTTP/1.1",
          HTTPHeaders({{"Content-Length", "3"}, {"Transfer-Encoding", "gzip, Chunked"}, {"TE", "trailers"}})},
         ProxyTarget("http", "h", 80, "/p"),
         "POST /p HTTP/1.1\r\nTransfer-Encoding: gzip, Chunked\r\nHost: h\r\n\r\n"},
        {"an upgrade keeps its fields, last",
         {"GET", "/", "HTTP/1.1",
          HTTPHeaders({{"Upgrade", "websocket"}, {"Connection", "keep-alive, Upgrade"}, {"Host", "h"}})},
         ProxyTarget("http", "h", 80, "/ws"),
         "GET /ws HTTP/1.1\r\nHost: h\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n\r\n"},
        {"a field Connection names in another case goes",
         {"GET", "/", "HTTP/1.1", HTTPHeaders({{"Connection", " X-SECRET ,"}, {"x-secret", "1"}, {"Host", "h"}})},
         ProxyTarget("http", "h", 80, "/"), "GET / HTTP/1.1\r\nHost: h\r\n\r\n"},
        {"every field of a long list over several Connection fields goes",
         {"GET", "/", "HTTP/1.1",
          HTTPHeaders({{"Connection", "a, B"}, {"Connection", "c,d , e"}, {"A", "1"}, {"b", "2"}, {"C", "3"},
                       {"D", "4"}, {"e", "5"}, {"F", "6"}, {"Host", "h"}})},
         ProxyTarget("http", "h", 80, "/"), "GET / HTTP/1.1\r\nF: 6\r\nHost: h\r\n\r\n"},
        {"a name beyond ASCII goes when it matches lower-cased",
         {"GET", "/", "HTTP/1.1",
          HTTPHeaders({{"Connection", "X-\u00c4"}, {"x-\u00e4", "1"}, {"X-\u00c4", "2"}, {"Host", "h"}})},
         ProxyTarget("http", "h", 80, "/"),
         "GET / HTTP/1.1\r\nX-\u00c4: 2\r\nHost: h\r\n\r\n"},
    };
    for (const auto& c : requests) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Machine::forwardedRequestHead(c.head, c.target).serialized(), c.expected);
        EXPECT_EQ(Machine::forwardedRequestBytes(c.head, c.target), c.expected);
    }

    struct ResponseCase {
        std::string name;
        HTTPResponseHead head;
    };
    const std::vector<ResponseCase> responses{
        {"plain", HTTPResponseHead("HTTP/1.1", 200, "OK", HTTPHeaders({{"Content-Length", "2"}, {"ETag", "\"a\""}}))},
        {"hop-by-hop and named fields",
         HTTPResponseHead("HTTP/1.1", 200, "OK",
                          HTTPHeaders({{"Connection", "keep-alive, X-Hop"}, {"x-hop", "1"}, {"Keep-Alive", "timeout=5"},
                                       {"Content-Type", "text/plain"}}))},
        {"chunked with a length",
         HTTPResponseHead("HTTP/1.0", 404, "", HTTPHeaders({{"Content-Length", "9"}, {"Transfer-Encoding", "chunked"}}))},
    };
    for (const auto& c : responses) {
        SCOPED_TRACE(c.name);
        const HTTPResponseHead forwarded = Machine::forwardedResponseHead(c.head);
        EXPECT_EQ(Machine::forwardedResponseBytes(c.head, false), forwarded.serialized());
        HTTPResponseHead closing = forwarded;
        closing.headers.set("Connection", "close");
        EXPECT_EQ(Machine::forwardedResponseBytes(c.head, true), closing.serialized());
    }
}

}  // namespace
}  // namespace zentrol::test
