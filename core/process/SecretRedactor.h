#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace zentrol {

// Masks whatever looks like a password, key or token in command lines and
// report values, so that copied or saved text never carries one in the clear.
struct SecretRedactor {
    // Four U+2022 bullets, whatever the length of the secret.
    static constexpr std::string_view mask = "\u2022\u2022\u2022\u2022";

    // Option and field names that name a secret when matched whole…
    static constexpr std::array<std::string_view, 22> sensitiveNames{
        "token",  "password",      "passwd",       "pwd",           "secret",        "apikey",
        "api-key", "api_key",      "access-key",   "access_key",    "auth",          "authorization",
        "credential", "credentials", "private-key", "private_key",  "client-secret", "client_secret",
        "session", "cookie",       "bearer",       "key"};
    // …and anywhere inside a name.
    static constexpr std::array<std::string_view, 13> sensitiveFragments{
        "token",   "password",    "passwd",      "secret",     "apikey",     "api-key",   "api_key",
        "credential", "private-key", "private_key", "access-key", "access_key", "auth"};

    // "--API-Key" → "api-key" → sensitive; also any name ending in _key or -key.
    static bool isSensitiveKey(std::string_view name);

    // One text (an argument, a report value) with the secrets inside it masked:
    // name=value pairs with a sensitive name (quoted values too), JSON
    // "name": "value" pairs, passwords in URLs, Bearer and Basic credentials,
    // and well-known token shapes.
    static std::string redact(std::string_view text);

    // An argument list, also masking the value that follows a sensitive
    // option; as many elements out as in.
    static std::vector<std::string> redactArguments(const std::vector<std::string>& arguments);
};

}  // namespace zentrol
