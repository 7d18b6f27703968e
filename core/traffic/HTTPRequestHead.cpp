#include "core/traffic/HTTPRequestHead.h"

#include <nlohmann/json.hpp>

#include "core/common/UnicodeText.h"

namespace zentrol {

bool isMethod(std::string_view method, std::string_view upperCaseName)
{
    // Methods are a few bytes: whether they are ASCII is seen here, without
    // a call, several times for each request.
    unsigned char bits = 0;
    for (const char c : method) bits |= static_cast<unsigned char>(c);
    if (bits & 0x80) return UnicodeText::uppercased(method) == upperCaseName;
    if (method.size() != upperCaseName.size()) return false;
    for (size_t i = 0; i < method.size(); ++i) {
        const char c = method[i] >= 'a' && method[i] <= 'z' ? static_cast<char>(method[i] - 'a' + 'A') : method[i];
        if (c != upperCaseName[i]) return false;
    }
    return true;
}

bool HTTPRequestHead::isConnect() const { return isMethod(method, "CONNECT"); }

std::string HTTPRequestHead::serialized() const
{
    std::string out;
    out.reserve(method.size() + target.size() + version.size() + static_cast<size_t>(headers.byteCount()) + 6);
    out.append(method).append(" ").append(target).append(" ").append(version).append("\r\n");
    for (const auto& field : headers) out.append(field.name).append(": ").append(field.value).append("\r\n");
    out.append("\r\n");
    return out;
}

Expected<HTTPBodyFraming, HTTPParseError> HTTPRequestHead::bodyFraming() const
{
    // Most requests have no Transfer-Encoding: one look says so.
    if (headers.contains("Transfer-Encoding")) {
        if (HTTPBodyFraming::endsChunked(headers)) return HTTPBodyFraming::chunked();
        return Unexpected{HTTPParseError::unsupportedTransferEncoding};
    }
    auto declared = HTTPBodyFraming::contentLength(headers);
    if (!declared) return Unexpected{declared.error()};
    return declared->value_or(HTTPBodyFraming::noBody());
}

void to_json(nlohmann::json& json, const HTTPRequestHead& head)
{
    json = {{"method", head.method}, {"target", head.target}, {"version", head.version}, {"headers", head.headers}};
}

}  // namespace zentrol
