#include "platform/tools/ScutilStandIn.h"

#include <algorithm>

#include <fmt/format.h>

#include "core/common/AsciiText.h"
#include "core/common/AtomicFile.h"
#include "core/common/UnicodeText.h"
#include "core/network/diagnostics/ToolOutputLines.h"
#include "platform/linux/GSettingsListing.h"

namespace zentrol {
namespace {

void appendOnce(std::vector<std::string>& list, std::string_view value)
{
    if (std::find(list.begin(), list.end(), value) == list.end()) list.emplace_back(value);
}

bool isStubResolver(const DNSConfiguration& dns)
{
    return !dns.nameservers.empty() && std::all_of(dns.nameservers.begin(), dns.nameservers.end(), [](const auto& s) {
        return s == "127.0.0.53" || s == "127.0.0.54";
    });
}

// Only printable text without line breaks reaches the output, so a value
// can never pose as another line of the dictionary: the parsers also end
// lines at NEL, U+2028 and U+2029.
bool isPrintable(std::string_view text)
{
    return !text.empty() && !ToolOutputLines::hasLineBreak(text) && std::none_of(text.begin(), text.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
    });
}

struct ProxyURL {
    std::string scheme;
    std::string host;
    std::optional<int64_t> port;
};

// "http://user:secret@proxy.example:3128/": credentials are dropped.
std::optional<ProxyURL> parseProxyURL(std::string_view text)
{
    ProxyURL url;
    if (const size_t scheme = text.find("://"); scheme != std::string_view::npos) {
        for (char c : text.substr(0, scheme)) url.scheme += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        text.remove_prefix(scheme + 3);
    } else {
        url.scheme = "http";
    }
    text = text.substr(0, text.find('/'));
    if (const size_t at = text.rfind('@'); at != std::string_view::npos) text.remove_prefix(at + 1);
    std::string_view portText;
    if (text.starts_with('[')) {
        const size_t close = text.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        url.host = std::string(text.substr(1, close - 1));
        if (close + 1 < text.size() && text[close + 1] == ':') portText = text.substr(close + 2);
    } else {
        const size_t colon = text.rfind(':');
        url.host = std::string(text.substr(0, colon));
        if (colon != std::string_view::npos) portText = text.substr(colon + 1);
    }
    if (!isPrintable(url.host) || url.host.find(' ') != std::string::npos) return std::nullopt;
    if (!portText.empty()) {
        url.port = GSettingsListing::readInteger(portText);
        if (!url.port || *url.port <= 0 || *url.port > 65535) return std::nullopt;
    } else {
        url.port = url.scheme == "https" ? 443 : url.scheme.starts_with("socks") ? 1080 : 80;
    }
    return url;
}

std::string environmentValue(const ScutilStandIn::Environment& environment, const char* lower, const char* upper)
{
    if (const auto it = environment.find(lower); it != environment.end() && !it->second.empty()) return it->second;
    if (const auto it = environment.find(upper); it != environment.end()) return it->second;
    return {};
}

// Splits a terse nmcli line at unescaped ":" and removes the escapes.
std::vector<std::string> terseFields(std::string_view line)
{
    std::vector<std::string> fields(1);
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\\' && i + 1 < line.size()) {
            fields.back() += line[++i];
        } else if (line[i] == ':') {
            fields.emplace_back();
        } else {
            fields.back() += line[i];
        }
    }
    return fields;
}

ToolResult runTool(ToolRunner& runner, std::string program, std::vector<std::string> arguments)
{
    ToolRequest request;
    request.path = std::move(program);
    request.arguments = std::move(arguments);
    // scutil itself has 3 s; these answer in milliseconds when they answer at all.
    request.timeoutSeconds = 2;
    request.maxOutputBytes = 1u << 20;
    return runner.run(request);
}

}  // namespace

DNSConfiguration ScutilStandIn::parseResolvConf(std::string_view text)
{
    DNSConfiguration dns;
    for (const auto line : ToolOutputLines::split(text)) {
        const auto w = ToolOutputLines::fields(line);
        if (w.empty() || w[0].starts_with('#') || w[0].starts_with(';')) continue;
        if (w[0] == "nameserver" && w.size() >= 2) {
            appendOnce(dns.nameservers, w[1]);
        } else if ((w[0] == "search" || w[0] == "domain") && w.size() >= 2) {
            // The last "search" or "domain" line wins, as the resolver reads it.
            dns.searchDomains.clear();
            for (size_t i = 1; i < w.size() && !w[i].starts_with('#'); ++i) appendOnce(dns.searchDomains, w[i]);
        }
    }
    return dns;
}

DNSConfiguration ScutilStandIn::readDNS(const SystemRoots& roots)
{
    const auto file = AtomicFile::read(roots.etc + "/resolv.conf", 1u << 20);
    DNSConfiguration dns = file ? parseResolvConf(file->bytes) : DNSConfiguration{};
    if (isStubResolver(dns)) {
        // The stub hides the real servers; systemd-resolved lists them here.
        const auto upstream = AtomicFile::read(roots.run + "/systemd/resolve/resolv.conf", 1u << 20);
        if (upstream ) {
            DNSConfiguration real = parseResolvConf(upstream->bytes);
            if (!real.nameservers.empty()) {
                if (real.searchDomains.empty()) real.searchDomains = dns.searchDomains;
                return real;
            }
        }
    }
    return dns;
}

std::string ScutilStandIn::renderDNS(const DNSConfiguration& dns)
{
    std::string out = "DNS configuration\n\n";
    if (!dns.nameservers.empty() || !dns.searchDomains.empty()) {
        out += "resolver #1\n";
        for (size_t i = 0; i < dns.searchDomains.size(); ++i)
            if (isPrintable(dns.searchDomains[i]))
                out += fmt::format("  search domain[{}] : {}\n", i, dns.searchDomains[i]);
        for (size_t i = 0; i < dns.nameservers.size(); ++i)
            if (isPrintable(dns.nameservers[i])) out += fmt::format("  nameserver[{}] : {}\n", i, dns.nameservers[i]);
        out += "  flags    : Request A records, Request AAAA records\n";
        out += "  reach    : 0x00000002 (Reachable)\n\n";
    }
    out += "DNS configuration (for scoped queries)\n\n";
    return out;
}

std::optional<SystemProxyStatus> ScutilStandIn::parseGnomeProxy(std::string_view listing)
{
    const auto values = GSettingsListing::parse(listing);
    constexpr std::string_view base = "org.gnome.system.proxy";
    const auto schema = [&](std::string_view child) { return std::string(base) + std::string(child); };
    const auto text = [&](std::string_view child, std::string_view key) -> std::optional<std::string> {
        auto s = values.string(schema(child), key);
        if (s && !isPrintable(*s)) return std::nullopt;
        return s;
    };
    const auto mode = text("", "mode");
    if (mode != "manual" && mode != "auto") return std::nullopt;

    SystemProxyStatus proxy;
    for (const auto& host : values.strings(base, "ignore-hosts"))
        if (isPrintable(host)) proxy.exceptions.push_back(host);
    if (mode == "auto") {
        const auto url = text("", "autoconfig-url");
        if (url) {
            proxy.pacEnabled = true;
            proxy.pacURL = url;
        } else {
            proxy.autoDiscovery = true;  // WPAD
        }
        return proxy;
    }
    const auto server = [&](std::string_view child, bool& enabled, std::optional<std::string>& host,
                            std::optional<int64_t>& port) {
        host = text(child, "host");
        if (!host) return;
        enabled = true;
        port = values.integer(schema(child), "port");
    };
    server(".http", proxy.httpEnabled, proxy.httpHost, proxy.httpPort);
    server(".https", proxy.httpsEnabled, proxy.httpsHost, proxy.httpsPort);
    server(".socks", proxy.socksEnabled, proxy.socksHost, proxy.socksPort);
    return proxy;
}

SystemProxyStatus ScutilStandIn::proxyFromEnvironment(const Environment& environment)
{
    SystemProxyStatus proxy;
    const auto http = parseProxyURL(environmentValue(environment, "http_proxy", "HTTP_PROXY"));
    const auto https = parseProxyURL(environmentValue(environment, "https_proxy", "HTTPS_PROXY"));
    const auto all = parseProxyURL(environmentValue(environment, "all_proxy", "ALL_PROXY"));
    const auto use = [](const std::optional<ProxyURL>& url, bool& enabled, std::optional<std::string>& host,
                        std::optional<int64_t>& port) {
        if (!url) return;
        enabled = true;
        host = url->host;
        port = url->port;
    };
    const bool allIsSocks = all && all->scheme.starts_with("socks");
    use(http ? http : allIsSocks ? std::nullopt : all, proxy.httpEnabled, proxy.httpHost, proxy.httpPort);
    use(https ? https : allIsSocks ? std::nullopt : all, proxy.httpsEnabled, proxy.httpsHost, proxy.httpsPort);
    if (allIsSocks) use(all, proxy.socksEnabled, proxy.socksHost, proxy.socksPort);
    if (proxy.isAnyEnabled()) {
        const std::string noProxy = environmentValue(environment, "no_proxy", "NO_PROXY");
        size_t start = 0;
        while (start <= noProxy.size()) {
            const size_t comma = noProxy.find(',', start);
            const auto item = std::string(AsciiText::trimmed(
                std::string_view(noProxy).substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
            if (isPrintable(item)) proxy.exceptions.push_back(item);
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
    }
    return proxy;
}

SystemProxyStatus ScutilStandIn::readProxy(ToolRunner& runner, const Environment& environment)
{
    const auto listing = runTool(runner, "gsettings", {"list-recursively", "org.gnome.system.proxy"});
    if (listing.succeeded())
        if (auto gnome = parseGnomeProxy(listing.standardOutput)) return *gnome;
    return proxyFromEnvironment(environment);
}

std::string ScutilStandIn::renderProxy(const SystemProxyStatus& p)
{
    std::string out = "<dictionary> {\n";
    if (!p.exceptions.empty()) {
        out += "  ExceptionsList : <array> {\n";
        for (size_t i = 0; i < p.exceptions.size(); ++i) out += fmt::format("    {} : {}\n", i, p.exceptions[i]);
        out += "  }\n";
    }
    out += "  FTPPassive : 1\n";
    const auto server = [&](std::string_view prefix, bool enabled, const std::optional<std::string>& host,
                            const std::optional<int64_t>& port) {
        out += fmt::format("  {}Enable : {}\n", prefix, enabled ? 1 : 0);
        if (!enabled) return;
        if (port) out += fmt::format("  {}Port : {}\n", prefix, *port);
        if (host) out += fmt::format("  {}Proxy : {}\n", prefix, *host);
    };
    server("HTTP", p.httpEnabled, p.httpHost, p.httpPort);
    server("HTTPS", p.httpsEnabled, p.httpsHost, p.httpsPort);
    out += fmt::format("  ProxyAutoConfigEnable : {}\n", p.pacEnabled ? 1 : 0);
    if (p.pacEnabled && p.pacURL) out += fmt::format("  ProxyAutoConfigURLString : {}\n", *p.pacURL);
    if (p.autoDiscovery) out += "  ProxyAutoDiscoveryEnable : 1\n";
    server("SOCKS", p.socksEnabled, p.socksHost, p.socksPort);
    out += "}\n";
    return out;
}

std::vector<ScutilStandIn::VPNConnection> ScutilStandIn::parseNMConnections(std::string_view terse)
{
    std::vector<VPNConnection> out;
    for (const auto line : ToolOutputLines::split(terse)) {
        const auto f = terseFields(line);
        if (f.size() < 4 || (f[2] != "vpn" && f[2] != "wireguard")) continue;
        const std::string& state = f[3];
        VPNConnection vpn;
        vpn.name = f[0];
        vpn.uuid = f[1];
        vpn.state = state == "activated"      ? "Connected"
                    : state == "activating"   ? "Connecting"
                    : state == "deactivating" ? "Disconnecting"
                                              : "Disconnected";
        vpn.type = f[2] == "wireguard" ? "VPN/WireGuard" : "VPN";
        if (isPrintable(vpn.name) && isPrintable(vpn.uuid)) out.push_back(std::move(vpn));
    }
    return out;
}

std::string ScutilStandIn::vpnType(std::string_view serviceType)
{
    const size_t dot = serviceType.rfind('.');
    const std::string_view plugin = dot == std::string_view::npos ? serviceType : serviceType.substr(dot + 1);
    return isPrintable(plugin) ? "VPN/" + std::string(plugin) : "VPN";
}

std::vector<ScutilStandIn::VPNConnection> ScutilStandIn::readVPNs(ToolRunner& runner)
{
    const auto list = runTool(runner, "nmcli", {"-t", "-e", "yes", "-f", "NAME,UUID,TYPE,STATE", "connection", "show"});
    if (!list.succeeded()) return {};
    auto vpns = parseNMConnections(list.standardOutput);
    for (auto& vpn : vpns) {
        if (vpn.type != "VPN") continue;
        const auto service =
            runTool(runner, "nmcli", {"-t", "-g", "vpn.service-type", "connection", "show", "uuid", vpn.uuid});
        if (service.succeeded())
            vpn.type = vpnType(AsciiText::trimmed(
                std::string_view(service.standardOutput).substr(0, service.standardOutput.find('\n'))));
    }
    return vpns;
}

std::string ScutilStandIn::renderVPNs(const std::vector<VPNConnection>& vpns)
{
    std::string out = "Available network connection services in the current set (*=enabled):\n";
    for (const auto& v : vpns) {
        const std::string kind = v.type.starts_with("VPN/") ? "VPN (" + v.type.substr(4) + ")" : v.type;
        out += fmt::format("* {:<16} {} {:<18} {:<32} [{}]\n", "(" + v.state + ")", v.uuid, kind,
                           "\"" + v.name + "\"", v.type);
    }
    return out;
}

StandInOutput ScutilStandIn::run(const std::vector<std::string>& arguments, const Context& context)
{
    if (arguments == std::vector<std::string>{"--dns"}) return {renderDNS(readDNS(context.roots)), {}, 0};
    if (context.runner && arguments == std::vector<std::string>{"--proxy"})
        return {renderProxy(readProxy(*context.runner, context.environment)), {}, 0};
    if (context.runner && arguments == std::vector<std::string>{"--nc", "list"})
        return {renderVPNs(readVPNs(*context.runner)), {}, 0};
    return StandInOutput::failure("usage: scutil --dns | --proxy | --nc list\n", 64);
}

}  // namespace zentrol
