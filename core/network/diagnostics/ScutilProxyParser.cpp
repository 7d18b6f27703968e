#include "core/network/diagnostics/ScutilProxyParser.h"

#include <charconv>

#include "core/network/diagnostics/ToolOutputLines.h"

namespace zentrol {
namespace {

// An optional sign and ASCII digits, within the signed 64-bit range.
std::optional<int64_t> integer(std::string_view text)
{
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        if (text.starts_with('-')) return std::nullopt;
    }
    if (text.empty()) return std::nullopt;
    int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string hostPort(const std::optional<std::string>& host, const std::optional<int64_t>& port)
{
    return (host ? *host : "?") + ":" + (port ? std::to_string(*port) : "?");
}

}  // namespace

bool SystemProxyStatus::isAnyEnabled() const
{
    return httpEnabled || httpsEnabled || socksEnabled || pacEnabled || autoDiscovery;
}

std::string SystemProxyStatus::summary() const
{
    std::vector<std::string> parts;
    if (httpEnabled) parts.push_back("HTTP " + hostPort(httpHost, httpPort));
    if (httpsEnabled) parts.push_back("HTTPS " + hostPort(httpsHost, httpsPort));
    if (socksEnabled) parts.push_back("SOCKS " + hostPort(socksHost, socksPort));
    if (pacEnabled) parts.push_back("PAC " + pacURL.value_or(""));
    if (autoDiscovery) parts.push_back("Auto-discovery");
    if (parts.empty()) return "No proxy";
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) out += " \xC2\xB7 ";
        out += parts[i];
    }
    return out;
}

SystemProxyStatus ScutilProxyParser::parse(std::string_view text)
{
    SystemProxyStatus s;
    bool listMode = false;
    for (const auto line : ToolOutputLines::splitTrimmed(text)) {
        std::string_view key, value;
        if (listMode) {
            if (line.starts_with('}')) {
                listMode = false;
                continue;
            }
            if (ToolOutputLines::splitKeyValue(line, key, value)) s.exceptions.emplace_back(value);
            continue;
        }
        if (!ToolOutputLines::splitKeyValue(line, key, value)) continue;
        const std::string v(value);
        if (key == "HTTPEnable") s.httpEnabled = value == "1";
        else if (key == "HTTPProxy") s.httpHost = v;
        else if (key == "HTTPPort") s.httpPort = integer(value);
        else if (key == "HTTPSEnable") s.httpsEnabled = value == "1";
        else if (key == "HTTPSProxy") s.httpsHost = v;
        else if (key == "HTTPSPort") s.httpsPort = integer(value);
        else if (key == "SOCKSEnable") s.socksEnabled = value == "1";
        else if (key == "SOCKSProxy") s.socksHost = v;
        else if (key == "SOCKSPort") s.socksPort = integer(value);
        else if (key == "ProxyAutoConfigEnable") s.pacEnabled = value == "1";
        else if (key == "ProxyAutoConfigURLString") s.pacURL = v;
        else if (key == "ProxyAutoDiscoveryEnable") s.autoDiscovery = value == "1";
        else if (key == "ExceptionsList") listMode = value.starts_with("<array>");
    }
    return s;
}

}  // namespace zentrol
