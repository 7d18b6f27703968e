#include "core/traffic/ServiceProxySettings.h"

#include <unicode/uchar.h>

#include <charconv>
#include <limits>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/common/AsciiText.h"
#include "core/common/Utf8.h"

namespace zentrol {
namespace {

bool isLineBreak(char32_t c)
{
    return c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool isSpace(char32_t c) { return c == '\t' || u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR; }

std::u32string_view trimmed(std::u32string_view text)
{
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return text;
}

std::string utf8(std::u32string_view text)
{
    std::string out;
    for (const char32_t c : text) Utf8::appendCodePoint(out, c);
    return out;
}

// An optional sign and decimal digits within 64 bits, nothing else.
int64_t portNumber(std::string_view text)
{
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        if (text.empty() || text.front() == '-') return 0;
    }
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return 0;
    return value;
}

// Types are checked before reading: the library would turn 1.5 into 1 and
// "1" would not be a Bool anyway, but a wrong type must fail, not convert.
bool requiredBool(const nlohmann::json& j, const char* key)
{
    const auto& v = j.at(key);
    if (!v.is_boolean()) throw nlohmann::json::type_error::create(302, std::string(key) + " is not a Bool", &v);
    return v.get<bool>();
}

int64_t requiredInteger(const nlohmann::json& j, const char* key)
{
    const auto& v = j.at(key);
    if (!v.is_number_integer() ||
        (v.is_number_unsigned() && v.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())))
        throw nlohmann::json::type_error::create(302, std::string(key) + " is not an integer", &v);
    return v.get<int64_t>();
}

std::string requiredString(const nlohmann::json& j, const char* key)
{
    const auto& v = j.at(key);
    if (!v.is_string()) throw nlohmann::json::type_error::create(302, std::string(key) + " is not a string", &v);
    return v.get<std::string>();
}

}  // namespace

const ProxySlot ProxySlot::off{};

std::optional<ProxySlot> ProxySlot::parse(std::string_view report)
{
    ProxySlot slot;
    bool sawEnabled = false;
    const std::vector<char32_t> text = Utf8::decode(report);
    size_t start = 0;
    for (size_t k = 0; k <= text.size(); ++k) {
        if (k < text.size() && !isLineBreak(text[k])) continue;
        const std::u32string_view line = trimmed(std::u32string_view(text.data() + start, k - start));
        start = k + 1;
        const size_t colon = line.find(U':');
        if (colon == std::u32string_view::npos) continue;
        const std::string key = utf8(trimmed(line.substr(0, colon)));
        const std::string value = utf8(trimmed(line.substr(colon + 1)));
        if (key == "Enabled") {
            slot.enabled = AsciiText::lowercased(value) == "yes";
            sawEnabled = true;
        } else if (key == "Server") {
            slot.host = value;
        } else if (key == "Port") {
            slot.port = portNumber(value);
        } else if (key == "Authenticated Proxy Enabled") {
            slot.authenticated = value == "1";
        }
    }
    if (!sawEnabled) return std::nullopt;
    return slot;
}

bool ProxySlot::points(std::string_view toHost, int64_t toPort) const
{
    return enabled && host == toHost && port == toPort;
}

std::optional<std::string> ServiceProxySettings::refusalReason() const
{
    if (!web.authenticated && !secureWeb.authenticated) return std::nullopt;
    return "This network service uses an authenticated proxy. Zentrol won’t replace it (it couldn’t restore the "
           "password) — use Manual mode instead.";
}

void to_json(nlohmann::json& j, const ProxySlot& slot)
{
    j = nlohmann::json{{"enabled", slot.enabled}, {"host", slot.host}, {"port", slot.port},
                       {"authenticated", slot.authenticated}};
}

void from_json(const nlohmann::json& j, ProxySlot& slot)
{
    slot.enabled = requiredBool(j, "enabled");
    slot.host = requiredString(j, "host");
    slot.port = requiredInteger(j, "port");
    slot.authenticated = requiredBool(j, "authenticated");
}

void to_json(nlohmann::json& j, const ServiceProxySettings& settings)
{
    j = nlohmann::json{{"web", settings.web}, {"secureWeb", settings.secureWeb}};
}

void from_json(const nlohmann::json& j, ServiceProxySettings& settings)
{
    settings.web = j.at("web").get<ProxySlot>();
    settings.secureWeb = j.at("secureWeb").get<ProxySlot>();
}

}  // namespace zentrol
