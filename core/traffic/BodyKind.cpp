#include "core/traffic/BodyKind.h"

#include <string>
#include <variant>

#include "core/common/AsciiText.h"
#include "core/common/Utf8.h"
#include "core/traffic/JSONParser.h"

namespace zentrol {
namespace {

bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The first bytes must be UTF-8 without a zero byte. A character cut by the
// end of the window is judged whole, so long text is not taken for binary.
bool looksLikeText(std::string_view body)
{
    const std::string_view window = body.substr(0, bodySniffBytes);
    if (window.find('\0') != std::string_view::npos) return false;
    size_t end = window.size();
    while (end < body.size() && end < window.size() + 3 && isContinuationByte(body[end])) ++end;
    return Utf8::isValid(body.substr(0, end));
}

}  // namespace

BodyKind classifyBody(std::optional<std::string_view> contentType, std::string_view body)
{
    if (body.empty()) return BodyKind::empty;
    const std::string type = AsciiText::lowercased(contentType.value_or(""));
    const std::string_view t = type;
    const auto contains = [&](std::string_view part) { return t.find(part) != std::string_view::npos; };
    if (t.starts_with("multipart/")) return BodyKind::multipart;
    if (contains("x-www-form-urlencoded")) return BodyKind::form;
    if (t.starts_with("image/") && !contains("svg")) return BodyKind::image;
    if (contains("json")) return BodyKind::json;
    if ((t.empty() || t.starts_with("text/plain")) && (static_cast<unsigned char>(body[0]) | 0x20) == '{' &&
        JSONParser::parse(body).hasValue())
        return BodyKind::json;
    if (t.starts_with("text/")) return BodyKind::text;
    if (contains("xml") || contains("javascript") || contains("svg")) return BodyKind::text;
    return looksLikeText(body) ? BodyKind::text : BodyKind::binary;
}

}  // namespace zentrol
