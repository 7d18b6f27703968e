// What becomes of a request, from its head, its connection and the rules:
// one row per routing case.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/traffic/HTTPMessageParser.h"
#include "core/traffic/ProxyRoute.h"

namespace zentrol {
namespace {

std::string_view kindName(ProxyRoute::Kind kind)
{
    switch (kind) {
    case ProxyRoute::Kind::noDestination: return "noDestination";
    case ProxyRoute::Kind::refuse: return "refuse";
    case ProxyRoute::Kind::answer: return "answer";
    case ProxyRoute::Kind::tunnel: return "tunnel";
    case ProxyRoute::Kind::intercept: return "intercept";
    case ProxyRoute::Kind::mapLocal: return "mapLocal";
    case ProxyRoute::Kind::holdRequest: return "holdRequest";
    case ProxyRoute::Kind::forward: return "forward";
    }
    return "?";
}

// The whole decision on one line: kind, target, then what applies of the
// connection, the reply, the tags, Map Remote's original URL, the response
// breakpoint and closing.
std::string summary(const ProxyRoute& route)
{
    std::string text = fmt::format("{} {}", kindName(route.kind), route.target.url());
    const bool goesUpstream = route.kind == ProxyRoute::Kind::forward || route.kind == ProxyRoute::Kind::holdRequest;
    if (goesUpstream)
        text += fmt::format(" via {}:{}{}", route.upstream.host, route.upstream.port, route.upstream.tls ? " tls" : "");
    if (route.reply) text += fmt::format(" reply {} {}", route.reply->status, route.reply->text);
    if (route.mapLocal) text += " file " + route.mapLocal->filePath;
    for (FlowTag tag : route.tags.list()) text += fmt::format(" #{}", rawValue(tag));
    if (route.originalURL) text += " from " + *route.originalURL;
    if (route.holdResponse) text += " holdResponse";
    if (route.closeAfter) text += " closeAfter";
    return text;
}

HTTPRequestHead head(std::string_view text)
{
    HTTPMessageParser parser(HTTPMessageParser::Kind::request);
    auto events = parser.parse(std::string(text) + "\r\n");
    if (!events || events->empty()) {
        ADD_FAILURE() << "unreadable head: " << text;
        return {};
    }
    return events->front().request();
}

const ProxyConnectionContext proxyPort = ProxyConnectionContext::proxy(9093);
// As the server makes them: the proxy's own port is known inside a tunnel too.
const ProxyConnectionContext tunnelTo8443 = ProxyConnectionContext::decrypted("h", 8443, 9093);

// The proxy on every address of a machine whose other address is 192.0.2.7.
ProxyConnectionContext listeningEverywhere()
{
    auto context = ProxyConnectionContext::proxy(9093);
    context.ownAddresses = {"192.0.2.7"};
    return context;
}

ProxyRuleSet blockList(std::string_view pattern)
{
    ProxyRuleSet rules;
    rules.accessMode = AccessListMode::blockList;
    rules.blockList = {URLPattern(pattern)};
    return rules;
}

ProxyRuleSet emptyAllowList()
{
    ProxyRuleSet rules;
    rules.accessMode = AccessListMode::allowList;
    return rules;
}

ProxyRuleSet mapRemoteToOther(ProxyRuleSet rules = {})
{
    rules.mapRemote.push_back(MapRemoteRule(UUID(), true, "h", std::nullopt, "other", 9000, std::nullopt));
    return rules;
}

ProxyRuleSet mapLocal(std::string_view url, ProxyRuleSet rules = {})
{
    rules.mapLocal.push_back(MapLocalRule(UUID(), true, url, "/srv/a.json", 200, std::nullopt, false));
    return rules;
}

ProxyRuleSet breakpoint(std::optional<std::string> method, bool onRequest, bool onResponse, ProxyRuleSet rules = {})
{
    rules.breakpoints.push_back(BreakpointRule(UUID(), true, "h", std::move(method), onRequest, onResponse));
    return rules;
}

ProxyRuleSet decryptAll()
{
    ProxyRuleSet rules;
    rules.sslProxying.push_back(SSLProxyingEntry(UUID(), "*", true));
    return rules;
}

struct RouteCase {
    std::string name;
    std::string request;  // request line and header lines, CR LF each
    ProxyConnectionContext context = proxyPort;
    ProxyRuleSet rules;
    RouteOptions options;
    std::string expected;
};

void PrintTo(const RouteCase& c, std::ostream* os) { *os << c.name; }

const std::string ownPort = "That’s Zentrol’s own proxy port.";

const std::vector<RouteCase>& routeCases()
{
    static const std::vector<RouteCase> cases{
        // Forwarding and the choice of upstream.
        {"ForwardedToTheTargetsHostAndPort", "GET http://h:8080/a?q=1 HTTP/1.1\r\n", proxyPort, {}, {},
         "forward http://h:8080/a?q=1 via h:8080"},
        {"AnHttpsTargetGoesOutWithTLS", "GET https://H/a HTTP/1.1\r\n", proxyPort, {}, {},
         "forward https://h/a via h:443 tls"},
        {"InsideATunnelTheTunnelsDestinationIsTheTarget", "GET /a HTTP/1.1\r\nHost: h:8443\r\n", tunnelTo8443, {}, {},
         "forward https://h:8443/a via h:8443 tls #decrypted"},
        {"InsideATunnelARequestWithoutHostGoesToTheTunnelsDestination", "GET /a HTTP/1.0\r\n", tunnelTo8443, {}, {},
         "forward https://h:8443/a via h:8443 tls #decrypted closeAfter"},
        {"WithoutADestinationTheRequestIsRefused", "GET /x HTTP/1.1\r\n", proxyPort, {}, {},
         "noDestination http://?/x reply 400 Zentrol couldn’t tell where this request is going."},

        // CONNECT.
        {"AConnectIsTunnelled", "CONNECT t.test:443 HTTP/1.1\r\n", proxyPort, {}, {},
         "tunnel https://t.test #tunnel"},
        {"AConnectTheSSLListNamesIsIntercepted", "CONNECT t.test:443 HTTP/1.1\r\n", proxyPort, decryptAll(),
         {.canDecrypt = true}, "intercept https://t.test #decrypted"},
        {"AConnectIsTunnelledWithoutACertificateAuthority", "CONNECT t.test:443 HTTP/1.1\r\n", proxyPort,
         decryptAll(), {.canDecrypt = false}, "tunnel https://t.test #tunnel"},
        {"AConnectInsideATunnelIsRefused", "CONNECT t.test:443 HTTP/1.1\r\n", tunnelTo8443, {}, {},
         "refuse https://t.test reply 405 CONNECT inside a tunnel isn’t supported. #decrypted"},
        {"AConnectToTheProxysOwnPortIsRefused", "CONNECT 127.0.0.1:9093 HTTP/1.1\r\n", proxyPort, {}, {},
         "refuse https://127.0.0.1:9093 reply 508 " + ownPort},
        {"AConnectTheAccessListRefusesIsRefused", "CONNECT blocked.test:443 HTTP/1.1\r\n", proxyPort,
         blockList("blocked.test"), {},
         "refuse https://blocked.test reply 403 Blocked by Zentrol (Block List). #blocked"},

        // The proxy's own answers.
        {"TheProxysOwnPortIsAnsweredWhateverTheClientAsked",
         "GET http://localhost:9093/ HTTP/1.1\r\nConnection: close\r\n", proxyPort, {}, {},
         "answer http://localhost:9093/ reply 508 " + ownPort},
        {"AFieldAClientCanWriteIsNoSignOfALoop", "GET http://h/ HTTP/1.1\r\nX-Zentrol-Hop: 1\r\n", proxyPort, {}, {},
         "forward http://h/ via h:80"},
        {"AnotherAddressOfThisMachineOnTheProxysPortIsAnswered", "GET http://192.0.2.7:9093/ HTTP/1.1\r\n",
         listeningEverywhere(), {}, {}, "answer http://192.0.2.7:9093/ reply 508 " + ownPort},
        {"AnotherMachineOnTheProxysPortIsForwarded", "GET http://192.0.2.8:9093/ HTTP/1.1\r\n", listeningEverywhere(),
         {}, {}, "forward http://192.0.2.8:9093/ via 192.0.2.8:9093"},
        {"InsideATunnelAHostNamingTheProxysPortIsAnswered", "GET / HTTP/1.1\r\nHost: 127.0.0.1:9093\r\n",
         tunnelTo8443, {}, {}, "answer https://127.0.0.1:9093/ reply 508 " + ownPort + " #decrypted"},
        {"InsideATunnelToThatPortElsewhereItIsOrdinary", "GET / HTTP/1.1\r\nHost: h:9093\r\n", tunnelTo8443, {}, {},
         "forward https://h:9093/ via h:9093 tls #decrypted"},
        {"TheBlockListAnswers403", "GET http://blocked.test/a HTTP/1.1\r\n", proxyPort, blockList("blocked.test"), {},
         "answer http://blocked.test/a reply 403 Blocked by Zentrol (Block List). #blocked"},
        {"AnEmptyAllowListAnswers403", "GET http://h/a HTTP/1.1\r\n", proxyPort, emptyAllowList(), {},
         "answer http://h/a reply 403 Blocked by Zentrol (Allow List). #blocked"},

        // Map Remote.
        {"MapRemoteRewritesTheTargetAndTheUpstream", "GET http://h:8080/a?q=1 HTTP/1.1\r\n", proxyPort,
         mapRemoteToOther(), {}, "forward http://other:9000/a?q=1 via other:9000 #mapRemote from http://h:8080/a?q=1"},
        {"TheAccessListJudgesTheTargetAsRequested", "GET http://h/a HTTP/1.1\r\n", proxyPort,
         mapRemoteToOther(blockList("other")), {}, "forward http://other:9000/a via other:9000 #mapRemote from http://h/a"},

        // Map Local.
        {"MapLocalAnswersAClientOnThisMachine", "GET http://h/a HTTP/1.1\r\n", proxyPort, mapLocal("h/a"), {},
         "mapLocal http://h/a file /srv/a.json #mapLocal"},
        {"MapLocalServesNoFileToTheNetwork", "GET http://h/a HTTP/1.1\r\n", proxyPort, mapLocal("h/a"),
         {.clientIsLocal = false}, "forward http://h/a via h:80"},
        {"MapLocalMatchesTheRewrittenTarget", "GET http://h/a HTTP/1.1\r\n", proxyPort,
         mapLocal("other:9000/a", mapRemoteToOther()), {},
         "mapLocal http://other:9000/a file /srv/a.json #mapLocal #mapRemote from http://h/a"},
        {"MapLocalComesBeforeBreakpoints", "GET http://h/a HTTP/1.1\r\n", proxyPort,
         mapLocal("h/a", breakpoint(std::nullopt, true, true)), {}, "mapLocal http://h/a file /srv/a.json #mapLocal"},

        // Breakpoints.
        {"ARequestBreakpointHoldsTheRequest", "GET http://h/a HTTP/1.1\r\n", proxyPort,
         breakpoint(std::nullopt, true, false), {}, "holdRequest http://h/a via h:80 #breakpoint"},
        {"AResponseBreakpointForwardsAndHoldsTheAnswer", "GET http://h/a HTTP/1.1\r\n", proxyPort,
         breakpoint(std::nullopt, false, true), {}, "forward http://h/a via h:80 #breakpoint holdResponse"},
        {"ABreakpointForAnotherMethodLetsTheRequestThrough", "GET http://h/a HTTP/1.1\r\n", proxyPort,
         breakpoint("POST", true, true), {}, "forward http://h/a via h:80"},
        {"ABreakpointMatchesTheRewrittenTarget", "GET http://h/a HTTP/1.1\r\n", proxyPort,
         mapRemoteToOther(breakpoint(std::nullopt, true, false)), {},
         "forward http://other:9000/a via other:9000 #mapRemote from http://h/a"},

        // Closing after the exchange.
        {"AClientThatAsksToCloseIsClosedAfter", "GET http://h/a HTTP/1.1\r\nConnection: Close\r\n", proxyPort, {}, {},
         "forward http://h/a via h:80 closeAfter"},
        {"AnHTTP10ClientIsClosedAfter", "GET http://h/a HTTP/1.0\r\n", proxyPort, {}, {},
         "forward http://h/a via h:80 closeAfter"},
        {"AnHTTP10ClientThatAsksToKeepAliveIsKept", "GET http://h/a HTTP/1.0\r\nConnection: keep-alive\r\n",
         proxyPort, {}, {}, "forward http://h/a via h:80"},
    };
    return cases;
}

class RoutingTable : public ::testing::TestWithParam<RouteCase> {};

INSTANTIATE_TEST_SUITE_P(Cases, RoutingTable, ::testing::ValuesIn(routeCases()),
                         [](const auto& info) { return info.param.name; });

TEST_P(RoutingTable, DecidesFromTheHeadAndTheRules)
{
    const RouteCase& c = GetParam();
    EXPECT_EQ(summary(routeRequest(head(c.request), c.context, c.rules, c.options)), c.expected);
}

}  // namespace
}  // namespace zentrol
