#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace zentrol {

// One proxy setting (web or secure web) of one network service, as
// `networksetup -getwebproxy SERVICE` reports it.
struct ProxySlot {
    bool enabled = false;
    std::string host;  // as the tool printed it; empty when none is set
    int64_t port = 0;  // 0 when none is set or not a number
    bool authenticated = false;

    static const ProxySlot off;

    // Nothing when the report holds no "Enabled" line.
    static std::optional<ProxySlot> parse(std::string_view report);
    // Enabled and pointing at exactly this host (case-sensitive) and port.
    bool points(std::string_view toHost, int64_t port) const;

    friend bool operator==(const ProxySlot&, const ProxySlot&) = default;
};

// Both proxy settings of one network service.
struct ServiceProxySettings {
    ProxySlot web;
    ProxySlot secureWeb;

    // The tool cannot read back a proxy password, so a service that needs
    // one could not be put back: the sentence that refuses it, or nothing.
    std::optional<std::string> refusalReason() const;

    friend bool operator==(const ServiceProxySettings&, const ServiceProxySettings&) = default;
};

// Stored forms. Reading needs every key with its exact JSON type and throws
// nlohmann::json::exception otherwise.
void to_json(nlohmann::json& j, const ProxySlot& slot);
void from_json(const nlohmann::json& j, ProxySlot& slot);
void to_json(nlohmann::json& j, const ServiceProxySettings& settings);
void from_json(const nlohmann::json& j, ServiceProxySettings& settings);

}  // namespace zentrol
