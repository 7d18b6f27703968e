// What the inspector's views say about flows, rules and bodies: the texts,
// marks and rule edits behind the painted rows, read without a window.
#include <gtest/gtest.h>

#include "Zentrol/TrafficViews/BodyViewerModel.h"
#include "Zentrol/TrafficViews/BreakpointEditorModel.h"
#include "Zentrol/TrafficViews/FlowPresentation.h"
#include "Zentrol/TrafficViews/NetworkConditionsView.h"
#include "Zentrol/TrafficViews/RuleEdits.h"
#include "core/system/ZentrolFormat.h"
#include "core/traffic/ComposeRequest.h"
#include "core/traffic/ContentDecoding.h"
#include "tests/support/Deflated.h"

namespace zentrol {
namespace {

using test::deflated;

using namespace std::string_literals;
namespace P = FlowPresentation;

ProxyFlow makeFlow(std::string method, ProxyTarget target, FlowState state = FlowState::completed())
{
    HTTPRequestHead head;
    head.method = std::move(method);
    head.target = target.path;
    head.version = "HTTP/1.1";
    return ProxyFlow(7, std::move(target), std::move(head), std::move(state),
                     Date::fromTimeIntervalSince1970(1'700'000'000));
}

ProxyFlow withStatus(ProxyFlow flow, int64_t status)
{
    flow.response = HTTPResponseHead("HTTP/1.1", status);
    return flow;
}

TEST(FlowPresentation, DurationsReadAsMillisecondsOrSeconds)
{
    const struct {
        double seconds;
        const char* text;
    } cases[] = {{0.2345, "234 ms"}, {0.9999, "999 ms"}, {1.0, "1.00 s"}, {1.5, "1.50 s"}, {0, "0 ms"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(P::durationText(c.seconds), c.text);
    }
    EXPECT_EQ(P::millisecondsText(0.0123), "12.3 ms");
    EXPECT_EQ(P::millisecondsText(0), "0.0 ms");
}

TEST(FlowPresentation, StatusTextAndColourFollowTheOutcome)
{
    const ProxyTarget target("https", "shop.test", 443, "/items");
    const struct {
        const char* name;
        ProxyFlow flow;
        std::string text;
        P::Tone tone;
    } cases[] = {
        {"pending", makeFlow("GET", target, FlowState::waiting()), "…", P::Tone::textSecondary},
        {"ok", withStatus(makeFlow("GET", target), 200), "200", P::Tone::textSecondary},
        {"redirect", withStatus(makeFlow("GET", target), 302), "302", P::Tone::textSecondary},
        {"not found", withStatus(makeFlow("GET", target), 404), "404", P::Tone::elevated},
        {"unavailable", withStatus(makeFlow("GET", target), 503), "503", P::Tone::critical},
        {"odd code", withStatus(makeFlow("GET", target), 600), "600", P::Tone::critical},
        {"failed with a head", withStatus(makeFlow("GET", target, FlowState::failed("Reset.")), 200), "Error",
         P::Tone::critical},
        {"paused at request", makeFlow("GET", target, FlowState::pausedRequest()), "Paused", P::Tone::textSecondary},
        {"tunnel", withStatus(makeFlow("CONNECT", ProxyTarget("https", "shop.test", 443, ""), FlowState::tunnelled()),
                              200),
         "Tunnel", P::Tone::textSecondary},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(P::statusText(c.flow), c.text);
        EXPECT_EQ(P::statusTone(c.flow), c.tone);
    }
}

TEST(FlowPresentation, OneMarkPerRowInOrderOfWeight)
{
    ProxyFlow flow = makeFlow("CONNECT", ProxyTarget("https", "shop.test", 443, ""), FlowState::tunnelled());
    flow.tags = {FlowTag::tunnel, FlowTag::blocked};
    EXPECT_EQ(P::stateMark(flow, false).symbol, "lock");
    flow.isPinned = true;
    EXPECT_EQ(P::stateMark(flow, false).symbol, "pin.fill");
    EXPECT_EQ(P::stateMark(flow, true), (P::StateMark{"pause.circle.fill", P::Tone::elevated}));
    flow.isPinned = false;
    flow.tags = {FlowTag::blocked};
    EXPECT_EQ(P::stateMark(flow, false), (P::StateMark{"nosign", P::Tone::critical}));
    flow.tags = {FlowTag::decrypted};
    EXPECT_TRUE(P::stateMark(flow, false).symbol.empty());
}

TEST(FlowPresentation, AddressShowsPortOnlyOffTheDefaultAndNoPathForTunnels)
{
    EXPECT_EQ(P::hostPath(makeFlow("GET", ProxyTarget("https", "shop.test", 443, "/a?b=1"))),
              (std::pair<std::string, std::string>{"shop.test", "/a?b=1"}));
    EXPECT_EQ(P::hostPath(makeFlow("GET", ProxyTarget("https", "shop.test", 8443, "/"))).first, "shop.test:8443");
    EXPECT_EQ(P::hostPath(makeFlow("GET", ProxyTarget("http", "::1", 8080, "/"))).first, "[::1]:8080");
    EXPECT_EQ(P::hostPath(makeFlow("connect", ProxyTarget("https", "shop.test", 443, ""))).second, "");
}

TEST(FlowPresentation, DetailHeaderTexts)
{
    ProxyFlow flow = makeFlow("GET", ProxyTarget("https", "shop.test", 443, "/"));
    EXPECT_EQ(P::clientText(flow), std::nullopt);
    flow.pid = 412;
    EXPECT_EQ(P::clientText(flow), std::nullopt) << "a pid without a name shows nothing";
    flow.appName = "curl";
    EXPECT_EQ(P::clientText(flow), "curl (412)");
    flow.pid.reset();
    EXPECT_EQ(P::clientText(flow), "curl");
    EXPECT_EQ(P::tagChips({FlowTag::tunnel, FlowTag::blocked, FlowTag::mapLocal}),
              (std::vector<std::string>{"blocked", "mapLocal", "tunnel"}));
    EXPECT_EQ(P::tunnelHint(flow), std::nullopt);
    flow.state = FlowState::tunnelled();
    EXPECT_EQ(P::tunnelHint(flow), "This HTTPS connection was tunnelled untouched. Add shop.test to the SSL Proxying "
                                   "list (and trust the Zentrol certificate) to see its requests.");
    const auto cookie = CookieParser::parseSetCookie("id=7; Path=/; Secure");
    ASSERT_TRUE(cookie);
    EXPECT_EQ(P::setCookieRow(*cookie), (NameValue{"id", "7  ·  Path=/; Secure"}));
}

TEST(FlowPresentation, TimingRowsScaleToTheWholeExchange)
{
    const Date start = Date::fromTimeIntervalSince1970(100);
    FlowTimings timings(start);
    auto model = P::timing(timings);
    EXPECT_TRUE(model.rows.empty());
    EXPECT_EQ(model.total, "in progress");

    // In progress over a reused connection: Send 2 ms and Wait 6 ms fill the track.
    timings.reusedConnection = true;
    timings.upstreamConnected = start;
    timings.requestSent = Date::fromTimeIntervalSince1970(100.002);
    timings.firstResponseByte = Date::fromTimeIntervalSince1970(100.008);
    model = P::timing(timings);
    ASSERT_EQ(model.rows.size(), 2u);
    EXPECT_EQ(model.rows[0].name, "Send");
    EXPECT_NEAR(model.rows[0].fraction + model.rows[1].fraction, 1, 1e-9);
    EXPECT_NEAR(model.rows[1].fraction / model.rows[0].fraction, 3, 1e-6);
    EXPECT_TRUE(model.reused);

    FlowTimings one(start);
    one.upstreamConnected = Date::fromTimeIntervalSince1970(100.0123);
    one.end = Date::fromTimeIntervalSince1970(100.05);
    model = P::timing(one);
    ASSERT_EQ(model.rows.size(), 1u);
    EXPECT_EQ(model.rows[0].text, "12.3 ms");
    EXPECT_EQ(model.total, "50.0 ms");
}

TEST(FlowPresentation, ReadinessBannerAndEmptyStates)
{
    ProxyRuleSet rules;
    rules.sslProxying = {{UUID::random(), "a.test", true}, {UUID::random(), "b.test", false},
                         {UUID::random(), "c.test", true}};
    EXPECT_EQ(P::readinessLabel(DecryptionReadiness::ready, rules).title, "SSL Proxying: 2 domains");
    rules.sslProxying.resize(1);
    EXPECT_EQ(P::readinessLabel(DecryptionReadiness::ready, rules).title, "SSL Proxying: 1 domains");
    const auto untrusted = P::readinessLabel(DecryptionReadiness::notTrusted, rules);
    EXPECT_EQ(untrusted.title, "Certificate not trusted");
    EXPECT_EQ(untrusted.symbol, "exclamationmark.lock");
    EXPECT_TRUE(untrusted.warning);

    EXPECT_EQ(P::emptyDetail(true, false, CaptureMode::manual, 9093).title, "Select a request.");
    const auto waiting = P::emptyDetail(false, true, CaptureMode::manual, 9093);
    EXPECT_EQ(waiting.title, "Waiting for traffic…");
    EXPECT_EQ(waiting.hint, "Point a device or simulator at 127.0.0.1:9093.");
    EXPECT_EQ(P::emptyDetail(false, false, CaptureMode::automatic, 9093).title,
              "Start capture to see HTTP(S) requests.");

    EXPECT_EQ(P::bannerMessage("error", "recovery"), "error");
    EXPECT_EQ(P::bannerMessage(std::nullopt, "recovery"), "recovery");
    EXPECT_EQ(P::countText(12, 40), "12/40");
}

TEST(ComposeSend, RefusalsNameTheFailure)
{
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"GET http://shop.test/\nFoo", "Can’t send: badHeader(\"Foo\")"},
        {"\nGET http://shop.test/", "Can’t send: missingRequestLine"},
        {"GET /relative", "Can’t send: badURL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto parsed = ComposeRequest::parse(c.text);
        ASSERT_FALSE(parsed);
        EXPECT_EQ(P::composeFailureText(parsed.error()), c.message);
    }
}

// MARK: Rule edits

TEST(RuleEdits, ContextMenuRules)
{
    ProxyFlow flow = makeFlow("get", ProxyTarget("https", "shop.test", 443, "/items/list?page=2"));
    ProxyRuleSet rules;
    rules = RuleEdits::blockHost(rules, flow);
    EXPECT_EQ(rules.accessMode, AccessListMode::blockList) << "the access mode off turns into the block list";
    ASSERT_EQ(rules.blockList.size(), 1u);
    EXPECT_EQ(rules.blockList[0].pattern, "shop.test");
    rules.accessMode = AccessListMode::allowList;
    rules = RuleEdits::blockHost(rules, flow);
    EXPECT_EQ(rules.accessMode, AccessListMode::allowList);
    EXPECT_EQ(rules.blockList.size(), 2u) << "no duplicate check";

    rules = RuleEdits::addBreakpoint(rules, flow);
    ASSERT_EQ(rules.breakpoints.size(), 1u);
    EXPECT_EQ(rules.breakpoints[0].url.pattern, "https://shop.test/items/list*");
    EXPECT_EQ(rules.breakpoints[0].method, "GET");
    EXPECT_TRUE(rules.breakpoints[0].onRequest);
    EXPECT_FALSE(rules.breakpoints[0].onResponse);
    EXPECT_EQ(RuleEdits::breakpointPattern(ProxyTarget("http", "::1", 8080, "/a?b")), "http://[::1]:8080/a*");

    rules = RuleEdits::addToSSLProxying(rules, flow);
    rules = RuleEdits::addToSSLProxying(rules, flow);
    EXPECT_EQ(rules.sslProxying.size(), 1u);
}

TEST(RuleEdits, ContextMenuItemsForTunnelsAndRequests)
{
    const auto titles = [](const std::vector<RuleEdits::MenuItem>& items) {
        std::vector<std::string> out;
        for (const auto& item : items) out.push_back(item.title);
        return out;
    };
    ProxyFlow tunnel = makeFlow("CONNECT", ProxyTarget("https", "shop.test", 443, ""), FlowState::tunnelled());
    EXPECT_EQ(titles(RuleEdits::flowMenu(tunnel, true)),
              (std::vector<std::string>{"Pin", "Copy URL", "", "Add shop.test to SSL Proxying", "Block shop.test",
                                        "Breakpoint on This URL"}));
    ProxyFlow request = makeFlow("GET", ProxyTarget("http", "shop.test", 80, "/"));
    request.isPinned = true;
    const auto items = RuleEdits::flowMenu(request, false);
    EXPECT_EQ(items[0].title, "Unpin");
    EXPECT_EQ(items[3].title, "Repeat");
    EXPECT_FALSE(items[3].enabled) << "Repeat needs a running capture";
}

TEST(RuleEdits, ToolTabInputs)
{
    EXPECT_TRUE(RuleEdits::canAddHost(std::string(253, 'a')));
    EXPECT_FALSE(RuleEdits::canAddHost(std::string(254, 'a')));
    EXPECT_FALSE(RuleEdits::canAddHost("   "));
    EXPECT_FALSE(RuleEdits::canAddHost("a b"));
    EXPECT_TRUE(RuleEdits::canAddHost("[::1]:8443"));
    ProxyRuleSet rules = RuleEdits::addSSLHost({}, "  API.Shop.TEST ", UUID::random());
    rules = RuleEdits::addSSLHost(rules, "api.shop.test", UUID::random());
    ASSERT_EQ(rules.sslProxying.size(), 1u);
    EXPECT_EQ(rules.sslProxying[0].host.pattern, "api.shop.test");

    const struct {
        const char* typed;
        std::optional<int64_t> port;
    } ports[] = {{"8080", 8080}, {"+443", 443}, {"0", std::nullopt},       {"65536", std::nullopt},
                 {"-1", std::nullopt}, {" 80", std::nullopt}, {"http", std::nullopt}, {"", std::nullopt}};
    for (const auto& c : ports) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(RuleEdits::mapRemotePort(c.typed), c.port);
    }
    EXPECT_TRUE(RuleEdits::canAddMapRemote("x", "", "", " ", ""));
    EXPECT_FALSE(RuleEdits::canAddMapRemote("  ", "https", "", "", ""));
    rules = RuleEdits::addMapRemote({}, " api.test/* ", "https", "localhost", "3000", "", UUID::random());
    EXPECT_EQ(rules.mapRemote[0].from.pattern, "api.test/*");
    EXPECT_EQ(RuleEdits::mapRemoteSummary(rules.mapRemote[0]), "https://localhost:3000");

    for (int64_t status : {99, 600, 0}) EXPECT_EQ(RuleEdits::mapLocalStatus(status), 200);
    for (int64_t status : {100, 599}) EXPECT_EQ(RuleEdits::mapLocalStatus(status), status);

    rules = RuleEdits::addBreakpointRule({}, "shop.test/*", " post", true, true, UUID::random());
    EXPECT_EQ(rules.breakpoints[0].method, " POST") << "upper-cased, not trimmed";
    EXPECT_EQ(RuleEdits::breakpointPhases(rules.breakpoints[0]), "request + response");
    rules = RuleEdits::addBreakpointRule({}, "shop.test/*", "", true, false, UUID::random());
    EXPECT_EQ(RuleEdits::breakpointRowText(rules.breakpoints[0]), "ANY shop.test/*");
    EXPECT_FALSE(RuleEdits::canAddBreakpoint("x", false, false));

    ProxyRuleSet access;
    EXPECT_FALSE(RuleEdits::canAddAccess(access, "ads.test")) << "off mode adds nothing";
    access.accessMode = AccessListMode::blockList;
    for (const char* p : {"a.test", " b.test ", "c.test"}) access = RuleEdits::addAccess(access, p);
    access = RuleEdits::removeAccess(access, 0);
    ASSERT_EQ(access.blockList.size(), 2u);
    EXPECT_EQ(access.blockList[0].pattern, "b.test");
    access.accessMode = AccessListMode::allowList;
    EXPECT_TRUE(RuleEdits::shownAccessList(access).empty());
}

TEST(NetworkConditions, DetailLineFollowsTheUnit)
{
    EXPECT_EQ(NetworkConditionsView::detailLine(ThrottlePreset::off, NetworkUnit::bytes), std::nullopt);
    EXPECT_EQ(NetworkConditionsView::detailLine(ThrottlePreset::custom, NetworkUnit::bytes), std::nullopt);
    const auto edge = NetworkConditionsView::detailLine(ThrottlePreset::edge, NetworkUnit::bytes);
    ASSERT_TRUE(edge);
    EXPECT_TRUE(edge->starts_with("↓ ")) << *edge;
    EXPECT_TRUE(edge->ends_with("  +400 ms per connection")) << *edge;
    EXPECT_NE(*edge, *NetworkConditionsView::detailLine(ThrottlePreset::edge, NetworkUnit::bits));
}

// MARK: Body viewer

TEST(BodyViewerModel, LargeBinaryBodyDumpsItsFirst64KiB)
{
    std::string body(70'000, '\0');
    for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 7);
    BodyViewerModel model;
    model.setBody(SharedBytes(body), HTTPHeaders{{"Content-Type", "application/octet-stream"}});
    EXPECT_EQ(model.kind(), BodyKind::binary);
    EXPECT_EQ(model.offered(), std::vector<BodyViewerModel::Mode>{BodyViewerModel::Mode::hex});
    const auto& lines = model.hexLines();
    ASSERT_EQ(lines.size(), 4097u);
    EXPECT_EQ(lines.back(), "… 4464 more bytes");
    EXPECT_FALSE(model.canCopy());
}

// The viewer used to inflate the body on every redraw, without a cap: a small
// compressed body could cost gigabytes each time.
TEST(BodyViewerModel, DecodesOncePerBodyWithTheOutputCap)
{
    const std::string json = R"({"items":[1,2,3],"name":"shop"})";
    const SharedBytes gz(deflated(json, 31));
    const HTTPHeaders headers{{"Content-Encoding", "GZIP "}, {"Content-Type", "application/json"}};
    BodyViewerModel model;
    for (int redraw = 0; redraw < 5; ++redraw) model.setBody(gz, headers);
    EXPECT_EQ(model.preparations(), 1);
    EXPECT_TRUE(model.decoded());
    EXPECT_EQ(model.shown(), json);
    EXPECT_EQ(model.kind(), BodyKind::json);
    EXPECT_NE(model.sizeText().find("(GZIP  → "), std::string::npos) << model.sizeText();

    // More bytes recorded: prepared again, once.
    SharedBytes grown = gz;
    grown.append("x");
    model.setBody(grown, headers);
    model.setBody(grown, headers);
    EXPECT_EQ(model.preparations(), 2);

    const std::string bomb = deflated(std::string(40u << 20, 'a'), 31);
    model.setBody(SharedBytes(bomb), HTTPHeaders{{"Content-Encoding", "gzip"}});
    EXPECT_LE(model.shown().size(), ContentDecoding::maxDecodedBytes);
    EXPECT_TRUE(model.decoded());
}

TEST(BodyViewerModel, ModesAndUndecodableBodies)
{
    BodyViewerModel model;
    model.setBody(SharedBytes(std::string("not gzip")), HTTPHeaders{{"Content-Encoding", "gzip"},
                                                                    {"Content-Type", "text/plain"}});
    EXPECT_FALSE(model.decoded());
    EXPECT_EQ(model.sizeText(), ZentrolFormat::bytes(8));
    model.pick(BodyViewerModel::Mode::tree);
    EXPECT_EQ(model.effectiveMode(), BodyViewerModel::Mode::text) << "a mode the body doesn't offer is ignored";
    EXPECT_EQ(model.pickedMode(), BodyViewerModel::Mode::tree) << "but remembered";
    model.setBody(SharedBytes(deflated("{\"a\":1}", 15)), HTTPHeaders{{"Content-Encoding", "deflate"}});
    EXPECT_EQ(model.shown(), "{\"a\":1}");
    EXPECT_EQ(model.effectiveMode(), BodyViewerModel::Mode::tree);
    model.setBody(SharedBytes(), HTTPHeaders{});
    EXPECT_EQ(model.kind(), BodyKind::empty);
    EXPECT_FALSE(model.canCopy());
}

// MARK: Breakpoint editor

proxy::ContinueRequest continued(const BreakpointEditorModel& model)
{
    auto resolution = model.continueResolution();
    EXPECT_TRUE(resolution) << (resolution ? "" : resolution.error());
    if (!resolution) return {};
    return std::get<proxy::ContinueRequest>(*resolution);
}

ProxyFlow postFlow(std::string body)
{
    ProxyFlow flow = makeFlow("POST", ProxyTarget("http", "shop.test", 80, "/upload"), FlowState::pausedRequest());
    flow.request.edit().target = "http://shop.test/upload";
    flow.request.edit().headers = {{"Host", "shop.test"},
                            {"Content-Type", "application/octet-stream"},
                            {"Content-Length", std::to_string(body.size())}};
    flow.requestBody = SharedBytes(std::move(body));
    return flow;
}

// Continue used to send the body through UTF-8 text: a binary body came out
// with replacement characters and its old Content-Length.
TEST(BreakpointEditorModel, UntouchedBinaryBodyGoesOutAsRecorded)
{
    const std::string binary = "\x89PNG\r\n\x1a\n\xff\xfe\x00\x01"s;
    BreakpointEditorModel model(postFlow(binary), BreakpointPhase::request);
    model.loadTexts();
    EXPECT_TRUE(model.bodyReadOnly());
    const auto sent = continued(model);
    EXPECT_EQ(sent.body, binary);
    EXPECT_EQ(sent.head, postFlow(binary).request);

    model.bodyText = "typed over a read-only body";
    EXPECT_EQ(continued(model).body, binary) << "a read-only body is never replaced";
}

TEST(BreakpointEditorModel, EditedBodyGetsAMatchingContentLength)
{
    BreakpointEditorModel model(postFlow("name=a"), BreakpointPhase::request);
    model.loadTexts();
    EXPECT_FALSE(model.bodyReadOnly());
    EXPECT_EQ(continued(model).head.headers.firstValue("Content-Length"), "6");
    model.bodyText = "name=longer";
    const auto sent = continued(model);
    EXPECT_EQ(sent.body, "name=longer");
    EXPECT_EQ(sent.head.headers.firstValue("Content-Length"), "11");
}

TEST(BreakpointEditorModel, HeadTextsAndRefusals)
{
    BreakpointEditorModel model(postFlow("x"), BreakpointPhase::request);
    model.loadTexts();
    EXPECT_TRUE(model.headText.starts_with("POST http://shop.test/upload HTTP/1.1\r\nHost: shop.test"));
    EXPECT_FALSE(model.headText.ends_with("\n"));
    const auto crlf = continued(model);
    std::string lf = model.headText;
    std::erase(lf, '\r');
    model.headText = lf;
    EXPECT_EQ(continued(model).head, crlf.head) << "LF and CR LF line ends read alike";

    model.headText = "";
    auto refused = model.continueResolution();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "Couldn’t read the edited message: malformedStartLine");
    model.headText = "NOT A REQUEST LINE AT ALL";
    EXPECT_FALSE(model.continueResolution());

    ProxyFlow noResponse = postFlow("x");
    BreakpointEditorModel response(noResponse, BreakpointPhase::response);
    response.loadTexts();
    EXPECT_TRUE(response.headText.empty());
    EXPECT_FALSE(response.continueResolution());

    ProxyFlow answered = postFlow("x");
    answered.response = HTTPResponseHead("HTTP/1.1", 200, "OK", HTTPHeaders{{"Content-Length", "5"}});
    answered.responseBody = SharedBytes(std::string("hello"));
    BreakpointEditorModel held(answered, BreakpointPhase::response);
    held.loadTexts();
    auto resolution = held.continueResolution();
    ASSERT_TRUE(resolution);
    EXPECT_EQ(std::get<proxy::ContinueResponse>(*resolution).body, "hello");
}

}  // namespace
}  // namespace zentrol
