#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zentrol {

struct SystemProxyStatus {
    bool httpEnabled = false;
    std::optional<std::string> httpHost;
    std::optional<int64_t> httpPort;
    bool httpsEnabled = false;
    std::optional<std::string> httpsHost;
    std::optional<int64_t> httpsPort;
    bool socksEnabled = false;
    std::optional<std::string> socksHost;
    std::optional<int64_t> socksPort;
    bool pacEnabled = false;
    std::optional<std::string> pacURL;
    bool autoDiscovery = false;
    std::vector<std::string> exceptions;

    bool isAnyEnabled() const;
    // "HTTP 10.0.0.2:8080 · Auto-discovery", or "No proxy".
    std::string summary() const;

    friend bool operator==(const SystemProxyStatus&, const SystemProxyStatus&) = default;
};

// `scutil --proxy`.
struct ScutilProxyParser {
    static SystemProxyStatus parse(std::string_view text);
};

}  // namespace zentrol
