#include "core/network/diagnostics/WiFiSignal.h"

#include <algorithm>

#include "core/common/AsciiText.h"
#include "core/common/UnicodeText.h"

namespace zentrol {

std::string_view WiFiSignal::quality(int64_t rssi)
{
    if (rssi >= -55) return "Excellent";
    if (rssi >= -67) return "Good";
    if (rssi >= -75) return "Fair";
    return "Weak";
}

std::string NetworkActions::endpointText(std::string_view host, std::optional<uint16_t> port)
{
    std::string out = host.find(':') != std::string_view::npos ? "[" + std::string(host) + "]" : std::string(host);
    if (port) out += ":" + std::to_string(*port);
    return out;
}

std::optional<std::string> NetworkActions::browserURL(std::string_view host, std::optional<uint16_t> port)
{
    host = AsciiText::trimmed(host);
    if (host.empty() || host.size() > 253) return std::nullopt;
    const auto isAlnum = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    };
    if (!std::all_of(host.begin(), host.end(),
                     [&](char c) { return isAlnum(c) || c == '.' || c == '-' || c == ':' || c == '_'; }))
        return std::nullopt;

    std::string hostPart(host);
    if (host.find(':') != std::string_view::npos) {
        const auto isHexOrSeparator = [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' || c == '.';
        };
        if (!std::all_of(host.begin(), host.end(), isHexOrSeparator)) return std::nullopt;
        hostPart = "[" + hostPart + "]";
    }

    std::string scheme, portPart;
    if (!port || *port == 443) {
        scheme = "https";
    } else if (*port == 80) {
        scheme = "http";
    } else if (*port == 8443) {
        scheme = "https";
        portPart = ":8443";
    } else if (*port == 8080 || *port == 8000 || *port == 8888 || *port == 3000 || *port == 5000 || *port == 5173 ||
               *port == 4000 || *port == 9000) {
        scheme = "http";
        portPart = ":" + std::to_string(*port);
    } else {
        return std::nullopt;
    }
    // Every character left is one a URL's host allows, so the text is a URL.
    return scheme + "://" + hostPart + portPart + "/";
}

}  // namespace zentrol
