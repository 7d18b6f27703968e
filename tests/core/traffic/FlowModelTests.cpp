#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/traffic/ProxyFlow.h"

namespace zentrol {
namespace {

Date at(double seconds) { return Date::fromTimeIntervalSince1970(seconds); }

ProxyFlow flowTo(ProxyTarget target, std::string method = "GET")
{
    return ProxyFlow(1, std::move(target), HTTPRequestHead{std::move(method), "/", "HTTP/1.1", {}}, FlowState::sending(), at(0));
}

TEST(ProxyFlow, ShowsItsAddress)
{
    EXPECT_EQ(flowTo(ProxyTarget("https", "h", 443, ""), "connect").displayURL(), "h:443");
    EXPECT_EQ(flowTo(ProxyTarget("https", "::1", 443, ""), "CONNECT").displayURL(), "::1:443");
    EXPECT_EQ(flowTo(ProxyTarget("http", "h", 80, "/a?b=1")).displayURL(), "http://h/a?b=1");
    EXPECT_EQ(flowTo(ProxyTarget("http", "h", 8080, "/a")).displayURL(), "http://h:8080/a");
    EXPECT_EQ(flowTo(ProxyTarget("https", "h", 80, "/")).displayURL(), "https://h:80/");
    EXPECT_EQ(flowTo(ProxyTarget("http", "h", 80, "/"), "connect").method(), "CONNECT");
}

TEST(ProxyFlow, ClassifiesItsOutcome)
{
    ProxyFlow f = flowTo(ProxyTarget("http", "h", 80, "/"));
    EXPECT_EQ(f.statusClass(), StatusClass::pending);
    const auto classOf = [&](int64_t status) {
        f.response = HTTPResponseHead("HTTP/1.1", status);
        return f.statusClass();
    };
    EXPECT_EQ(classOf(199), StatusClass::informational);
    EXPECT_EQ(classOf(204), StatusClass::success);
    EXPECT_EQ(classOf(301), StatusClass::redirect);
    EXPECT_EQ(classOf(400), StatusClass::clientError);
    for (int64_t status : {99, 600, 0, 500}) EXPECT_EQ(classOf(status), StatusClass::serverError) << status;
    classOf(200);
    f.state = FlowState::failed("x");
    EXPECT_EQ(f.statusClass(), StatusClass::failed);
    EXPECT_EQ(title(StatusClass::informational), "1xx");
    EXPECT_EQ(fromRawValue<StatusClass>("clientError"), StatusClass::clientError);
}

TEST(ContentCategory, ComesFromTheMediaType)
{
    for (const auto& [type, category] : std::vector<std::pair<std::optional<std::string>, ContentCategory>>{
             {"Application/JSON; charset=utf-8", ContentCategory::json}, {"  text/plain  ", ContentCategory::text},
             {"", ContentCategory::binary}, {";;", ContentCategory::binary}, {std::nullopt, ContentCategory::none},
             {"font/woff2", ContentCategory::font}, {"application/font-woff", ContentCategory::font},
             {"multipart/form-data; boundary=x", ContentCategory::form}, {"text/css; charset=utf-8", ContentCategory::css},
             {"text/css3", ContentCategory::text}, {"application/xhtml+xml", ContentCategory::html},
             {"image/svg+xml", ContentCategory::image}, {"application/vnd.api+json", ContentCategory::json},
             {"text/javascript", ContentCategory::javascript}, {"text/xml", ContentCategory::xml},
             {"video/mp4", ContentCategory::media}, {"application/x-www-form-urlencoded", ContentCategory::form}}) {
        EXPECT_EQ(contentCategory(type), category) << type.value_or("(none)");
    }
    EXPECT_EQ(title(ContentCategory::none), "—");
    ProxyFlow f = flowTo(ProxyTarget("http", "h", 80, "/"));
    EXPECT_EQ(f.category(), ContentCategory::none);
    f.response = HTTPResponseHead("HTTP/1.1", 200, {}, HTTPHeaders({{"content-type", "image/png"}}));
    EXPECT_EQ(f.category(), ContentCategory::image);
}

TEST(FlowTimings, SplitsTheExchangeIntoPhases)
{
    FlowTimings t(at(10));
    EXPECT_TRUE(t.phases().empty());
    t.end = at(12);
    EXPECT_TRUE(t.phases().empty()) << "no Receive without a first response byte";
    EXPECT_EQ(t.duration(), 2.0);
    t.upstreamConnected = at(10.5);
    t.requestSent = at(11);
    t.firstResponseByte = at(11.25);
    using Phases = std::vector<std::pair<std::string, double>>;
    EXPECT_EQ(t.phases(), (Phases{{"Connect", 0.5}, {"Send", 0.5}, {"Wait", 0.25}, {"Receive", 0.75}}));
    t.reusedConnection = true;
    EXPECT_EQ(t.phases(), (Phases{{"Send", 1.0}, {"Wait", 0.25}, {"Receive", 0.75}}));
    t.reusedConnection = false;
    t.requestSent.reset();
    t.end = at(11);
    EXPECT_EQ(t.phases(), (Phases{{"Connect", 0.5}, {"Wait", 0.75}, {"Receive", 0.0}}));
    EXPECT_EQ(FlowTimings(at(5)).duration(), std::nullopt);
}

TEST(FlowTimings, EncodesOnlyTheMomentsThatAreSet)
{
    FlowTimings t(Date::fromTimeIntervalSinceReferenceDate(100));
    EXPECT_EQ(t.toJSON().dump(), R"({"reusedConnection":false,"start":100.0})");
    t.end = Date::fromTimeIntervalSinceReferenceDate(101.5);
    EXPECT_EQ(FlowTimings::fromJSON(t.toJSON()).value(), t);
    EXPECT_FALSE(FlowTimings::fromJSON(R"({"start":1})"_json));
    EXPECT_EQ(FlowTimings::fromJSON(R"({"start":1,"reusedConnection":true,"end":null})"_json)->end, std::nullopt);
}

TEST(FlowState, HasTitlesAndAnEncodedFormWithOneKey)
{
    EXPECT_EQ(FlowState::failed("Oops.").title(), "Failed: Oops.");
    EXPECT_EQ(FlowState::tunnelled().title(), "Tunnel (not decrypted)");
    EXPECT_TRUE(FlowState::tunnelled().isFinished());
    EXPECT_FALSE(FlowState::pausedResponse().isFinished());
    EXPECT_EQ(FlowState::failed("m").toJSON().dump(), R"({"failed":{"_0":"m"}})");
    EXPECT_EQ(FlowState::waiting().toJSON().dump(), R"({"waiting":{}})");
    EXPECT_EQ(FlowState::fromJSON(R"({"failed":{"_0":"m"}})"_json).value(), FlowState::failed("m"));
    EXPECT_EQ(FlowState::fromJSON(R"({"sending":{},"other":1})"_json).value(), FlowState::sending());
    const std::string wrong = "Invalid number of keys found, expected one.";
    EXPECT_EQ(FlowState::fromJSON(R"({"sending":{},"waiting":{}})"_json).error(), wrong);
    EXPECT_EQ(FlowState::fromJSON(R"({"other":{}})"_json).error(), wrong);
    EXPECT_FALSE(FlowState::fromJSON(R"({"failed":{}})"_json));
    EXPECT_NE(FlowState::failed("a"), FlowState::failed("b"));
}

TEST(FlowTag, ReadsBackFromItsRawValueOnly)
{
    EXPECT_EQ(fromRawValue<FlowTag>("mapRemote"), FlowTag::mapRemote);
    EXPECT_EQ(fromRawValue<FlowTag>("MapRemote"), std::nullopt);
    FlowTags tags{FlowTag::local, FlowTag::blocked, FlowTag::local};
    EXPECT_EQ(tags.list(), (std::vector<FlowTag>{FlowTag::blocked, FlowTag::local}));
}

TEST(ProxyFlow, CopiesShareTheirBodies)
{
    ProxyFlow original = flowTo(ProxyTarget("http", "h", 80, "/"));
    original.responseBody.append(std::string(1 << 20, 'x'));
    ProxyFlow copy = original;
    EXPECT_TRUE(copy.responseBody.sharesStorageWith(original.responseBody));
    copy.responseBody.append("y");
    EXPECT_FALSE(copy.responseBody.sharesStorageWith(original.responseBody));
    EXPECT_EQ(original.responseBody.size(), 1u << 20);
    EXPECT_EQ(copy.responseBody.size(), (1u << 20) + 1);
}

TEST(ProxyFlow, CopiesShareTheirRequestHeadUntilOneIsEdited)
{
    ProxyFlow original = flowTo(ProxyTarget("http", "h", 80, "/"));
    original.request = HTTPRequestHead{"GET", "http://h/", "HTTP/1.1", {{"Host", "h"}}};
    ProxyFlow copy = original;
    EXPECT_EQ(&*copy.request, &*original.request);
    copy.request.edit().headers.set("Host", "other");
    EXPECT_EQ(original.request->headers.firstValue("Host"), std::optional<std::string>("h"));
    EXPECT_EQ(copy.request->headers.firstValue("Host"), std::optional<std::string>("other"));
    EXPECT_NE(copy, original);
    // A head edited alone is edited where it lies.
    const HTTPRequestHead* own = &*copy.request;
    copy.request.edit().target = "http://other/";
    EXPECT_EQ(&*copy.request, own);
    // Equal heads compare equal whether shared or not.
    copy.request = *original.request;
    EXPECT_EQ(copy, original);
    EXPECT_EQ(ProxyFlow().request, HTTPRequestHead());
}

}  // namespace
}  // namespace zentrol
