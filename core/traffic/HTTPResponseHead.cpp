#include "core/traffic/HTTPResponseHead.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/traffic/HTTPRequestHead.h"
#include "core/traffic/HTTPStatus.h"

namespace zentrol {

HTTPResponseHead::HTTPResponseHead(std::string version, int64_t status, std::optional<std::string> reason,
                                   HTTPHeaders headers)
    : version(std::move(version)),
      status(status),
      reason(reason ? std::move(*reason) : HTTPStatus::reasonPhrase(status)),
      headers(std::move(headers))
{
}

std::string HTTPResponseHead::serialized() const
{
    const std::string statusText = std::to_string(status);
    std::string out;
    out.reserve(version.size() + statusText.size() + reason.size() + 4 + static_cast<size_t>(headers.byteCount()) + 2);
    out.append(version).append(" ").append(statusText).append(" ").append(reason).append("\r\n");
    for (const auto& field : headers) out.append(field.name).append(": ").append(field.value).append("\r\n");
    out.append("\r\n");
    return out;
}

Expected<HTTPBodyFraming, HTTPParseError> HTTPResponseHead::bodyFraming(std::string_view requestMethod) const
{
    if (isMethod(requestMethod, "HEAD")) return HTTPBodyFraming::noBody();
    if ((status >= 100 && status <= 199) || status == 204 || status == 304) return HTTPBodyFraming::noBody();
    if (status >= 200 && status <= 299 && isMethod(requestMethod, "CONNECT")) return HTTPBodyFraming::noBody();
    // Most responses have no Transfer-Encoding: one look says so.
    if (headers.contains("Transfer-Encoding"))
        return HTTPBodyFraming::endsChunked(headers) ? HTTPBodyFraming::chunked() : HTTPBodyFraming::untilClose();
    auto declared = HTTPBodyFraming::contentLength(headers);
    if (!declared) return Unexpected{declared.error()};
    return declared->value_or(HTTPBodyFraming::untilClose());
}

std::pair<HTTPResponseHead, std::string> HTTPResponseHead::localReply(
    int64_t status, std::string_view text, const std::vector<std::pair<std::string, std::string>>& extraHeaders)
{
    HTTPHeaders headers({{"Content-Type", "text/plain; charset=utf-8"},
                         {"Content-Length", std::to_string(text.size())},
                         {"Connection", "close"},
                         {"X-Zentrol", "local"}});
    for (const auto& [name, value] : extraHeaders) headers.add(name, value);
    return {HTTPResponseHead("HTTP/1.1", status, std::nullopt, std::move(headers)), std::string(text)};
}

void to_json(nlohmann::json& json, const HTTPResponseHead& head)
{
    json = {{"version", head.version}, {"status", head.status}, {"reason", head.reason}, {"headers", head.headers}};
}

}  // namespace zentrol
