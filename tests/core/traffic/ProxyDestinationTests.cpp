// Transcripts of how the machine judges where a request really goes: the
// host read once in every spelling, and the addresses a name resolves to,
// which the engine reports before it connects.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "tests/core/traffic/MachineTranscript.h"

namespace zentrol::test {
namespace {

const std::string blocked = "Blocked by Zentrol (Block List).";
const std::string allowOnly = "Blocked by Zentrol (Allow List).";
const std::string ownPort = "That’s Zentrol’s own proxy port.";
const std::string noDestination = "Zentrol couldn’t tell where this request is going.";
const std::string established = "HTTP/1.1 200 Connection Established\r\n\r\n";

ProxyRuleSet blocking(std::vector<std::string> entries)
{
    ProxyRuleSet rules;
    rules.accessMode = AccessListMode::blockList;
    for (const auto& entry : entries) rules.blockList.emplace_back(entry);
    return rules;
}

ProxyRuleSet allowing(std::vector<std::string> entries)
{
    ProxyRuleSet rules = blocking({});
    rules.accessMode = AccessListMode::allowList;
    for (const auto& entry : entries) rules.allowList.emplace_back(entry);
    return rules;
}

Machine proxyMachine(ProxyRuleSet rules = {}) { return makeMachine(captureModes()[0], std::move(rules)); }

// Bytes written as a literal, NULs included.
template <size_t N>
std::string raw(const char (&text)[N])
{
    return std::string(text, N - 1);
}

// The head reader refuses them before anything reads a destination from
// them: the resolver would stop at a NUL, a server read the rest apart.
TEST(ProxyDestination, ARequestTargetOrHostHoldingAControlByteIsRefused)
{
    const auto unreadable = [](std::string_view error) {
        return localReply(400, fmt::format("Zentrol couldn’t read this request ({}).", error));
    };
    for (const auto& [request, error] : std::vector<std::pair<std::string, std::string>>{
             {raw("GET http://blocked.test\0.x/ HTTP/1.1\r\n\r\n"), "malformedStartLine"},
             {raw("GET http://a\x01" "b/ HTTP/1.1\r\n\r\n"), "malformedStartLine"},
             {raw("GET http://h/a\x01" "b HTTP/1.1\r\n\r\n"), "malformedStartLine"},
             {raw("GET / HTTP/1.1\r\nHost: a\x01" "b\r\n\r\n"), "malformedHeader"},
             {raw("GET / HTTP/1.1\r\nHost: h\0.x\r\n\r\n"), "malformedHeader"},
             // A Host field the absolute target makes unused still counts.
             {raw("GET http://h/ HTTP/1.1\r\nHost: h\x7f\r\n\r\n"), "malformedHeader"},
             {raw("CONNECT localhost\0.example:443 HTTP/1.1\r\n\r\n"), "malformedStartLine"}}) {
        SCOPED_TRACE(escaped(request));
        Machine machine = proxyMachine();
        play(machine, {{clientData(request), {unreadable(error), closeClient}}});
    }
    // Inside a tunnel too.
    Machine tunnel = makeMachine(captureModes()[2]);
    play(tunnel, {{clientData("GET / HTTP/1.1\r\nHost: a\x01" "b\r\n\r\n"), {unreadable("malformedHeader"), closeClient}}});
}

TEST(ProxyDestination, TheHostIsReadOnceAndGoesOutInItsStandardForm)
{
    for (const auto& [written, read] : std::vector<std::pair<std::string, std::string>>{
             {"0xa000005", "10.0.0.5"}, {"10.5", "10.0.0.5"}, {"[::ffff:10.0.0.5]", "10.0.0.5"},
             {"[2001:db8:0:0::5]", "[2001:db8::5]"}, {"Shop.Test.", "shop.test"}}) {
        SCOPED_TRACE(written);
        Machine machine = proxyMachine();
        play(machine, {
            {clientData("GET http://" + written + ":8080/a HTTP/1.1\r\n\r\n"),
             {fmt::format("connectUpstream {}:8080", read.starts_with('[') ? read.substr(1, read.size() - 2) : read),
              flow(1, "Sending")}},
            {upstreamConnected,
             {sendUpstream("GET /a HTTP/1.1\r\nHost: " + read + ":8080\r\n\r\n")}},
        });
    }
}

TEST(ProxyDestination, IPv6EntriesWrittenEitherWayRefuseEverySpellingOfTheirAddress)
{
    for (const char* entry : {"2001:db8::5", "[2001:db8::5]", "2001:DB8:0:0::5"}) {
        for (const char* host : {"[2001:db8::5]", "[2001:db8:0:0::5]", "[2001:0db8::0005]"}) {
            SCOPED_TRACE(fmt::format("{} / {}", entry, host));
            Machine tunnel = proxyMachine(blocking({entry}));
            play(tunnel, {{clientData(fmt::format("CONNECT {}:443 HTTP/1.1\r\n\r\n", host)),
                           {localReply(403, blocked), flow(1, "Completed", "403 blocked local"), closeClient}}});
            Machine request = proxyMachine(blocking({entry}));
            play(request, {{clientData(fmt::format("GET http://{}/ HTTP/1.1\r\n\r\n", host)),
                            {localReply(403, blocked, true), flow(1, "Completed", "403 blocked local")}}});
        }
    }
    // With a port, only that port.
    Machine other = proxyMachine(blocking({"[2001:db8::5]:8443"}));
    play(other, {{clientData("CONNECT [2001:db8::5]:443 HTTP/1.1\r\n\r\n"), {"resolveHost 2001:db8::5:443"}}});
    Machine named = proxyMachine(blocking({"[2001:db8::5]:8443"}));
    play(named, {{clientData("CONNECT [2001:db8::5]:8443 HTTP/1.1\r\n\r\n"),
                  {localReply(403, blocked), flow(1, "Completed", "403 blocked local"), closeClient}}});
}

TEST(ProxyDestination, ANameThatResolvesToABlockedAddressIsRefusedBeforeAnythingIsSent)
{
    Machine machine = proxyMachine(blocking({"10.0.0.5"}));
    play(machine, {
        {clientData("GET http://alias.test/a HTTP/1.1\r\nContent-Length: 4\r\n\r\nab"),
         {"connectUpstream alias.test:80", flow(1, "Sending")}},
        // Any of its addresses will do: the connection could reach it.
        {resolved({"192.0.2.7", "::ffff:10.0.0.5"}),
         {closeUpstream, localReply(403, blocked), flow(1, "Completed", "403 blocked local"), closeClient}},
    });

    // A whole request keeps its connection, as for a refusal by name.
    Machine kept = proxyMachine(blocking({"10.0.0.5"}));
    play(kept, {
        {clientData("GET http://alias.test/a HTTP/1.1\r\n\r\n"), {"connectUpstream alias.test:80", flow(1, "Sending")}},
        {resolved({"10.0.0.5"}), {closeUpstream, localReply(403, blocked, true), flow(1, "Completed", "403 blocked local")}},
        {clientData("GET http://ok.test/ HTTP/1.1\r\n\r\n"), {"connectUpstream ok.test:80", flow(2, "Sending")}},
        {resolved({"192.0.2.8"}), {}},
        {upstreamConnected, {sendUpstream("GET / HTTP/1.1\r\nHost: ok.test\r\n\r\n")}},
    });

    Machine tunnel = proxyMachine(blocking({"10.0.0.5"}));
    play(tunnel, {
        {clientData("CONNECT alias.test:443 HTTP/1.1\r\n\r\n"), {"resolveHost alias.test:443"}},
        {resolved({"10.0.0.5"}), {localReply(403, blocked), flow(1, "Completed", "403 blocked local"), closeClient}},
    });
}

TEST(ProxyDestination, EntriesWithPathsAndGlobsJudgeTheAddressesToo)
{
    Machine paths = proxyMachine(blocking({"10.0.0.5/ads/*"}));
    play(paths, {
        {clientData("GET http://alias.test/ads/x HTTP/1.1\r\n\r\n"), {"connectUpstream alias.test:80", flow(1, "Sending")}},
        {resolved({"10.0.0.5"}), {closeUpstream, localReply(403, blocked, true), flow(1, "Completed", "403 blocked local")}},
        {clientData("GET http://alias.test/home HTTP/1.1\r\n\r\n"), {"connectUpstream alias.test:80", flow(2, "Sending")}},
        {resolved({"10.0.0.5"}), {}},
    });
    Machine globs = proxyMachine(blocking({"10.0.0.*"}));
    play(globs, {
        {clientData("CONNECT alias.test:443 HTTP/1.1\r\n\r\n"), {"resolveHost alias.test:443"}},
        {resolved({"10.0.0.9"}), {localReply(403, blocked), flow(1, "Completed", "403 blocked local"), closeClient}},
    });
}

TEST(ProxyDestination, TheOwnPortReachedThroughANameIsAnsweredByTheProxy)
{
    for (const char* address : {"127.0.0.1", "127.0.1.1", "::1", "0.0.0.0", "::ffff:127.0.0.1"}) {
        SCOPED_TRACE(address);
        Machine machine = proxyMachine();
        play(machine, {
            {clientData("GET http://loop.test:9093/ HTTP/1.1\r\n\r\n"), {"connectUpstream loop.test:9093", flow(1, "Sending")}},
            {resolved({address}), {closeUpstream, localReply(508, ownPort, true), flow(1, "Completed", "508 local")}},
        });
        Machine tunnel = proxyMachine();
        play(tunnel, {
            {clientData("CONNECT loop.test:9093 HTTP/1.1\r\n\r\n"), {"resolveHost loop.test:9093"}},
            {resolved({"192.0.2.1", address}), {localReply(508, ownPort), flow(1, "Completed", "508 local"), closeClient}},
        });
    }
    // Every spelling of this machine's address is caught before any lookup.
    for (const char* host : {"127.1", "2130706433", "0x7f000001", "0x7f.1", "[::ffff:127.0.0.1]", "0", "localhost."}) {
        SCOPED_TRACE(host);
        Machine tunnel = proxyMachine();
        play(tunnel, {{clientData(fmt::format("CONNECT {}:9093 HTTP/1.1\r\n\r\n", host)),
                       {localReply(508, ownPort), flow(1, "Completed", "508 local"), closeClient}}});
        Machine machine = proxyMachine();
        play(machine, {{clientData(fmt::format("GET http://{}:9093/ HTTP/1.1\r\n\r\n", host)),
                        {localReply(508, ownPort, true), flow(1, "Completed", "508 local")}}});
    }
    // Another port of this machine is an ordinary destination; the proxy's
    // port reached from inside a decrypted tunnel is the proxy again.
    Machine other = proxyMachine();
    play(other, {
        {clientData("GET http://loop.test:9094/ HTTP/1.1\r\n\r\n"), {"connectUpstream loop.test:9094", flow(1, "Sending")}},
        {resolved({"127.0.0.1"}), {}},
    });
    Machine inside = makeMachine(captureModes()[2]);
    play(inside, {
        {clientData("GET / HTTP/1.1\r\nHost: loop.test:9093\r\n\r\n"), {"connectUpstream loop.test:9093 tls", flow(1, "Sending")}},
        {resolved({"127.0.0.1"}), {closeUpstream, localReply(508, ownPort, true), flow(1, "Completed", "508 local")}},
    });
}

TEST(ProxyDestination, TheAllowListAdmitsANameByItsAddressesOnlyWhenItAdmitsEveryOne)
{
    const ProxyRuleSet rules = allowing({"api.test", "192.0.2.1", "[2001:db8::1]"});
    Machine machine = proxyMachine(rules);
    play(machine, {
        {clientData("GET http://alias-ok.test/ HTTP/1.1\r\n\r\n"), {"connectUpstream alias-ok.test:80", flow(1, "Sending")}},
        {resolved({"192.0.2.1", "2001:db8::1"}), {}},
        {upstreamConnected, {sendUpstream("GET / HTTP/1.1\r\nHost: alias-ok.test\r\n\r\n")}},
        {upstreamData("HTTP/1.1 204 No Content\r\n\r\n"),
         {sendClient("HTTP/1.1 204 No Content\r\n\r\n"), flow(1, "Receiving", "204"), flow(1, "Completed", "204")}},
        {clientData("GET http://mixed.test/ HTTP/1.1\r\n\r\n"),
         {closeUpstream, "connectUpstream mixed.test:80", flow(2, "Sending")}},
        {resolved({"192.0.2.1", "10.0.0.5"}),
         {closeUpstream, localReply(403, allowOnly, true), flow(2, "Completed", "403 blocked local")}},
        // An address it does not list is refused at once; one it lists is
        // admitted in any spelling.
        {clientData("GET http://10.0.0.5/ HTTP/1.1\r\n\r\n"),
         {localReply(403, allowOnly, true), flow(3, "Completed", "403 blocked local")}},
        {clientData("GET http://3221225985/ HTTP/1.1\r\n\r\n"), {"connectUpstream 192.0.2.1:80", flow(4, "Sending")}},
    });
    // A name it lists is admitted wherever it resolves.
    Machine named = proxyMachine(rules);
    play(named, {
        {clientData("GET http://API.test./ HTTP/1.1\r\n\r\n"), {"connectUpstream api.test:80", flow(1, "Sending")}},
        {resolved({"10.0.0.5"}), {}},
    });
    // Without addresses in it, a name it does not list is refused at once.
    Machine namesOnly = proxyMachine(allowing({"api.test"}));
    play(namesOnly, {{clientData("CONNECT alias-ok.test:443 HTTP/1.1\r\n\r\n"),
                      {localReply(403, allowOnly), flow(1, "Completed", "403 blocked local"), closeClient}}});
    Machine tunnel = proxyMachine(rules);
    play(tunnel, {
        {clientData("CONNECT alias-ok.test:443 HTTP/1.1\r\n\r\n"), {"resolveHost alias-ok.test:443"}},
        {resolved({"192.0.2.1"}),
         {flow(1, "Tunnel (not decrypted)", "200 tunnel"), sendClient(established), "startTunnel alias-ok.test:443 @192.0.2.1 "}},
    });
}

TEST(ProxyDestination, MapRemoteCannotLeadToABlockedAddress)
{
    ProxyRuleSet rules = blocking({"10.0.0.5"});
    rules.mapRemote.push_back(MapRemoteRule(UUID::random(), true, "remote.test", std::nullopt, "0xA000005", std::nullopt, std::nullopt));
    rules.mapRemote.push_back(MapRemoteRule(UUID::random(), true, "broken.test", std::nullopt, std::string("a\0b", 3), std::nullopt, std::nullopt));
    Machine machine = proxyMachine(rules);
    play(machine, {
        {clientData("GET http://remote.test/ HTTP/1.1\r\n\r\n"), {"connectUpstream 10.0.0.5:80", flow(1, "Sending", "mapRemote")}},
        {resolved({"10.0.0.5"}),
         {closeUpstream, localReply(403, blocked, true), flow(1, "Completed", "403 blocked mapRemote local")}},
        // A rule's host that is no host names no destination.
        {clientData("GET http://broken.test/ HTTP/1.1\r\n\r\n"),
         {localReply(400, noDestination, true), flow(2, "Completed", "400 mapRemote local")}},
    });
}

TEST(ProxyDestination, ATunnelWhoseHostCannotBeFoundGetsA502)
{
    Machine machine = proxyMachine();
    const auto actions = play(machine, {
        {clientData("CONNECT nowhere.test:443 HTTP/1.1\r\n\r\n"), {"resolveHost nowhere.test:443"}},
        {Machine::Resolved{{}, "Host not found"},
         {localReply(502, "Zentrol couldn’t reach nowhere.test: Host not found"), flow(1, "Failed: Host not found", "502 local"), closeClient}},
    });
    EXPECT_EQ(lastFlow(actions, 1).state, FlowState::failed("Host not found"));
}

TEST(ProxyDestination, AClientThatGoesWhileATunnelWaitsForItsAddressesEndsIt)
{
    Machine machine = proxyMachine();
    play(machine, {
        {clientData("CONNECT t.test:443 HTTP/1.1\r\n\r\n"), {"resolveHost t.test:443"}},
        {clientClosed, {flow(1, "Failed: Client closed the connection")}},
        {resolved({"192.0.2.1"}), {}},
    });
    EXPECT_TRUE(machine.isDone());
}

TEST(ProxyDestination, AKeptConnectionIsJudgedAgainUnderNewRules)
{
    Machine machine = proxyMachine();
    const std::string noContent = "HTTP/1.1 204 No Content\r\n\r\n";
    play(machine, {
        {clientData("GET http://alias.test/a HTTP/1.1\r\n\r\n"), {"connectUpstream alias.test:80", flow(1, "Sending")}},
        {resolved({"10.0.0.5"}), {}},
        {upstreamConnected, {sendUpstream("GET /a HTTP/1.1\r\nHost: alias.test\r\n\r\n")}},
        {upstreamData(noContent), {sendClient(noContent), flow(1, "Receiving", "204"), flow(1, "Completed", "204")}},
    });
    machine.setRules(blocking({"10.0.0.5"}));
    play(machine, {{clientData("GET http://alias.test/b HTTP/1.1\r\n\r\n"),
                    {closeUpstream, localReply(403, blocked, true), flow(2, "Completed", "403 blocked local")}}});
}

}  // namespace
}  // namespace zentrol::test
