#include "core/traffic/HARExporter.h"

#include <nlohmann/json.hpp>

#include "core/common/Base64.h"
#include "core/common/JsonText.h"
#include "core/common/Numeric.h"
#include "core/common/UnicodeText.h"
#include "core/common/Utf8.h"
#include "core/common/InternetDateTime.h"
#include "core/traffic/CookieParser.h"
#include "core/traffic/FormBody.h"
#include "core/traffic/QueryParams.h"

namespace zentrol {
namespace {

using json = nlohmann::json;

// Seconds as milliseconds with at most three decimals (whole microseconds,
// halves away from zero).
double milliseconds(double seconds) { return Numeric::nearest(seconds * 1'000'000) / 1000; }

std::vector<NameValue> fields(const HTTPHeaders& headers)
{
    std::vector<NameValue> out;
    for (const auto& field : headers) out.push_back({field.name, field.value});
    return out;
}

// UTF-8 text as it is, anything else as Base64.
std::pair<std::string, std::optional<std::string>> bodyText(std::string_view body)
{
    if (Utf8::isValid(body)) return {std::string(body), std::nullopt};
    return {Base64::encoded(body), std::string("base64")};
}

json pairs(const std::vector<NameValue>& list)
{
    json array = json::array();
    for (const auto& pair : list) array.push_back({{"name", pair.name}, {"value", pair.value}});
    return array;
}

void putIfSet(json& object, const char* key, const std::optional<std::string>& value)
{
    if (value) object[key] = *value;
}

// nlohmann objects keep their keys sorted, which is the order the file wants.
json toJSON(const HARExporter::Entry& e)
{
    json request = {{"method", e.request.method},           {"url", e.request.url},
                    {"httpVersion", e.request.httpVersion}, {"cookies", pairs(e.request.cookies)},
                    {"headers", pairs(e.request.headers)},  {"queryString", pairs(e.request.queryString)},
                    {"headersSize", e.request.headersSize}, {"bodySize", e.request.bodySize}};
    if (const auto& post = e.request.postData) {
        json postData = {{"mimeType", post->mimeType}, {"text", post->text}};
        if (post->params) postData["params"] = pairs(*post->params);
        putIfSet(postData, "encoding", post->encoding);
        request["postData"] = std::move(postData);
    }
    putIfSet(request, "comment", e.request.comment);
    json content = {{"size", e.response.content.size}, {"mimeType", e.response.content.mimeType}};
    putIfSet(content, "text", e.response.content.text);
    putIfSet(content, "encoding", e.response.content.encoding);
    putIfSet(content, "comment", e.response.content.comment);
    json response = {{"status", e.response.status},
                           {"statusText", e.response.statusText},
                           {"httpVersion", e.response.httpVersion},
                           {"cookies", pairs(e.response.cookies)},
                           {"headers", pairs(e.response.headers)},
                           {"content", std::move(content)},
                           {"redirectURL", e.response.redirectURL},
                           {"headersSize", e.response.headersSize},
                           {"bodySize", e.response.bodySize}};
    const auto& t = e.timings;
    json entry = {{"startedDateTime", e.startedDateTime},
                  {"time", e.time},
                  {"request", std::move(request)},
                  {"response", std::move(response)},
                  {"cache", json::object()},
                  {"timings",
                   {{"blocked", t.blocked},
                    {"dns", t.dns},
                    {"connect", t.connect},
                    {"send", t.send},
                    {"wait", t.wait},
                    {"receive", t.receive},
                    {"ssl", t.ssl}}}};
    putIfSet(entry, "serverIPAddress", e.serverIPAddress);
    putIfSet(entry, "comment", e.comment);
    return entry;
}

}  // namespace

double HARExporter::phaseMilliseconds(std::string_view phase, const ProxyFlow& flow)
{
    for (const auto& [name, seconds] : flow.timings.phases())
        if (name == phase) return milliseconds(seconds);
    return 0;
}

HARExporter::Entry HARExporter::entry(const ProxyFlow& flow)
{
    Entry e;
    e.startedDateTime = InternetDateTime::utcText(flow.timings.start, true).value_or("");
    if (flow.timings.end) e.time = milliseconds(*flow.timings.end - flow.timings.start);

    Request& request = e.request;
    request.method = UnicodeText::uppercased(flow.request->method);
    request.url = flow.target.url();
    request.httpVersion = flow.request->version;
    request.cookies = CookieParser::requestCookies(flow.request->headers);
    request.headers = fields(flow.request->headers);
    request.queryString = QueryParams::parse(flow.target.query());
    request.bodySize = flow.requestBodySize;
    if (flow.requestBodyCut) request.comment = std::string(cutComment);
    if (!flow.requestBody.empty()) {
        PostData post;
        post.mimeType = flow.request->headers.firstValue("Content-Type").value_or("application/octet-stream");
        std::tie(post.text, post.encoding) = bodyText(flow.requestBody);
        if (UnicodeText::lowercased(post.mimeType).find("x-www-form-urlencoded") != std::string::npos)
            post.params = FormBody::parse(flow.requestBody);
        request.postData = std::move(post);
    }

    Response& response = e.response;
    response.httpVersion = "HTTP/1.1";
    if (const auto& head = flow.response) {
        response.status = head->status;
        response.statusText = head->reason;
        response.httpVersion = head->version;
        for (const auto& cookie : CookieParser::responseCookies(head->headers))
            response.cookies.push_back({cookie.name, cookie.value});
        response.headers = fields(head->headers);
        response.content.mimeType = head->headers.firstValue("Content-Type").value_or("");
        response.redirectURL = head->headers.firstValue("Location").value_or("");
    }
    response.content.size = flow.responseBodySize;
    response.bodySize = flow.responseBodySize;
    if (!flow.responseBody.empty()) {
        auto [text, encoding] = bodyText(flow.responseBody);
        response.content.text = std::move(text);
        response.content.encoding = std::move(encoding);
    }
    if (flow.bodiesTruncated) response.content.comment = std::string(truncatedComment);

    e.timings.connect = flow.timings.reusedConnection ? -1 : phaseMilliseconds("Connect", flow);
    e.timings.send = phaseMilliseconds("Send", flow);
    e.timings.wait = phaseMilliseconds("Wait", flow);
    e.timings.receive = phaseMilliseconds("Receive", flow);
    if (flow.state.kind == FlowState::Kind::failed) e.comment = flow.state.message;
    return e;
}

std::optional<std::string> HARExporter::exportFlows(const std::vector<ProxyFlow>& flows, std::string_view creatorVersion)
{
    json entries = json::array();
    for (const auto& flow : flows)
        if (!flow.request->isConnect()) entries.push_back(toJSON(entry(flow)));
    const json document = {
        {"log",
         {{"version", version},
          {"creator", {{"name", creatorName}, {"version", creatorVersion}}},
          {"entries", std::move(entries)}}}};
    if (!JsonText::hasOnlyFiniteNumbers(document)) return std::nullopt;
    return document.dump(2, ' ', false, json::error_handler_t::replace);
}

}  // namespace zentrol
