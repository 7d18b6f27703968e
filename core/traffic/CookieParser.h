#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/traffic/HTTPHeaders.h"
#include "core/traffic/NameValue.h"

namespace zentrol {

// One cookie a response sets.
struct SetCookie {
    std::string name;
    std::string value;
    // Path, Domain, Expires, HttpOnly… as written, in order; a flag has "".
    std::vector<NameValue> attributes;

    friend bool operator==(const SetCookie&, const SetCookie&) = default;
};

// Cookie and Set-Cookie headers as pairs; nothing is percent-decoded.
struct CookieParser {
    static std::vector<NameValue> requestCookies(const HTTPHeaders& headers);
    static std::vector<SetCookie> responseCookies(const HTTPHeaders& headers);
    // Nothing when the first segment holds no "=".
    static std::optional<SetCookie> parseSetCookie(std::string_view value);
};

}  // namespace zentrol
