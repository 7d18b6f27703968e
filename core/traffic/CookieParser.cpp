#include "core/traffic/CookieParser.h"

#include "core/common/UnicodeText.h"
#include "core/traffic/QueryParams.h"

namespace zentrol {
namespace {

// The trimmed pieces between ";", the empty ones between two ";" dropped.
std::vector<std::string_view> segments(std::string_view text)
{
    auto pieces = QueryParams::nonEmptyPieces(text, ';');
    for (auto& piece : pieces) piece = UnicodeText::trimmingHorizontalSpace(piece);
    return pieces;
}

// Split at the first "=", keeping empty sides; no "=" gives an empty value.
NameValue pair(std::string_view text)
{
    const size_t equals = text.find('=');
    if (equals == std::string_view::npos) return {std::string(text), {}};
    return {std::string(text.substr(0, equals)), std::string(text.substr(equals + 1))};
}

}  // namespace

std::vector<NameValue> CookieParser::requestCookies(const HTTPHeaders& headers)
{
    std::vector<NameValue> cookies;
    for (const auto& value : headers.values("Cookie"))
        for (const auto piece : segments(value))
            if (!piece.empty()) cookies.push_back(pair(piece));
    return cookies;
}

std::vector<SetCookie> CookieParser::responseCookies(const HTTPHeaders& headers)
{
    std::vector<SetCookie> cookies;
    for (const auto& value : headers.values("Set-Cookie"))
        if (auto cookie = parseSetCookie(value)) cookies.push_back(std::move(*cookie));
    return cookies;
}

std::optional<SetCookie> CookieParser::parseSetCookie(std::string_view value)
{
    const auto pieces = segments(value);
    if (pieces.empty() || pieces.front().find('=') == std::string_view::npos) return std::nullopt;
    auto [name, cookieValue] = pair(pieces.front());
    SetCookie cookie{std::move(name), std::move(cookieValue), {}};
    for (size_t i = 1; i < pieces.size(); ++i) cookie.attributes.push_back(pair(pieces[i]));
    return cookie;
}

}  // namespace zentrol
