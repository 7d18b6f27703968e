#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json_fwd.hpp>

namespace zentrol {

struct HTTPRequestHead;

// Where one request goes. Scheme and host are lower-case; an IPv6 host is
// held without brackets; the path carries the query ("" for a CONNECT).
struct ProxyTarget {
    std::string scheme;
    std::string host;
    int64_t port = 0;
    std::string path;

    ProxyTarget() = default;
    // Lower-cases scheme and host; port and path are kept as given.
    ProxyTarget(std::string_view scheme, std::string_view host, int64_t port, std::string path);

    // The target a request head names: `scheme` is the connection's ("http"
    // on the proxy's port, "https" in a decrypted tunnel); `tunnelHost` and
    // `tunnelPort` are the tunnel's destination, absent on the proxy's port.
    static std::optional<ProxyTarget> fromRequest(const HTTPRequestHead& head, std::string_view scheme,
                                                  const std::optional<std::string>& tunnelHost, int64_t tunnelPort);

    // fromRequest into `target`, told whether the head is a CONNECT, with
    // no tunnel when `tunnelHost` is null: false, `target` left unspecified,
    // when the head names no target. Routing reads every request into the
    // route it makes.
    static bool readRequest(ProxyTarget& target, const HTTPRequestHead& head, bool isConnect, std::string_view scheme,
                            const std::string* tunnelHost, int64_t tunnelPort);

    // A host with an optional port, or a bracketed IPv6 address with one.
    static std::optional<std::pair<std::string, int64_t>> parseAuthority(std::string_view text, int64_t defaultPort);

    static int64_t defaultPort(std::string_view scheme) { return scheme == "https" ? 443 : 80; }
    int64_t defaultPort() const { return defaultPort(scheme); }

    // The host (bracketed when it holds a ":") and the port unless it is the
    // scheme's default.
    std::string authority() const;
    std::string url() const { return scheme + "://" + authority() + path; }
    std::optional<std::string> query() const;
    std::string pathWithoutQuery() const { return path.substr(0, path.find('?')); }

    friend bool operator==(const ProxyTarget&, const ProxyTarget&) = default;
};

void to_json(nlohmann::json& json, const ProxyTarget& target);
void from_json(const nlohmann::json& json, ProxyTarget& target);

}  // namespace zentrol
