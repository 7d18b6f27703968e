#include "core/traffic/ProxyTarget.h"

#include <nlohmann/json.hpp>

#include "core/common/Numeric.h"
#include "core/common/UnicodeText.h"
#include "core/traffic/HTTPRequestHead.h"
#include "core/traffic/ProxyHost.h"

namespace zentrol {
namespace {

std::optional<int64_t> portNumber(std::string_view text)
{
    const auto value = Numeric::parseDecimal(text);
    if (!value || *value < 1 || *value > 65535) return std::nullopt;
    return value;
}

// The first of the bytes in `set` in the text: a loop over the text, where
// find_first_of looks each byte up in the set.
template <char... Set>
size_t firstOf(std::string_view text)
{
    for (size_t i = 0; i < text.size(); ++i)
        if (((text[i] == Set) || ...)) return i;
    return std::string_view::npos;
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] + 32) : text[i];
        if (c != prefix[i]) return false;
    }
    return true;
}

// The target with its host as the resolver will read it; nothing when the
// host is no usable one (a control byte, a ":" outside an IPv6 address).
std::optional<ProxyTarget> readTarget(std::string_view scheme, std::string_view host, int64_t port, std::string path)
{
    const auto read = ProxyHost::read(host);
    if (!read) return std::nullopt;
    return ProxyTarget(scheme, read->text, port, std::move(path));
}

}  // namespace

ProxyTarget::ProxyTarget(std::string_view scheme, std::string_view host, int64_t port, std::string path)
    : scheme(UnicodeText::lowercased(scheme)), host(UnicodeText::lowercased(host)), port(port), path(std::move(path))
{
}

std::optional<std::pair<std::string, int64_t>> ProxyTarget::parseAuthority(std::string_view text, int64_t defaultPort)
{
    text = UnicodeText::trimmingHorizontalSpace(text);
    if (text.empty() || firstOf<'/', '@', ' '>(text) != std::string_view::npos) return std::nullopt;
    std::string_view host;
    std::optional<std::string_view> portText;
    if (text.front() == '[') {
        const size_t close = text.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        host = text.substr(1, close - 1);
        const std::string_view rest = text.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') return std::nullopt;
            portText = rest.substr(1);
        }
    } else {
        const size_t colon = text.find(':');
        if (colon != std::string_view::npos) {
            if (text.find(':', colon + 1) != std::string_view::npos) return std::nullopt;
            host = text.substr(0, colon);
            portText = text.substr(colon + 1);
        } else {
            host = text;
        }
    }
    if (host.empty()) return std::nullopt;
    if (!portText) return std::pair{std::string(host), defaultPort};
    const auto port = portNumber(*portText);
    if (!port) return std::nullopt;
    return std::pair{std::string(host), *port};
}

std::optional<ProxyTarget> ProxyTarget::fromRequest(const HTTPRequestHead& head, std::string_view scheme,
                                                    const std::optional<std::string>& tunnelHost, int64_t tunnelPort)
{
    const std::string_view target = head.target;
    if (head.isConnect()) {
        const auto authority = parseAuthority(target, 443);
        if (!authority) return std::nullopt;
        return readTarget(authority->second == 80 ? "http" : "https", authority->first, authority->second, "");
    }
    const bool https = startsWithIgnoringCase(target, "https://");
    if (https || startsWithIgnoringCase(target, "http://")) {
        const std::string_view targetScheme = https ? "https" : "http";
        const std::string_view rest = target.substr(targetScheme.size() + 3);
        const size_t split = firstOf<'/', '?'>(rest);
        std::string_view authorityText = rest.substr(0, split);
        std::string path(split == std::string_view::npos ? std::string_view() : rest.substr(split));
        const size_t at = authorityText.rfind('@');
        if (at != std::string_view::npos) authorityText.remove_prefix(at + 1);
        const auto authority = parseAuthority(authorityText, defaultPort(targetScheme));
        if (!authority) return std::nullopt;
        if (path.empty() || path.front() == '?') path.insert(path.begin(), '/');
        return readTarget(targetScheme, authority->first, authority->second, std::move(path));
    }
    if (target.starts_with('/') || target == "*") {
        const int64_t assumedPort = tunnelHost ? tunnelPort : defaultPort(UnicodeText::lowercased(scheme));
        if (const auto hostField = head.headers.firstValue("Host")) {
            if (const auto authority = parseAuthority(*hostField, assumedPort))
                return readTarget(scheme, authority->first, authority->second, std::string(target));
        }
        if (tunnelHost) return readTarget(scheme, *tunnelHost, tunnelPort, std::string(target));
    }
    return std::nullopt;
}

std::string ProxyTarget::authority() const
{
    std::string out = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    if (port != defaultPort()) out.append(":").append(std::to_string(port));
    return out;
}

std::optional<std::string> ProxyTarget::query() const
{
    const size_t mark = path.find('?');
    if (mark == std::string::npos) return std::nullopt;
    return path.substr(mark + 1);
}

void to_json(nlohmann::json& json, const ProxyTarget& target)
{
    json = {{"scheme", target.scheme}, {"host", target.host}, {"port", target.port}, {"path", target.path}};
}

void from_json(const nlohmann::json& json, ProxyTarget& target)
{
    // Stored values are read back as they are, without lower-casing.
    target.scheme = json.at("scheme").get<std::string>();
    target.host = json.at("host").get<std::string>();
    target.port = json.at("port").get<int64_t>();
    target.path = json.at("path").get<std::string>();
}

}  // namespace zentrol
