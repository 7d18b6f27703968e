#include "core/traffic/ComposeRequest.h"

#include <vector>

#include "core/common/UnicodeText.h"
#include "core/common/Utf8.h"

namespace zentrol {
namespace {

using Trim = UnicodeText::Trim;

std::string_view trimmed(std::string_view text) { return UnicodeText::trimmed(text, Trim::whitespaceAndNewlines); }

bool hasWhiteSpace(std::string_view text)
{
    for (const char32_t c : Utf8::decode(text))
        if (UnicodeText::isHorizontalSpace(c) || (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029)
            return true;
    return false;
}

// "HTTP/1.1", "HTTP/1.0", "HTTP/2": the version a pasted request line ends with.
bool isHTTPVersion(std::string_view word)
{
    if (!word.starts_with("HTTP/") || word.size() == 5) return false;
    for (const char c : word.substr(5))
        if ((c < '0' || c > '9') && c != '.') return false;
    return true;
}

// The URL of the request line, without a version written after it;
// nothing when white space is left inside it.
std::optional<std::string_view> urlText(std::string_view text)
{
    const size_t lastSpace = text.find_last_of(" \t");
    if (lastSpace != std::string_view::npos && isHTTPVersion(text.substr(lastSpace + 1)))
        text = trimmed(text.substr(0, lastSpace));
    if (hasWhiteSpace(text)) return std::nullopt;
    return text;
}

std::vector<std::string_view> lines(std::string_view text)
{
    std::vector<std::string_view> out;
    while (true) {
        const size_t feed = text.find('\n');
        out.push_back(text.substr(0, feed));
        if (feed == std::string_view::npos) return out;
        text.remove_prefix(feed + 1);
    }
}

}  // namespace

std::string ComposeRequest::rawText(const ProxyFlow& flow)
{
    std::string text = UnicodeText::uppercased(flow.request->method) + " " + flow.target.url() + "\n";
    for (const auto& field : flow.request->headers) {
        const std::string name = UnicodeText::lowercased(field.name);
        if (name == "host" || name == "content-length" || name == "proxy-connection") continue;
        text += field.name + ": " + field.value + "\n";
    }
    return text + "\n" + Utf8::sanitized(flow.requestBody);
}

ComposeRequest::Result ComposeRequest::parse(std::string_view input)
{
    std::string text;
    text.reserve(input.size());
    for (size_t i = 0; i < input.size(); ++i)
        if (!(input[i] == '\r' && i + 1 < input.size() && input[i + 1] == '\n')) text += input[i];

    const size_t blank = text.find("\n\n");
    const std::string_view head = std::string_view(text).substr(0, blank);
    const std::string_view body =
        blank == std::string::npos ? std::string_view() : std::string_view(text).substr(blank + 2);
    const auto headLines = lines(head);

    const std::string_view requestLine = trimmed(headLines.front());
    const size_t space = requestLine.find(' ');
    if (requestLine.empty() || space == std::string_view::npos) return Unexpected{Failure::missingRequestLine()};
    const std::string_view methodText = requestLine.substr(0, space);
    const std::string_view rest = trimmed(requestLine.substr(space + 1));
    if (rest.empty() || !UnicodeText::isAllLetters(methodText)) return Unexpected{Failure::missingRequestLine()};
    const std::string method = UnicodeText::uppercased(methodText);

    // A version after the URL is dropped; any other white space would end
    // up inside the path, so it is refused.
    const auto url = urlText(rest);
    if (!url) return Unexpected{Failure::badURL()};
    const auto target = ProxyTarget::fromRequest({method, std::string(*url), "HTTP/1.1", {}}, "http", std::nullopt, 0);
    if (!target || target->path.empty()) return Unexpected{Failure::badURL()};

    HTTPHeaders headers;
    for (size_t i = 1; i < headLines.size(); ++i) {
        const std::string_view line = headLines[i];
        if (trimmed(line).empty()) continue;
        const size_t colon = line.find(':');
        if (colon == 0 || colon == std::string_view::npos) return Unexpected{Failure::badHeader(std::string(line))};
        const std::string_view name = trimmed(line.substr(0, colon));
        // An empty name or one with white space inside would not be a header.
        if (name.empty() || hasWhiteSpace(name)) return Unexpected{Failure::badHeader(std::string(line))};
        headers.add(std::string(name), std::string(trimmed(line.substr(colon + 1))));
    }

    headers.set("Host", target->authority());
    headers.remove("Transfer-Encoding");
    if (!body.empty()) headers.set("Content-Length", std::to_string(body.size()));
    else if (method == "POST" || method == "PUT" || method == "PATCH") headers.set("Content-Length", "0");
    else headers.remove("Content-Length");

    return Parsed{*target, HTTPRequestHead{method, target->url(), "HTTP/1.1", std::move(headers)}, std::string(body)};
}

}  // namespace zentrol
