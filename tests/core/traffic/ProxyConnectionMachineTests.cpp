// Transcripts of the connection machine: for each behaviour, the inputs in
// order and the exact actions each must produce, in every capture mode.
#include <optional>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "tests/core/traffic/MachineTranscript.h"

namespace zentrol::test {
namespace {

class MachineTranscript : public ::testing::TestWithParam<CaptureMode> {
protected:
    const CaptureMode& m = GetParam();
};

INSTANTIATE_TEST_SUITE_P(EveryCaptureMode, MachineTranscript, ::testing::ValuesIn(captureModes()),
                         [](const auto& info) { return info.param.name; });

const std::string ok2 = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n";

TEST_P(MachineTranscript, ForwardsARequestRelaysTheResponseAndReusesTheUpstream)
{
    Machine machine = makeMachine(m);
    const auto actions = play(machine, getSent(m) + Steps{
        {upstreamData(ok2 + "ok"), {sendClient(ok2), flow(1, "Receiving", "200"), sendClient("ok"), flow(1, "Completed", "200")}},
        {clientData(m.request("GET", "/b")), {sendUpstream(m.upstream("GET", "/b")), flow(2, "Sending")}},
        {upstreamData(ok2 + "hi"), {sendClient(ok2), flow(2, "Receiving", "200"), sendClient("hi"), flow(2, "Completed", "200")}},
    });
    const ProxyFlow first = lastFlow(actions, 1);
    EXPECT_EQ(first.timings.start, Date::fromTimeIntervalSince1970(1000));
    EXPECT_EQ(first.timings.upstreamConnected, Date::fromTimeIntervalSince1970(1001));
    EXPECT_EQ(first.timings.requestSent, Date::fromTimeIntervalSince1970(1001));
    EXPECT_EQ(first.timings.firstResponseByte, Date::fromTimeIntervalSince1970(1002));
    EXPECT_EQ(first.timings.end, Date::fromTimeIntervalSince1970(1002));
    EXPECT_FALSE(first.timings.reusedConnection);
    EXPECT_EQ(first.responseBody, "ok");
    EXPECT_EQ(first.clientPort, 54321);
    EXPECT_EQ(first.tags.contains(FlowTag::decrypted), m.decrypted());
    const ProxyFlow second = lastFlow(actions, 2);
    EXPECT_TRUE(second.timings.reusedConnection);
    EXPECT_EQ(second.timings.upstreamConnected, second.timings.start);
    EXPECT_EQ(second.target.path, "/b");
}

TEST_P(MachineTranscript, RequestBytesWaitForTheUpstreamAndGoOutInOrder)
{
    Machine machine = makeMachine(m);
    play(machine, {
        {clientData(m.request("POST", "/p", "Content-Length: 6\r\n", "abc")), {m.connect(), flow(1, "Sending")}},
        {clientData("def"), {}},
        {upstreamConnected,
         {sendUpstream(m.upstream("POST", "/p", "Content-Length: 6\r\n")), sendUpstream("abc"), sendUpstream("def")}},
    });
    ASSERT_TRUE(machine.current());
    EXPECT_EQ(machine.current()->flow.state, FlowState::waiting());
    EXPECT_EQ(machine.current()->flow.timings.requestSent, Date::fromTimeIntervalSince1970(1002));
}

TEST_P(MachineTranscript, AChunkedRequestIsRechunkedWithoutItsContentLength)
{
    Machine machine = makeMachine(m);
    play(machine, {
        {clientData(m.request("POST", "/c", "Transfer-Encoding: gzip, chunked\r\nContent-Length: 10\r\n", "5\r\nhello\r\n")),
         {m.connect(), flow(1, "Sending")}},
        {upstreamConnected,
         {sendUpstream(m.upstream("POST", "/c", "Transfer-Encoding: gzip, chunked\r\n")), sendUpstream("5\r\nhello\r\n")}},
        {clientData("1a\r\nabcdefghijklmnopqrstuvwxyz\r\n0\r\nX-Trailer: 1\r\n\r\n"),
         {sendUpstream("1a\r\nabcdefghijklmnopqrstuvwxyz\r\n"), sendUpstream("0\r\n\r\n")}},
    });
}

TEST_P(MachineTranscript, PipelinedRequestsWaitForTheResponseBeforeThem)
{
    Machine machine = makeMachine(m);
    play(machine, {
        {clientData(m.request("GET", "/a") + m.request("GET", "/b")), {m.connect(), flow(1, "Sending")}},
        {upstreamConnected, {sendUpstream(m.upstream("GET", "/a"))}},
        {upstreamData("HTTP/1.1 204 No Content\r\n\r\n"),
         {sendClient("HTTP/1.1 204 No Content\r\n\r\n"), flow(1, "Receiving", "204"), flow(1, "Completed", "204"),
          sendUpstream(m.upstream("GET", "/b")), flow(2, "Sending")}},
    });
}

TEST_P(MachineTranscript, AChunkedResponseIsRelayedPieceByPieceWithoutTrailers)
{
    const std::string head = "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n";
    Machine machine = makeMachine(m);
    play(machine, getSent(m) + Steps{
        {upstreamData(head + "3\r\nabc\r\n"), {sendClient(head), flow(1, "Receiving", "200"), sendClient("3\r\nabc\r\n")}},
        {upstreamData("0\r\nX-Trailer: 1\r\n\r\n"), {sendClient("0\r\n\r\n"), flow(1, "Completed", "200")}},
    });
}

// The engine's machines send a recorded body piece as a slice of the
// recording: the client gets the same bytes, and they are held once.
TEST_P(MachineTranscript, RecordedSlicesCarryTheBodyTheRecordingHolds)
{
    Machine::Options options;
    options.sendRecordedSlices = true;
    options.maxRecordedBody = 4;
    const std::string head6 = "HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\n";
    const std::string chunkedHead = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    const auto sentSlices = [](const Machine::Actions& actions) {
        std::vector<Machine::SendClient> out;
        for (const auto& action : actions)
            if (const auto* send = std::get_if<Machine::SendClient>(&action); send && !send->recorded.empty())
                out.push_back(*send);
        return out;
    };
    {
        SCOPED_TRACE("a body of known length, past the recording limit");
        Machine machine = makeMachine(m, {}, options);
        const auto actions = play(machine, getSent(m) + Steps{
            {upstreamData(head6 + "ab"), {sendClient(head6), flow(1, "Receiving", "200"), sendClient("ab")}},
            {upstreamData("cd"), {sendClient("cd")}},
            {upstreamData("ef"), {sendClient("ef"), flow(1, "Completed", "200")}},
        });
        const auto slices = sentSlices(actions);
        // The piece past the limit is not in the recording: it goes as bytes.
        ASSERT_EQ(slices.size(), 2u);
        const ProxyFlow done = lastFlow(actions, 1);
        EXPECT_EQ(done.responseBody, "abcd");
        EXPECT_TRUE(done.bodiesTruncated);
        EXPECT_EQ(slices[0].view().data(), done.responseBody.view().data());
        EXPECT_EQ(slices[1].view().data(), done.responseBody.view().data() + 2);
        EXPECT_TRUE(slices[0].bytes.empty());
    }
    {
        SCOPED_TRACE("a chunked body is sent rechunked, as bytes");
        Machine machine = makeMachine(m, {}, options);
        const auto actions = play(machine, getSent(m) + Steps{
            {upstreamData(chunkedHead + "2\r\nab\r\n0\r\n\r\n"),
             {sendClient(chunkedHead), flow(1, "Receiving", "200"), sendClient("2\r\nab\r\n"), sendClient("0\r\n\r\n"),
              flow(1, "Completed", "200")}},
        });
        EXPECT_TRUE(sentSlices(actions).empty());
    }
}

TEST(SharedBytes, SlicesKeepTheirBytesWhileTheValueGrowsMovesOrGoes)
{
    std::optional<SharedBytes> bytes(std::in_place);
    bytes->reserveFresh(4);
    bytes->append("ab");
    const SharedBytes::Slice first = bytes->tail(2);
    bytes->append("cd");
    // Room was made for it: growing within it leaves the bytes in place.
    EXPECT_EQ(bytes->view().data(), first.view().data());
    bytes->append("ef");  // past the room, while a slice holds the storage
    const SharedBytes::Slice last = bytes->tail(2);
    const SharedBytes copy = *bytes;
    bytes->append("gh");  // shared with a copy
    EXPECT_EQ(copy, "abcdef");
    bytes.reset();
    EXPECT_EQ(first.view(), "ab");
    EXPECT_EQ(last.view(), "ef");
    EXPECT_EQ(copy.tail(10).view(), "abcdef");
    EXPECT_TRUE(SharedBytes().tail(3).empty());
}

// The engine's machines report a head with the rest of its read: a response
// that ends in that read is reported once, complete; one that goes on is
// reported after the pieces that came with its head; a held one once paused.
TEST_P(MachineTranscript, WithoutEveryHeadReportedAReadReportsEachFlowOnce)
{
    Machine::Options options;
    options.reportEveryHead = false;
    const std::string chunkedHead = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    {
        SCOPED_TRACE("the whole response in one read, then the next exchange");
        Machine machine = makeMachine(m, {}, options);
        const auto actions = play(machine, getSent(m) + Steps{
            {upstreamData(ok2 + "ok"), {sendClient(ok2), sendClient("ok"), flow(1, "Completed", "200")}},
            {clientData(m.request("GET", "/b")), {sendUpstream(m.upstream("GET", "/b")), flow(2, "Sending")}},
            {upstreamData(ok2), {sendClient(ok2), flow(2, "Receiving", "200")}},
            {upstreamData("hi"), {sendClient("hi"), flow(2, "Completed", "200")}},
        });
        const ProxyFlow first = lastFlow(actions, 1);
        EXPECT_EQ(first.responseBody, "ok");
        EXPECT_EQ(first.timings.firstResponseByte, Date::fromTimeIntervalSince1970(1002));
        EXPECT_EQ(lastFlow(actions, 2).responseBody, "hi");
    }
    {
        SCOPED_TRACE("a head and a first piece");
        Machine machine = makeMachine(m, {}, options);
        const auto actions = play(machine, getSent(m) + Steps{
            {upstreamData(chunkedHead + "3\r\nabc\r\n"),
             {sendClient(chunkedHead), sendClient("3\r\nabc\r\n"), flow(1, "Receiving", "200")}},
        });
        // Reported as its head left it, sharing nothing the recording
        // still appends to.
        const ProxyFlow receiving = lastFlow(actions, 1);
        EXPECT_EQ(receiving.responseBody, "");
        EXPECT_EQ(receiving.responseBodySize, 0);
        ASSERT_TRUE(machine.current());
        EXPECT_EQ(machine.current()->flow.responseBody, "abc");
        EXPECT_FALSE(receiving.responseBody.sharesStorageWith(machine.current()->flow.responseBody));
        const auto rest = play(machine, {
            {upstreamData("0\r\n\r\n"), {sendClient("0\r\n\r\n"), flow(1, "Completed", "200")}},
        });
        EXPECT_EQ(lastFlow(rest, 1).responseBody, "abc");
    }
    {
        SCOPED_TRACE("a response held at a breakpoint");
        ProxyRuleSet rules;
        rules.breakpoints.push_back(
            BreakpointRule(UUID::random(), true, m.authority() + "/a", std::nullopt, false, true));
        Machine machine = makeMachine(m, rules, options);
        play(machine, getSent(m, "breakpoint") + Steps{
            {upstreamData(ok2 + "ok"), {flow(1, "Paused (response)", "200 breakpoint"), paused(1, "response")}},
        });
    }
}

TEST_P(MachineTranscript, InformationalHeadsGoToTheClientUnrecorded)
{
    Machine machine = makeMachine(m);
    const auto actions = play(machine, getSent(m) + Steps{
        {upstreamData("HTTP/1.1 100 Continue\r\n\r\n"), {sendClient("HTTP/1.1 100 Continue\r\n\r\n")}},
        {upstreamData("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"),
         {sendClient("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"), flow(1, "Receiving", "200"), flow(1, "Completed", "200")}},
    });
    EXPECT_EQ(lastFlow(actions, 1).timings.firstResponseByte, Date::fromTimeIntervalSince1970(1003));
}

TEST_P(MachineTranscript, AResponseReadUntilCloseCompletesOnACleanEnd)
{
    Machine machine = makeMachine(m);
    play(machine, getSent(m) + Steps{
        {upstreamData("HTTP/1.1 200 OK\r\n\r\nab"),
         {sendClient("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n"), flow(1, "Receiving", "200"), sendClient("ab")}},
        {upstreamData("cd"), {sendClient("cd")}},
        {upstreamClosed, {flow(1, "Completed", "200"), closeUpstream, closeClient}},
    });
}

TEST_P(MachineTranscript, AResponseReadUntilCloseFailsWhenTheUpstreamFails)
{
    Machine machine = makeMachine(m);
    play(machine, getSent(m) + Steps{
        {upstreamData("HTTP/1.1 200 OK\r\n\r\nab"),
         {sendClient("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n"), flow(1, "Receiving", "200"), sendClient("ab")}},
        {upstreamFailed("Connection reset by peer"), {flow(1, "Failed: Connection reset by peer", "200"), closeClient}},
    });
}

TEST_P(MachineTranscript, AnUpgradeSwitchesToRawRelaying)
{
    const std::string upgradeHeaders = "Connection: Upgrade\r\nUpgrade: websocket\r\n";
    const std::string forwarded = "GET /ws HTTP/1.1\r\nHost: " + m.authority() +
                                  "\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n\r\n";
    const std::string switching = "HTTP/1.1 101 Switching Protocols\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n\r\n";
    Machine machine = makeMachine(m);
    play(machine, {
        {clientData(m.request("GET", "/ws", upgradeHeaders)), {m.connect(), flow(1, "Sending")}},
        {upstreamConnected, {sendUpstream(forwarded)}},
        {upstreamData(switching + "xyz"), {sendClient(switching), flow(1, "Completed", "101"), relayRaw, sendClient("xyz")}},
        {clientData("abc"), {sendUpstream("abc")}},
        {upstreamData("def"), {sendClient("def")}},
        {upstreamClosed, {closeClient}},
        {clientData("late"), {}},
    });
}

// After a switch every byte the client sent behind its offer is the new
// protocol's, whatever it looks like and however it came: none is read as a
// request, and all of them go upstream, in order, behind the 101.
TEST_P(MachineTranscript, BytesTheClientSentAfterItsUpgradeRequestFollowTheSwitch)
{
    const std::string offer = "Connection: upgrade\r\nUpgrade: foo/1\r\n";
    const std::string forwarded = m.upstream("GET", "/up", "Connection: Upgrade\r\nUpgrade: foo/1\r\n");
    const std::string switching = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: foo/1\r\n\r\n";
    const std::string relayed = "HTTP/1.1 101 Switching Protocols\r\nConnection: Upgrade\r\nUpgrade: foo/1\r\n\r\n";
    const std::string next = m.request("GET", "/next");
    const std::string handshake = m.request("GET", "/ws", "Connection: Upgrade\r\nUpgrade: websocket\r\n"
                                                          "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                                                          "Sec-WebSocket-Version: 13\r\n");
    struct Case {
        std::string name;
        std::string behind;              // in the offer's own write
        std::vector<std::string> later;  // in writes of their own, before the answer
    };
    for (const Case& c : std::vector<Case>{
             {"raw bytes", "early", {}},
             {"a whole request", next, {}},
             {"two requests and the start of a third", next + m.request("POST", "/p", "Content-Length: 2\r\n", "ok") +
                                                            "GET /x HTTP/1.1\r\nHo",
              {}},
             {"a WebSocket handshake", handshake, {}},
             {"a request in a later write", "", {next, "\x81\x05hello"}},
             {"a request, then more in a later write", next, {"more"}},
             {"nothing", "", {}},
         }) {
        SCOPED_TRACE(c.name);
        Machine machine = makeMachine(m);
        Steps steps{
            {clientData(m.request("GET", "/up", offer) + c.behind), {m.connect(), flow(1, "Sending")}},
            {upstreamConnected, {sendUpstream(forwarded)}},
        };
        std::string all = c.behind;
        for (const auto& piece : c.later) {
            steps.push_back({clientData(piece), {}});
            all += piece;
        }
        std::vector<std::string> switched{sendClient(relayed), flow(1, "Completed", "101"), relayRaw};
        if (!all.empty()) switched.push_back(sendUpstream(all));
        steps.push_back({upstreamData(switching), switched});
        steps.push_back({clientData("after"), {sendUpstream("after")}});
        const auto actions = play(machine, steps);
        // The only flow is the switch's.
        for (const auto& action : actions) {
            if (const auto* f = std::get_if<Machine::Flow>(&action)) {
                EXPECT_EQ(f->flow.id, 1);
            }
        }
    }
    // An offer with a body switches once all of it went up.
    Machine withBody = makeMachine(m);
    play(withBody, {
        {clientData(m.request("POST", "/up", offer + "Content-Length: 3\r\n", "abc") + next),
         {m.connect(), flow(1, "Sending")}},
        {upstreamConnected,
         {sendUpstream(m.upstream("POST", "/up", "Content-Length: 3\r\nConnection: Upgrade\r\nUpgrade: foo/1\r\n")),
          sendUpstream("abc")}},
        {upstreamData(switching), {sendClient(relayed), flow(1, "Completed", "101"), relayRaw, sendUpstream(next)}},
    });
}

// A switch before the declared body ended leaves the rest to the new
// protocol: the flow holds what came before it and says the body was cut
// there, as an early answer's does. A body that ended first is whole.
TEST_P(MachineTranscript, ABodyASwitchEndedIsRecordedCutAtWhatCameBeforeIt)
{
    const std::string offer = "Connection: upgrade\r\nUpgrade: foo/1\r\n";
    const std::string switching = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: foo/1\r\n\r\n";
    const std::string relayed = "HTTP/1.1 101 Switching Protocols\r\nConnection: Upgrade\r\nUpgrade: foo/1\r\n\r\n";
    struct Case {
        std::string name;
        std::string headers;
        std::string body;  // what comes before the switch
        bool cut;
    };
    for (const Case& c : std::vector<Case>{
             {"10 of 100 bytes", "Content-Length: 100\r\n", "0123456789", true},
             {"a body held back for a 100", "Expect: 100-continue\r\nContent-Length: 10\r\n", "", true},
             {"a chunked body under way", "Transfer-Encoding: chunked\r\n", "3\r\nabc\r\n", true},
             {"a whole body", "Content-Length: 3\r\n", "abc", false},
         }) {
        SCOPED_TRACE(c.name);
        Machine machine = makeMachine(m);
        std::vector<std::string> sent{sendUpstream(m.upstream("POST", "/up", c.headers + "Connection: Upgrade\r\nUpgrade: foo/1\r\n"))};
        if (!c.body.empty()) sent.push_back(sendUpstream(c.body));
        const auto actions = play(machine, {
            {clientData(m.request("POST", "/up", offer + c.headers, c.body)), {m.connect(), flow(1, "Sending")}},
            {upstreamConnected, sent},
            {upstreamData(switching), {sendClient(relayed), flow(1, "Completed", "101"), relayRaw}},
            {clientData("the rest"), {sendUpstream("the rest")}},
        });
        const ProxyFlow switched = lastFlow(actions, 1);
        EXPECT_EQ(switched.requestBodyCut, c.cut);
        const std::string recorded = c.headers.starts_with("Transfer") ? c.body.substr(3, 3) : c.body;
        EXPECT_EQ(switched.requestBody, recorded);
        EXPECT_EQ(switched.requestBodySize, static_cast<int64_t>(recorded.size()));
    }
}

// A tunnel the proxy decrypts whose client then starts no TLS, or fails
// its handshake, is not left recorded as a tunnel that went well: its
// flow fails with the reason, once.
TEST(MachineInterception, ATunnelWhoseTLSFailsIsRecordedFailedWithTheReason)
{
    struct Case {
        std::string name;
        Machine::InterceptionFailed failure;
        std::string text;
    };
    for (const Case& c : std::vector<Case>{
             {"no TLS", {Machine::InterceptionFailed::Reason::noTLS, {}}, "The client sent no TLS inside the tunnel."},
             {"an alert", {Machine::InterceptionFailed::Reason::handshake, "tlsv1 alert unknown ca"},
              "The TLS handshake with the client failed (tlsv1 alert unknown ca)."},
         }) {
        SCOPED_TRACE(c.name);
        ProxyRuleSet rules;
        rules.sslProxying.emplace_back(UUID::random(), "secure.test", true);
        Machine machine(Machine::Context::proxy(9093), rules, {.canDecrypt = true}, [] { return int64_t{1}; },
                        uint16_t{54321});
        const auto actions = play(machine, {
            {clientData("CONNECT secure.test:443 HTTP/1.1\r\nHost: secure.test:443\r\n\r\nGET / HTTP/1.1\r\n"),
             {"resolveHost secure.test:443"}},
            {Machine::Resolved{{"192.0.2.1"}, std::nullopt},
             {flow(1, "Completed", "200"), sendClient("HTTP/1.1 200 Connection Established\r\n\r\n"),
              "startInterception secure.test:443 @192.0.2.1 GET / HTTP/1.1\\r\\n"}},
            {c.failure, {flow(1, "Failed: " + c.text, "200")}},
            {c.failure, {}},
        });
        const ProxyFlow failed = lastFlow(actions, 1);
        EXPECT_EQ(failed.state, FlowState::failed(c.text));
        EXPECT_TRUE(failed.tags.contains(FlowTag::decrypted));
        EXPECT_EQ(failed.timings.end, Date::fromTimeIntervalSince1970(1002.0));
    }
    // A tunnel passed through untouched has no TLS of the proxy's to fail.
    Machine tunnel(Machine::Context::proxy(9093), {}, {.canDecrypt = true}, [] { return int64_t{1}; }, uint16_t{54321});
    play(tunnel, {
        {clientData("CONNECT plain.test:443 HTTP/1.1\r\n\r\n"), {"resolveHost plain.test:443"}},
        {Machine::Resolved{{"192.0.2.1"}, std::nullopt},
         {flow(1, "Tunnel (not decrypted)", "200 tunnel"), sendClient("HTTP/1.1 200 Connection Established\r\n\r\n"),
          "startTunnel plain.test:443 @192.0.2.1 "}},
        {Machine::InterceptionFailed{}, {}},
    });
}

// Declined, an offer leaves the connection HTTP: what the client sent
// behind it is read as the requests it is, and each is answered in turn.
TEST_P(MachineTranscript, BehindADeclinedOfferTheNextRequestsAreRead)
{
    const std::string offer = "Connection: upgrade\r\nUpgrade: foo/1\r\n";
    const std::string declined = "HTTP/1.1 426 Upgrade Required\r\nContent-Length: 0\r\n\r\n";
    Machine machine = makeMachine(m);
    play(machine, {
        {clientData(m.request("GET", "/up", offer) + m.request("GET", "/next")), {m.connect(), flow(1, "Sending")}},
        {upstreamConnected, {sendUpstream(m.upstream("GET", "/up", "Connection: Upgrade\r\nUpgrade: foo/1\r\n"))}},
        {clientData(m.request("GET", "/third")), {}},
        {upstreamData(declined),
         {sendClient(declined), flow(1, "Receiving", "426"), flow(1, "Completed", "426"),
          sendUpstream(m.upstream("GET", "/next")), flow(2, "Sending")}},
        {upstreamData(ok2 + "ok"),
         {sendClient(ok2), flow(2, "Receiving", "200"), sendClient("ok"), flow(2, "Completed", "200"),
          sendUpstream(m.upstream("GET", "/third")), flow(3, "Sending")}},
    });
    // So does an offer the proxy answers itself.
    ProxyRuleSet blocked;
    blocked.accessMode = AccessListMode::blockList;
    blocked.blockList = {URLPattern(m.host)};
    Machine refused = makeMachine(m, blocked);
    const std::string answer = localReply(403, "Blocked by Zentrol (Block List).", true);
    play(refused, {
        {clientData(m.request("GET", "/up", offer) + m.request("GET", "/next")),
         {answer, flow(1, "Completed", "403 blocked local"), answer, flow(2, "Completed", "403 blocked local")}},
    });
}

// A server switches only to a protocol the client offered, and names it;
// any other 101 is refused before the client's next bytes could pass
// unread, and the record says why in a sentence of its own.
TEST_P(MachineTranscript, ASwitchTheClientDidNotAskForIsRefused)
{
    const std::string unasked = "The server switched to a protocol the client didn’t ask for.";
    struct Case {
        std::string name;
        std::string version;
        std::string requestHeaders;
        std::string forwardedHeaders;  // what of them goes upstream
        std::string switching;         // the 101's fields
    };
    const std::string offer = "Connection: Upgrade\r\nUpgrade: websocket\r\n";
    for (const Case& c : std::vector<Case>{
             {"nothing asked, nothing named", "HTTP/1.1", "", "", ""},
             {"nothing asked, a protocol named", "HTTP/1.1", "", "", "Upgrade: websocket\r\n"},
             {"an Upgrade field the Connection field does not name", "HTTP/1.1", "Upgrade: websocket\r\n", "",
              "Upgrade: websocket\r\n"},
             {"an HTTP/1.0 client's offer", "HTTP/1.0", offer, "", "Upgrade: websocket\r\n"},
             {"websocket offered, none named", "HTTP/1.1", offer, offer, "Connection: Upgrade\r\n"},
             {"websocket offered, h2c named", "HTTP/1.1", offer, offer, "Upgrade: h2c\r\n"},
             {"websocket offered, websocket and h2c named", "HTTP/1.1", offer, offer, "Upgrade: websocket, h2c\r\n"},
             {"websocket offered, another version named", "HTTP/1.1", offer, offer, "Upgrade: websocket/2\r\n"},
         }) {
        SCOPED_TRACE(c.name);
        Machine machine = makeMachine(m);
        const std::string connection = c.version == "HTTP/1.0" ? "Connection: keep-alive\r\n" : "";
        play(machine, {
            {clientData(m.request("GET", "/ws", connection + c.requestHeaders, "", c.version)),
             {m.connect(), flow(1, "Sending")}},
            {upstreamConnected, {sendUpstream(m.upstream("GET", "/ws", c.forwardedHeaders))}},
            {upstreamData("HTTP/1.1 101 Switching Protocols\r\n" + c.switching + "\r\nxyz"),
             {localReply(502, unasked), flow(1, "Failed: " + unasked, "502 local"), closeUpstream, closeClient}},
            {clientData(m.request("GET", "/next")), {}},
        });
    }
}

// Protocol names match without regard to case; the flow of an offer of
// several protocols completes with the one the server took.
TEST_P(MachineTranscript, ASwitchToAnOfferedProtocolIsRelayedWhateverItsCase)
{
    const std::string offer = "Connection: keep-alive, Upgrade\r\nUpgrade: h2c, WebSocket/13\r\n";
    Machine machine = makeMachine(m);
    play(machine, {
        {clientData(m.request("GET", "/ws", offer)), {m.connect(), flow(1, "Sending")}},
        {upstreamConnected,
         {sendUpstream(m.upstream("GET", "/ws", "Connection: Upgrade\r\nUpgrade: h2c, WebSocket/13\r\n"))}},
        {upstreamData("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket/13\r\n\r\n"),
         {sendClient("HTTP/1.1 101 Switching Protocols\r\nConnection: Upgrade\r\nUpgrade: websocket/13\r\n\r\n"),
          flow(1, "Completed", "101"), relayRaw}},
    });
}

// An HTTP/1.0 client reads no interim answer: it is not asked for one, and
// one the server sends anyway stays with the proxy.
TEST_P(MachineTranscript, AnHTTP10ClientGetsNoInterimAnswer)
{
    Machine machine = makeMachine(m);
    play(machine, {
        {clientData(m.request("POST", "/p", "Expect: 100-continue\r\nContent-Length: 2\r\nX-A: 1\r\n", "", "HTTP/1.0")),
         {m.connect(), flow(1, "Sending")}},
        {upstreamConnected, {sendUpstream(m.upstream("POST", "/p", "Content-Length: 2\r\nX-A: 1\r\n"))}},
        {upstreamData("HTTP/1.1 100 Continue\r\n\r\n"), {}},
        {clientData("ok"), {sendUpstream("ok")}},
        {upstreamData("HTTP/1.1 102 Processing\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"),
         {sendClient("HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"), flow(1, "Receiving", "200"),
          flow(1, "Completed", "200"), closeUpstream, closeClient}},
    });
    // An HTTP/1.1 client's expectation travels, and its 100 reaches it.
    Machine eleven = makeMachine(m);
    play(eleven, {
        {clientData(m.request("POST", "/p", "Expect: 100-continue\r\nContent-Length: 2\r\n")),
         {m.connect(), flow(1, "Sending")}},
        {upstreamConnected, {sendUpstream(m.upstream("POST", "/p", "Expect: 100-continue\r\nContent-Length: 2\r\n"))}},
        {upstreamData("HTTP/1.1 100 Continue\r\n\r\n"), {sendClient("HTTP/1.1 100 Continue\r\n\r\n")}},
    });
}

// The recorded request holds the client's fields as the server got them:
// what the proxy drops (the connection's own fields, those its Connection
// field names, an expectation or offer that can't stand) is not in it, and
// framing fields are as forwarded, so no view or export shows a field sent
// that never was.
TEST_P(MachineTranscript, TheRecordedRequestHoldsTheFieldsAsForwarded)
{
    struct Case {
        std::string name;
        std::string version;
        std::string headers;
        std::string forwarded;  // and recorded, after Host
        std::string body;
    };
    for (const Case& c : std::vector<Case>{
             {"an HTTP/1.0 expectation", "HTTP/1.0", "Expect: 100-continue\r\nContent-Length: 0\r\nX-A: 1\r\n",
              "Content-Length: 0\r\nX-A: 1\r\n"},
             {"an HTTP/1.0 offer to switch", "HTTP/1.0", "Connection: Upgrade\r\nUpgrade: websocket\r\nX-A: 1\r\n",
              "X-A: 1\r\n"},
             {"an Upgrade field the Connection field does not name", "HTTP/1.1", "Upgrade: websocket\r\nX-A: 1\r\n",
              "X-A: 1\r\n"},
             {"an HTTP/1.1 offer to switch", "HTTP/1.1", "Connection: keep-alive, Upgrade\r\nUpgrade: websocket\r\nX-A: 1\r\n",
              "X-A: 1\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n"},
             {"an HTTP/1.1 expectation", "HTTP/1.1", "Expect: 100-continue\r\nContent-Length: 0\r\n",
              "Expect: 100-continue\r\nContent-Length: 0\r\n"},
             {"an expectation the Connection field names", "HTTP/1.1",
              "Connection: expect\r\nExpect: 100-continue\r\nContent-Length: 0\r\n", "Content-Length: 0\r\n"},
             {"a field the Connection field names", "HTTP/1.1", "Connection: x-hop\r\nX-Hop: 1\r\nX-A: 1\r\n",
              "X-A: 1\r\n"},
             {"the connection's own fields", "HTTP/1.1",
              "Proxy-Connection: keep-alive\r\nKeep-Alive: timeout=5\r\nTE: trailers\r\nTrailer: X-T\r\n"
              "Proxy-Authorization: Basic dTpw\r\nX-A: 1\r\n",
              "X-A: 1\r\n"},
             {"a length beside chunked coding", "HTTP/1.1", "Transfer-Encoding: chunked\r\nContent-Length: 3\r\n",
              "Transfer-Encoding: chunked\r\n", "0\r\n\r\n"},
             {"a list of equal lengths", "HTTP/1.1", "Content-Length: 0, 0\r\nContent-Length: 0\r\n",
              "Content-Length: 0\r\n"},
             {"framing fields the Connection field names", "HTTP/1.1",
              "Connection: content-length\r\nContent-Length: 0\r\n", "Content-Length: 0\r\n"},
         }) {
        SCOPED_TRACE(c.name);
        Machine machine = makeMachine(m);
        const auto actions = play(machine, {
            {clientData(m.request("POST", "/p", c.headers, c.body, c.version)), {m.connect(), flow(1, "Sending")}},
        });
        std::string recorded;
        for (const auto& field : lastFlow(actions, 1).request->headers)
            recorded += field.name + ": " + field.value + "\r\n";
        EXPECT_EQ(escaped(recorded), escaped("Host: " + m.authority() + "\r\n" + c.forwarded));
        std::vector<std::string> sent{sendUpstream(m.upstream("POST", "/p", c.forwarded))};
        if (!c.body.empty()) sent.push_back(sendUpstream(c.body));
        play(machine, {{upstreamConnected, sent}});
        ASSERT_TRUE(machine.current());
        EXPECT_EQ(machine.current()->flow.request->headers, lastFlow(actions, 1).request->headers);
    }
    // In absolute form, the Host the server gets is the address's.
    if (!m.decrypted()) {
        Machine elsewhere = makeMachine(m);
        const auto actions = play(elsewhere, {
            {clientData("GET http://" + m.authority() + "/p HTTP/1.1\r\nX-A: 1\r\nHost: other.test\r\n\r\n"),
             {m.connect(), flow(1, "Sending")}},
            {upstreamConnected, {sendUpstream("GET /p HTTP/1.1\r\nX-A: 1\r\nHost: " + m.authority() + "\r\n\r\n")}},
        });
        EXPECT_EQ(lastFlow(actions, 1).request->headers, (HTTPHeaders{{"X-A", "1"}, {"Host", m.authority()}}));
    }
    // Nor does a head released from a breakpoint keep them.
    ProxyRuleSet rules;
    rules.breakpoints.push_back(BreakpointRule(UUID::random(), true, m.authority() + "/p", std::nullopt, true, false));
    Machine held = makeMachine(m, rules);
    play(held, {
        {clientData(m.request("GET", "/p", "", "", "HTTP/1.0")), {flow(1, "Paused (request)", "breakpoint"), paused(1, "request")}},
    });
    HTTPRequestHead edited{"GET", m.decrypted() ? "/p" : "http://" + m.authority() + "/p", "HTTP/1.0",
                           {{"Host", m.authority()}, {"Expect", "100-continue"}, {"Connection", "x-hop"},
                            {"X-Hop", "1"}, {"X-B", "2"}}};
    const auto released = play(held, {
        {Machine::Resume{1, Machine::ContinueRequest{edited, ""}}, {m.connect(), flow(1, "Sending", "breakpoint edited")}},
        {upstreamConnected, {sendUpstream(m.upstream("GET", "/p", "X-B: 2\r\n"))}},
    });
    EXPECT_EQ(lastFlow(released, 1).request->headers, (HTTPHeaders{{"Host", m.authority()}, {"X-B", "2"}}));
}

// A client that ends its side after whole requests (a half-close, as
// `printf … | nc -N` makes) has each of them answered, then the connection
// closes. A request it left unfinished is dropped; one whose body is under
// way fails as if the client had gone.
TEST_P(MachineTranscript, AClientThatFinishesSendingIsAnsweredThenClosed)
{
    const Machine::Input finished = Machine::ClientFinishedSending{};
    const std::string noContent = "HTTP/1.1 204 No Content\r\n\r\n";
    {
        SCOPED_TRACE("one request, finished before the server is reached");
        Machine machine = makeMachine(m);
        const auto actions = play(machine, {
            {clientData(m.request("GET", "/a")), {m.connect(), flow(1, "Sending")}},
            {finished, {}},
            {upstreamConnected, {sendUpstream(m.upstream("GET", "/a"))}},
            {upstreamData(ok2 + "ok"),
             {sendClient(ok2), flow(1, "Receiving", "200"), sendClient("ok"), flow(1, "Completed", "200"),
              closeUpstream, closeClient}},
        });
        EXPECT_TRUE(machine.isDone());
        EXPECT_EQ(lastFlow(actions, 1).state, FlowState::completed());
    }
    {
        SCOPED_TRACE("two whole requests and the start of a third");
        Machine machine = makeMachine(m);
        play(machine, {
            {clientData(m.request("GET", "/a") + m.request("POST", "/b", "Content-Length: 2\r\n", "ok") +
                        m.request("POST", "/c", "Content-Length: 9\r\n", "abc")),
             {m.connect(), flow(1, "Sending")}},
            {upstreamConnected, {sendUpstream(m.upstream("GET", "/a"))}},
            {finished, {}},
            {upstreamData(noContent),
             {sendClient(noContent), flow(1, "Receiving", "204"), flow(1, "Completed", "204"),
              sendUpstream(m.upstream("POST", "/b", "Content-Length: 2\r\n")), flow(2, "Sending"), sendUpstream("ok")}},
            {upstreamData(noContent),
             {sendClient(noContent), flow(2, "Receiving", "204"), flow(2, "Completed", "204"), closeUpstream,
              closeClient}},
        });
    }
    {
        SCOPED_TRACE("nothing under way");
        Machine machine = makeMachine(m);
        play(machine, getAnswered(m) + Steps{{finished, {closeUpstream, closeClient}}});
        Machine partial = makeMachine(m);
        play(partial, {{clientData("GET / HTTP/1.1\r\nHo"), {}}, {finished, {closeClient}}});
    }
    {
        SCOPED_TRACE("a body under way");
        Machine machine = makeMachine(m);
        play(machine, {
            {clientData(m.request("POST", "/up", "Content-Length: 10\r\n", "abc")), {m.connect(), flow(1, "Sending")}},
            {finished, {flow(1, "Failed: Client closed the connection"), closeUpstream}},
            {upstreamData(ok2 + "ok"), {}},
        });
        EXPECT_TRUE(machine.isDone());
    }
    {
        SCOPED_TRACE("an offer to switch that is taken");
        Machine machine = makeMachine(m);
        const std::string switching =
            "HTTP/1.1 101 Switching Protocols\r\nConnection: Upgrade\r\nUpgrade: foo\r\n\r\n";
        play(machine, {
            {clientData(m.request("GET", "/up", "Connection: upgrade\r\nUpgrade: foo\r\n") + "raw"),
             {m.connect(), flow(1, "Sending")}},
            {finished, {}},
            {upstreamConnected, {sendUpstream(m.upstream("GET", "/up", "Connection: Upgrade\r\nUpgrade: foo\r\n"))}},
            {upstreamData(switching), {sendClient(switching), flow(1, "Completed", "101"), relayRaw, sendUpstream("raw")}},
            {upstreamData("back"), {sendClient("back")}},
            {upstreamClosed, {closeClient}},
        });
    }
}

TEST_P(MachineTranscript, AnUnreachableUpstreamGetsA502)
{
    Machine machine = makeMachine(m);
    play(machine, {
        {clientData(m.request("GET", "/a")), {m.connect(), flow(1, "Sending")}},
        {upstreamFailed("Connection refused"),
         {localReply(502, "Zentrol couldn’t reach " + m.authority() + ": Connection refused"),
          flow(1, "Failed: Connection refused", "502 local"), closeClient}},
        {clientData(m.request("GET", "/b")), {}},
    });
}

TEST_P(MachineTranscript, AnUpstreamThatClosesBeforeAnsweringGetsA502)
{
    const std::string notConnected = "Couldn’t connect to the server.";
    const std::string silent = "The server closed the connection without answering.";
    Machine before = makeMachine(m);
    play(before, {
        {clientData(m.request("GET", "/a")), {m.connect(), flow(1, "Sending")}},
        {upstreamClosed, {localReply(502, "Zentrol couldn’t reach " + m.authority() + ": " + notConnected),
                          flow(1, "Failed: " + notConnected, "502 local"), closeClient}},
    });
    Machine after = makeMachine(m);
    play(after, {
        {clientData(m.request("GET", "/a")), {m.connect(), flow(1, "Sending")}},
        {upstreamConnected, {sendUpstream(m.upstream("GET", "/a"))}},
        {upstreamClosed, {localReply(502, "Zentrol couldn’t reach " + m.authority() + ": " + silent),
                          flow(1, "Failed: " + silent, "502 local"), closeClient}},
    });
}

TEST_P(MachineTranscript, AnUpstreamThatClosesMidResponseFailsTheFlow)
{
    Machine machine = makeMachine(m);
    play(machine, getSent(m) + Steps{
        {upstreamData("HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nabc"),
         {sendClient("HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\n"), flow(1, "Receiving", "200"), sendClient("abc")}},
        {upstreamClosed, {flow(1, "Failed: The server closed the connection mid-response.", "200"), closeClient}},
    });
}

// Before anything of the answer reached the client, the client hears why;
// after, all it can see is the connection closing.
TEST_P(MachineTranscript, AnUnreadableResponseFailsTheFlowAndClosesBothSides)
{
    const auto unreadable = [](std::string_view error) {
        return fmt::format("The server sent a response Zentrol couldn’t read ({}).", error);
    };
    for (const auto& [name, response, error] : std::vector<std::tuple<std::string, std::string, std::string>>{
             {"another version", "HTTP/2 200\r\n\r\n", "malformedStartLine"},
             {"a vertical tab after a name", "HTTP/1.1 200 OK\r\nTransfer-Encoding\x0b: chunked\r\n\r\n", "malformedHeader"},
             {"a bare carriage return", "HTTP/1.1 200 OK\r\nX: a\rContent-Length: 2\r\n\r\nok", "malformedHeader"},
             {"a length with a sign", "HTTP/1.1 200 OK\r\nContent-Length: +2\r\n\r\nok", "badContentLength"}}) {
        SCOPED_TRACE(name);
        Machine machine = makeMachine(m);
        play(machine, getSent(m) + Steps{
            {upstreamData(response),
             {localReply(502, unreadable(error)), flow(1, "Failed: " + unreadable(error), "502 local"), closeUpstream,
              closeClient}},
        });
    }
    Machine relayed = makeMachine(m);
    const std::string head = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    play(relayed, getSent(m) + Steps{
        {upstreamData(head), {sendClient(head), flow(1, "Receiving", "200")}},
        {upstreamData("zz\r\n"), {flow(1, "Failed: " + unreadable("badChunk"), "200"), closeUpstream, closeClient}},
    });
}

// A response whose lines end in bare line feeds reads as one ending in CR LF
// and reaches the client written with CR LF.
TEST_P(MachineTranscript, AResponseOfBareLineFeedsIsRelayed)
{
    Machine machine = makeMachine(m);
    play(machine, getSent(m) + Steps{
        {upstreamData("HTTP/1.1 200 OK\nContent-Length: 2\nX: a\n\nok"),
         {sendClient("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nX: a\r\n\r\n"), flow(1, "Receiving", "200"),
          sendClient("ok"), flow(1, "Completed", "200")}},
    });
}

// An HTTP/1.0 server closes after its answer: the requests pipelined behind
// it go out, in order, each on a connection of its own, and each is answered.
TEST_P(MachineTranscript, AnHTTP10AnswerEndsItsUpstreamAndTheNextRequestGetsANewOne)
{
    Machine machine = makeMachine(m);
    const std::string answer = "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\n";
    play(machine, {
        {clientData(m.request("GET", "/a") + m.request("GET", "/b") + m.request("GET", "/c")),
         {m.connect(), flow(1, "Sending")}},
        {upstreamConnected, {sendUpstream(m.upstream("GET", "/a"))}},
        {upstreamData(answer + "ok"),
         {sendClient(answer), flow(1, "Receiving", "200"), sendClient("ok"), flow(1, "Completed", "200"), closeUpstream,
          m.connect(), flow(2, "Sending")}},
        {upstreamConnected, {sendUpstream(m.upstream("GET", "/b"))}},
        {upstreamData(answer + "ok"),
         {sendClient(answer), flow(2, "Receiving", "200"), sendClient("ok"), flow(2, "Completed", "200"), closeUpstream,
          m.connect(), flow(3, "Sending")}},
        {upstreamConnected, {sendUpstream(m.upstream("GET", "/c"))}},
    });
    // One that says keep-alive keeps its connection.
    Machine kept = makeMachine(m);
    const std::string keptAnswer = "HTTP/1.0 204 No Content\r\nConnection: keep-alive\r\n\r\n";
    play(kept, getSent(m) + Steps{
        {upstreamData(keptAnswer),
         {sendClient("HTTP/1.0 204 No Content\r\n\r\n"), flow(1, "Receiving", "204"), flow(1, "Completed", "204")}},
        {clientData(m.request("GET", "/b")), {sendUpstream(m.upstream("GET", "/b")), flow(2, "Sending")}},
    });
}

// A request the parser cannot read, pipelined behind one it can, is answered
// 400 once the first has its answer; the connection then closes.
TEST_P(MachineTranscript, AnUnreadableRequestBehindAnotherIsAnsweredAfterIt)
{
    const std::string noContent = "HTTP/1.1 204 No Content\r\n\r\n";
    for (const std::string& bad : {std::string("GET / HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n"),
                                   std::string("POST / HTTP/1.1\r\nContent-Length\x0c: 5\r\n\r\n"),
                                   std::string("GET /a\0 HTTP/1.1\r\n\r\n", 22)}) {
        SCOPED_TRACE(escaped(bad));
        const std::string error = bad.starts_with("GET /a") ? "malformedStartLine" : "malformedHeader";
        Machine machine = makeMachine(m);
        play(machine, {
            {clientData(m.request("GET", "/a") + bad), {m.connect(), flow(1, "Sending")}},
            {upstreamConnected, {sendUpstream(m.upstream("GET", "/a"))}},
            {upstreamData(noContent),
             {sendClient(noContent), flow(1, "Receiving", "204"), flow(1, "Completed", "204"),
              localReply(400, fmt::format("Zentrol couldn’t read this request ({}).", error)), closeUpstream,
              closeClient}},
        });
    }
}

// A head that has begun and not ended is what the engine's time limit ends;
// a connection busy with an exchange is never ended by it.
TEST_P(MachineTranscript, AnUnfinishedHeadIsAnswered408WhenItsTimeIsUp)
{
    Machine machine = makeMachine(m);
    EXPECT_FALSE(machine.awaitsRestOfHead());
    play(machine, {{clientData("\r\n"), {}}});
    EXPECT_FALSE(machine.awaitsRestOfHead()) << "blank lines between requests are no head";
    play(machine, {{clientData("GET / HTTP/1.1\r\nHost: h"), {}}});
    EXPECT_TRUE(machine.awaitsRestOfHead());
    play(machine, {{Machine::HeadTimedOut{}, {localReply(408, "The request’s head didn’t arrive in time."), closeClient}}});

    Machine busy = makeMachine(m);
    play(busy, getSent(m) + Steps{{clientData("GET /b HTTP/1.1\r\nHo"), {}}});
    EXPECT_FALSE(busy.awaitsRestOfHead());
    play(busy, {{Machine::HeadTimedOut{}, {}}});

    Machine sendingBody = makeMachine(m);
    play(sendingBody, {{clientData(m.request("POST", "/a", "Content-Length: 10\r\n", "abc")),
                        {m.connect(), flow(1, "Sending")}}});
    EXPECT_FALSE(sendingBody.awaitsRestOfHead());
}

// What goes upstream is the client's head as it came, but for the fields the
// proxy's own steps change: nothing is added, bytes that are not UTF-8 pass
// as they are, and a list of equal lengths travels as one.
TEST_P(MachineTranscript, TheForwardedHeadIsTheClientsOwn)
{
    Machine machine = makeMachine(m);
    play(machine, {
        {clientData(m.request("POST", "/a", "X-Name: caf\xe9.txt\r\nContent-Length: 2, 2\r\nContent-Length: 2\r\n", "ok")),
         {m.connect(), flow(1, "Sending")}},
        {upstreamConnected,
         {sendUpstream(m.upstream("POST", "/a", "X-Name: caf\xe9.txt\r\nContent-Length: 2\r\n")), sendUpstream("ok")}},
        {upstreamData("HTTP/1.1 200 OK\r\nContent-Length: 1, 1\r\nX-Back: \xff\r\n\r\n!"),
         {sendClient("HTTP/1.1 200 OK\r\nContent-Length: 1\r\nX-Back: \xff\r\n\r\n"), flow(1, "Receiving", "200"),
          sendClient("!"), flow(1, "Completed", "200")}},
        // A client's own loop marker is a field like any other.
        {clientData(m.request("GET", "/b", "X-Zentrol-Hop: 1\r\n")),
         {sendUpstream(m.upstream("GET", "/b", "X-Zentrol-Hop: 1\r\n")), flow(2, "Sending")}},
    });
}

// Lines that end in bare line feeds read as lines ending in CR LF.
TEST_P(MachineTranscript, ARequestOfBareLineFeedsIsForwarded)
{
    std::string request = m.request("GET", "/a");
    for (size_t at = request.find("\r\n"); at != std::string::npos; at = request.find("\r\n", at)) request.erase(at, 1);
    Machine machine = makeMachine(m);
    play(machine, {
        {clientData(request), {m.connect(), flow(1, "Sending")}},
        {upstreamConnected, {sendUpstream(m.upstream("GET", "/a"))}},
    });
}

TEST_P(MachineTranscript, BytesFromAnIdleUpstreamCloseOnlyThatUpstream)
{
    Machine machine = makeMachine(m);
    const auto actions = play(machine, getAnswered(m) + Steps{
        {upstreamData("junk"), {closeUpstream}},
        {clientData(m.request("GET", "/b")), {m.connect(), flow(2, "Sending")}},
    });
    EXPECT_FALSE(lastFlow(actions, 2).timings.reusedConnection);
}

TEST_P(MachineTranscript, AnIdleUpstreamThatClosesIsReplacedByTheNextRequest)
{
    Machine machine = makeMachine(m);
    play(machine, getAnswered(m) + Steps{
        {upstreamClosed, {}},
        {clientData(m.request("GET", "/b")), {m.connect(), flow(2, "Sending")}},
    });
}

TEST_P(MachineTranscript, AClientThatAsksToCloseIsClosedAfterItsResponse)
{
    Machine machine = makeMachine(m);
    const std::string closing = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\n";
    for (const auto& [version, headers] : {std::pair{"HTTP/1.0", ""}, std::pair{"HTTP/1.1", "Connection: close\r\n"}}) {
        SCOPED_TRACE(version);
        Machine machine = makeMachine(m);
        play(machine, {
            {clientData(m.request("GET", "/a", headers, "", version)), {m.connect(), flow(1, "Sending")}},
            {upstreamConnected, {sendUpstream(m.upstream("GET", "/a"))}},
            {upstreamData(ok2 + "ok"),
             {sendClient(closing), flow(1, "Receiving", "200"), sendClient("ok"), flow(1, "Completed", "200"),
              closeUpstream, closeClient}},
        });
    }
}

// The server's Connection list is read once for all its uses: what it
// names is stripped, and a close or keep-alive in it counts however long
// the list is and however its names are spelt.
TEST_P(MachineTranscript, AServersConnectionListStripsWhatItNamesAndSaysWhetherItCloses)
{
    struct Case {
        std::string name;
        std::string head;      // the server's, before the body "ok"
        std::string client;    // what the client gets for it
        bool closes = false;   // both connections end after the answer
        bool upstreamEnds = false;  // only the server's does
    };
    const std::vector<Case> cases{
        {"close", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\n",
         "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\n", true},
        {"names only",
         "HTTP/1.1 200 OK\r\nConnection: X-A\r\nX-A: 1\r\nContent-Length: 2\r\nx-a: 2\r\nETag: e\r\n\r\n",
         "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nETag: e\r\n\r\n"},
        {"close after more names than are kept",
         "HTTP/1.1 200 OK\r\nConnection: X-A, x-b\r\nX-A: 1\r\nConnection: X-C, X-D ,Close\r\nx-B: 2\r\n"
         "X-E: 3\r\nContent-Length: 2\r\n\r\n",
         "HTTP/1.1 200 OK\r\nX-E: 3\r\nContent-Length: 2\r\nConnection: close\r\n\r\n", true},
        {"close beside a piece beyond ASCII",
         "HTTP/1.1 200 OK\r\nConnection: X-\u00c4, close\r\nX-A: 1\r\nContent-Length: 2\r\n\r\n",
         "HTTP/1.1 200 OK\r\nX-A: 1\r\nContent-Length: 2\r\nConnection: close\r\n\r\n", true},
        {"close with a piece beyond ASCII after it",
         "HTTP/1.1 200 OK\r\nConnection: CLOSE\r\nConnection: X-\u00c4\r\nContent-Length: 2\r\n\r\n",
         "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\n", true},
        {"HTTP/1.0 with keep-alive last of a long list",
         "HTTP/1.0 200 OK\r\nConnection: a, b, c, d, Keep-Alive\r\nContent-Length: 2\r\n\r\n",
         "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\n"},
        {"HTTP/1.0 whose list lacks keep-alive",
         "HTTP/1.0 200 OK\r\nConnection: X-A\r\nX-A: 1\r\nContent-Length: 2\r\n\r\n",
         "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\n", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Machine machine = makeMachine(m);
        std::vector<std::string> answered{sendClient(c.client), flow(1, "Receiving", "200"), sendClient("ok"),
                                       flow(1, "Completed", "200")};
        if (c.closes || c.upstreamEnds) answered.push_back(closeUpstream);
        if (c.closes) answered.push_back(closeClient);
        Steps steps = getSent(m) + Steps{{upstreamData(c.head + "ok"), answered}};
        if (!c.closes)
            steps.push_back({clientData(m.request("GET", "/b")),
                             c.upstreamEnds ? std::vector<std::string>{m.connect(), flow(2, "Sending")}
                                            : std::vector<std::string>{sendUpstream(m.upstream("GET", "/b")), flow(2, "Sending")}});
        play(machine, steps);
        EXPECT_EQ(machine.isDone(), c.closes);
    }
}

TEST_P(MachineTranscript, TheClientGoingAwayFailsTheExchange)
{
    Machine machine = makeMachine(m);
    play(machine, {
        {clientData(m.request("GET", "/a")), {m.connect(), flow(1, "Sending")}},
        {clientClosed, {flow(1, "Failed: Client closed the connection"), closeUpstream}},
        {upstreamData(ok2 + "ok"), {}},
    });
    EXPECT_TRUE(machine.isDone());
}

// An answer that ends before its request has: the server is still reading
// that body, so the next request must not follow it on that connection.

const std::string tooLarge = "HTTP/1.1 413 Content Too Large\r\nContent-Length: 0\r\n\r\n";

// Its flow is recorded as cut, with the bytes that went up before the
// answer; the rest is read and dropped, and counted nowhere.
void expectCutAfter(const Machine::Actions& actions, int64_t sent)
{
    const ProxyFlow cut = lastFlow(actions, 1);
    EXPECT_TRUE(cut.requestBodyCut);
    EXPECT_EQ(cut.requestBodySize, sent);
    EXPECT_EQ(cut.requestBody, "abc");
    EXPECT_FALSE(cut.bodiesTruncated);
    EXPECT_FALSE(lastFlow(actions, 2).requestBodyCut);
}

TEST_P(MachineTranscript, AnAnswerBeforeTheEndOfALengthDelimitedBodyRetiresThatUpstream)
{
    Machine machine = makeMachine(m);
    const auto actions = play(machine, {
        {clientData(m.request("POST", "/up", "Content-Length: 10\r\n", "abc")), {m.connect(), flow(1, "Sending")}},
        {upstreamConnected, {sendUpstream(m.upstream("POST", "/up", "Content-Length: 10\r\n")), sendUpstream("abc")}},
        {upstreamData(tooLarge), {sendClient(tooLarge), flow(1, "Receiving", "413"), flow(1, "Completed", "413"), closeUpstream}},
        {clientData("defghij" + m.request("GET", "/2")), {m.connect(), flow(2, "Sending")}},
        {upstreamConnected, {sendUpstream(m.upstream("GET", "/2"))}},
    });
    expectCutAfter(actions, 3);
}

TEST_P(MachineTranscript, AnAnswerBeforeTheEndOfAChunkedBodyRetiresThatUpstream)
{
    Machine machine = makeMachine(m);
    const auto actions = play(machine, {
        {clientData(m.request("POST", "/up", "Transfer-Encoding: chunked\r\n", "3\r\nabc\r\n")), {m.connect(), flow(1, "Sending")}},
        {upstreamConnected,
         {sendUpstream(m.upstream("POST", "/up", "Transfer-Encoding: chunked\r\n")), sendUpstream("3\r\nabc\r\n")}},
        {upstreamData(tooLarge), {sendClient(tooLarge), flow(1, "Receiving", "413"), flow(1, "Completed", "413"), closeUpstream}},
        {clientData("4\r\ndefg\r\n0\r\n\r\n" + m.request("GET", "/2")), {m.connect(), flow(2, "Sending")}},
        {upstreamConnected, {sendUpstream(m.upstream("GET", "/2"))}},
    });
    expectCutAfter(actions, 3);
}

// A request whose body a failure ends is cut too, at the bytes that came.
TEST_P(MachineTranscript, ARequestBodyAFailureEndsIsRecordedCut)
{
    const auto begun = [&] {
        return Steps{
            {clientData(m.request("POST", "/up", "Content-Length: 10\r\n", "abc")), {m.connect(), flow(1, "Sending")}},
            {upstreamConnected, {sendUpstream(m.upstream("POST", "/up", "Content-Length: 10\r\n")), sendUpstream("abc")}},
        };
    };
    Machine gone = makeMachine(m);
    const auto goneActions = play(gone, begun() + Steps{
        {clientClosed, {flow(1, "Failed: Client closed the connection"), closeUpstream}},
    });
    Machine failed = makeMachine(m);
    const auto failedActions = play(failed, begun() + Steps{
        {upstreamFailed("Connection reset by peer"),
         {localReply(502, "Zentrol couldn’t reach " + m.authority() + ": Connection reset by peer"),
          flow(1, "Failed: Connection reset by peer", "502 local"), closeClient}},
    });
    for (const auto* actions : {&goneActions, &failedActions}) {
        const ProxyFlow cut = lastFlow(*actions, 1);
        EXPECT_TRUE(cut.requestBodyCut);
        EXPECT_EQ(cut.requestBodySize, 3);
    }
}

TEST_P(MachineTranscript, AnAnswerReleasedFromABreakpointBeforeTheEndOfItsRequestRetiresThatUpstream)
{
    ProxyRuleSet rules;
    rules.breakpoints.push_back(BreakpointRule(UUID::random(), true, m.authority() + "/up", std::nullopt, false, true));
    Machine machine = makeMachine(m, rules);
    const auto actions = play(machine, {
        {clientData(m.request("POST", "/up", "Content-Length: 10\r\n", "abc")), {m.connect(), flow(1, "Sending", "breakpoint")}},
        {upstreamConnected, {sendUpstream(m.upstream("POST", "/up", "Content-Length: 10\r\n")), sendUpstream("abc")}},
        {upstreamData(tooLarge),
         {flow(1, "Receiving", "413 breakpoint"), flow(1, "Paused (response)", "413 breakpoint"), paused(1, "response")}},
    });
    play(machine, {
        {Machine::Resume{1, Machine::ContinueResponse{*lastFlow(actions, 1).response, ""}},
         {sendClient(tooLarge), flow(1, "Completed", "413 breakpoint"), closeUpstream}},
        {clientData("defghij" + m.request("GET", "/2")), {m.connect(), flow(2, "Sending")}},
    });
}

// Requests the proxy answers itself, many at once: each gets its answer,
// in order, however long the queue.

struct LocalAnswerCase {
    std::string name;
    ProxyRuleSet rules;
    std::string request;
    int64_t status = 0;
};

const std::vector<LocalAnswerCase>& localAnswerCases()
{
    static const std::vector<LocalAnswerCase> cases = [] {
        ProxyRuleSet blocked;
        blocked.accessMode = AccessListMode::blockList;
        blocked.blockList = {URLPattern("blocked.test")};
        return std::vector<LocalAnswerCase>{
            {"blocked host", blocked, "GET http://blocked.test/ HTTP/1.1\r\n\r\n", 403},
            {"own-port address", {}, "GET http://127.0.0.1:9093/ HTTP/1.1\r\n\r\n", 508},
            {"own-port name", {}, "GET http://localhost:9093/ HTTP/1.1\r\n\r\n", 508},
        };
    }();
    return cases;
}

constexpr int64_t manyRequests = 20000;

// Every answer has the status, every flow completes with it, ids in order,
// and the connection stays open.
void expectAnswered(const Machine::Actions& actions, int64_t status, int64_t firstID)
{
    const std::string statusLine = fmt::format("HTTP/1.1 {} ", status);
    int64_t answers = 0;
    int64_t nextID = firstID;
    for (const auto& action : actions) {
        if (const auto* sent = std::get_if<Machine::SendClient>(&action)) {
            if (sent->bytes.starts_with(statusLine)) ++answers;
        } else if (const auto* f = std::get_if<Machine::Flow>(&action)) {
            if (f->flow.id == nextID && f->flow.state == FlowState::completed() && f->flow.response &&
                f->flow.response->status == status)
                ++nextID;
        } else if (std::holds_alternative<Machine::CloseClient>(action)) {
            ADD_FAILURE() << "the client connection was closed";
        }
    }
    EXPECT_EQ(answers, manyRequests);
    EXPECT_EQ(nextID - firstID, manyRequests);
}

TEST(MachineLocalAnswers, ManyPipelinedInOneReadAreAllAnswered)
{
    for (const auto& c : localAnswerCases()) {
        SCOPED_TRACE(c.name);
        Machine machine = makeMachine(captureModes()[0], c.rules);
        std::string stream;
        stream.reserve(c.request.size() * manyRequests);
        for (int64_t i = 0; i < manyRequests; ++i) stream += c.request;
        expectAnswered(machine.handle(clientData(std::move(stream)), Date()), c.status, 1);
        EXPECT_FALSE(machine.isDone());
    }
}

TEST(MachineLocalAnswers, ManyQueuedInSmallReadsBehindASlowRequestAreAnsweredWhenItsAnswerComes)
{
    const std::string noContent = "HTTP/1.1 204 No Content\r\n\r\n";
    for (const auto& c : localAnswerCases()) {
        SCOPED_TRACE(c.name);
        Machine machine = makeMachine(captureModes()[0], c.rules);
        machine.handle(clientData("GET http://slow.test/ HTTP/1.1\r\n\r\n"), Date());
        machine.handle(upstreamConnected, Date());
        size_t early = 0;
        for (int64_t i = 0; i < manyRequests; ++i) early += machine.handle(clientData(c.request), Date()).size();
        EXPECT_EQ(early, 0u) << "requests behind the slow one must wait for its answer";
        const auto actions = machine.handle(upstreamData(noContent), Date());
        ASSERT_GE(actions.size(), 3u);
        EXPECT_EQ(describe(actions[0]), sendClient(noContent));
        expectAnswered(actions, c.status, 2);
        EXPECT_FALSE(machine.isDone());
    }
}

// Parse failures.

TEST_P(MachineTranscript, AMalformedFirstRequestGetsA400AndNoFlow)
{
    Machine machine = makeMachine(m);
    play(machine, {
        {clientData("NONSENSE\r\n\r\n"),
         {localReply(400, "Zentrol couldn’t read this request (malformedStartLine)."), closeClient}},
    });
}

TEST_P(MachineTranscript, AMalformedPipelinedRequestIsAnsweredAfterTheExchangeInProgress)
{
    // A reply now would reach the client as the response to the request
    // before it: it waits for that response.
    Machine machine = makeMachine(m);
    const std::string noContent = "HTTP/1.1 204 No Content\r\n\r\n";
    play(machine, getSent(m) + Steps{
        {clientData("NONSENSE\r\n\r\n"), {}},
        {clientData(m.request("GET", "/b")), {}},
        {upstreamData(noContent),
         {sendClient(noContent), flow(1, "Receiving", "204"), flow(1, "Completed", "204"),
          localReply(400, "Zentrol couldn’t read this request (malformedStartLine)."), closeUpstream, closeClient}},
    });
}

TEST_P(MachineTranscript, AMalformedBodyFailsTheExchangeItBelongsTo)
{
    Machine machine = makeMachine(m);
    play(machine, {
        {clientData(m.request("POST", "/c", "Transfer-Encoding: chunked\r\n", "3\r\nabc\r\n")), {m.connect(), flow(1, "Sending")}},
        {clientData("zz\r\n"),
         {localReply(400, "Zentrol couldn’t read this request (badChunk)."),
          flow(1, "Failed: Zentrol couldn’t read this request (badChunk).", "400 local"), closeUpstream, closeClient}},
    });
}

TEST_P(MachineTranscript, AMalformedRequestAfterTheResponseBeganIsAnsweredWhenThatResponseEnds)
{
    Machine machine = makeMachine(m);
    play(machine, getSent(m) + Steps{
        {upstreamData("HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\n"),
         {sendClient("HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\n"), flow(1, "Receiving", "200")}},
        {clientData("GET / HTTP/2.0\r\n\r\n"), {}},
        {upstreamData("123456789"),
         {sendClient("123456789"), flow(1, "Completed", "200"),
          localReply(400, "Zentrol couldn’t read this request (unsupportedVersion)."), closeUpstream, closeClient}},
    });
}

// Recording.

TEST_P(MachineTranscript, BodiesAreRecordedUpToTheLimitAndForwardedWhole)
{
    Machine machine = makeMachine(m, {}, {.maxRecordedBody = 4});
    const auto actions = play(machine, {
        {clientData(m.request("POST", "/p", "Content-Length: 6\r\n", "abc")), {m.connect(), flow(1, "Sending")}},
        {upstreamConnected, {sendUpstream(m.upstream("POST", "/p", "Content-Length: 6\r\n")), sendUpstream("abc")}},
        {clientData("def"), {sendUpstream("def")}},
        {upstreamData("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello"),
         {sendClient("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n"), flow(1, "Receiving", "200"), sendClient("hello"),
          flow(1, "Completed", "200")}},
    });
    const ProxyFlow f = lastFlow(actions, 1);
    EXPECT_EQ(f.requestBody, "abcd");
    EXPECT_EQ(f.requestBodySize, 6);
    EXPECT_FALSE(f.requestBodyCut) << "the whole body went up";
    EXPECT_EQ(f.responseBody, "hell");
    EXPECT_EQ(f.responseBodySize, 5);
    EXPECT_TRUE(f.bodiesTruncated);
}

}  // namespace
}  // namespace zentrol::test
