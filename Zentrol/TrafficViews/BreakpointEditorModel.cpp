#include "Zentrol/TrafficViews/BreakpointEditorModel.h"

#include "core/common/UnicodeText.h"
#include "core/common/Utf8.h"
#include "core/traffic/HTTPMessageParser.h"

namespace zentrol {

namespace {

std::string trimmedLines(std::string_view text)
{
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && isSpace(text[begin])) ++begin;
    while (end > begin && isSpace(text[end - 1])) --end;
    return std::string(text.substr(begin, end - begin));
}

std::string withCRLF(std::string_view text)
{
    std::string lf;
    lf.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        lf.push_back(text[i]);
    }
    std::string out;
    out.reserve(lf.size() + 8);
    for (char c : lf) {
        if (c == '\n') out.push_back('\r');
        out.push_back(c);
    }
    return out + "\r\n\r\n";
}

void fitContentLength(HTTPHeaders& headers, size_t bodySize)
{
    if (headers.contains("Transfer-Encoding")) return;
    if (headers.contains("Content-Length") || bodySize > 0) headers.set("Content-Length", std::to_string(bodySize));
}

}  // namespace

BreakpointEditorModel::BreakpointEditorModel(ProxyFlow flow, BreakpointPhase phase)
    : flow_(std::move(flow)), phase_(phase)
{
}

const SharedBytes* BreakpointEditorModel::recordedBody() const
{
    return phase_ == BreakpointPhase::request ? &flow_.requestBody : &flow_.responseBody;
}

void BreakpointEditorModel::loadTexts()
{
    if (phase_ == BreakpointPhase::response && !flow_.response) return;
    const std::string head =
        phase_ == BreakpointPhase::request ? flow_.request->serialized() : flow_.response->serialized();
    headText = trimmedLines(Utf8::sanitized(head));
    const std::string_view body = recordedBody()->view();
    bodyReadOnly_ = !Utf8::isValid(body);
    bodyText = Utf8::sanitized(body);
    loadedBody_ = bodyText;
}

Expected<proxy::BreakpointResolution, std::string> BreakpointEditorModel::continueResolution() const
{
    const auto failure = [](HTTPParseError error) {
        return Unexpected{"Couldn’t read the edited message: " + std::string(rawValue(error))};
    };
    const std::string head = withCRLF(headText);
    HTTPMessageParser parser(phase_ == BreakpointPhase::request ? HTTPMessageParser::Kind::request
                                                                : HTTPMessageParser::Kind::response);
    if (phase_ == BreakpointPhase::response) parser.noteRequest("HEAD");
    auto events = parser.parse(head);
    if (!events) return failure(events.error());
    const auto wanted = phase_ == BreakpointPhase::request ? HTTPMessageParser::Event::Type::requestHead
                                                           : HTTPMessageParser::Event::Type::responseHead;
    if (events->empty() || events->front().type() != wanted) return failure(HTTPParseError::malformedStartLine);

    const bool edited = bodyEdited();
    std::string body = edited ? bodyText : recordedBody()->str();
    if (phase_ == BreakpointPhase::request) {
        HTTPRequestHead request = events->front().request();
        if (edited) fitContentLength(request.headers, body.size());
        return proxy::BreakpointResolution(proxy::ContinueRequest{std::move(request), std::move(body)});
    }
    HTTPResponseHead response = events->front().response();
    if (edited) fitContentLength(response.headers, body.size());
    return proxy::BreakpointResolution(proxy::ContinueResponse{std::move(response), std::move(body)});
}

std::string BreakpointEditorModel::title() const
{
    return phase_ == BreakpointPhase::request ? "Paused before sending the request"
                                              : "Paused before returning the response";
}

std::string BreakpointEditorModel::headLabel() const
{
    return phase_ == BreakpointPhase::request ? "Request line & headers" : "Status line & headers";
}

}  // namespace zentrol
