#include "services/InterfaceSnapshotReader.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <sys/socket.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/network/diagnostics/NetworkSetupListParser.h"

namespace zentrol {
namespace {

std::string trimmed(std::string_view text)
{
    const auto begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string_view::npos) return {};
    const auto end = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(begin, end - begin + 1));
}

}  // namespace

InterfaceSnapshotReader::InterfaceSnapshotReader(ToolRunner& runner, ToolTable tools, std::string sysRoot,
                                                 std::string procRoot)
    : runner_(runner), tools_(std::move(tools)), sysRoot_(std::move(sysRoot)), procRoot_(std::move(procRoot))
{
}

std::optional<std::string> InterfaceSnapshotReader::runForOutput(const std::string& path,
                                                                 std::vector<std::string> arguments, double timeout)
{
    ToolRequest request;
    request.path = path;
    request.arguments = std::move(arguments);
    request.timeoutSeconds = timeout;
    ToolResult result = runner_.run(tools_.resolve(request));
    // Whatever a tool printed is parsed, whatever its status; only a tool
    // that never started leaves the field empty.
    if (result.status == ToolResult::Status::failedToStart) return std::nullopt;
    return std::move(result.standardOutput);
}

InterfaceSnapshot InterfaceSnapshotReader::capture(Date now)
{
    InterfaceSnapshot snapshot;
    snapshot.date = now;
    const auto wifiNames = wifiInterfaceNames();

    std::map<std::string, std::string, std::less<>> ports;
    if (auto out = runForOutput("/usr/sbin/networksetup", {"-listallhardwareports"}, networksetupTimeoutSeconds))
        for (const auto& port : NetworkSetupListParser::parseHardwarePorts(*out))
            if (!port.device.empty()) ports.emplace(port.device, port.name);  // the first port keeps a device

    snapshot.interfaces = readInterfaces(wifiNames, ports);
    if (auto out = runForOutput("/sbin/route", {"-n", "get", "default"}, routeTimeoutSeconds))
        snapshot.defaultRoute = RouteParser::parse(*out);
    if (auto out = runForOutput("/usr/sbin/scutil", {"--dns"}, scutilTimeoutSeconds))
        snapshot.dns = ScutilDNSParser::parse(*out);
    if (auto out = runForOutput("/usr/sbin/scutil", {"--proxy"}, scutilTimeoutSeconds))
        snapshot.proxy = ScutilProxyParser::parse(*out);
    if (auto out = runForOutput("/usr/sbin/scutil", {"--nc", "list"}, scutilTimeoutSeconds))
        snapshot.vpns = ScutilNCParser::parse(*out);
    snapshot.wifi = wifiDetails(wifiNames);
    return snapshot;
}

std::vector<InterfaceSummary> InterfaceSnapshotReader::readInterfaces(
    const std::set<std::string, std::less<>>& wifiNames, const std::map<std::string, std::string, std::less<>>& ports)
{
    std::vector<InterfaceSummary> out;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0 || !list) return out;
    std::map<std::string, size_t, std::less<>> position;
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        if (!entry->ifa_name) continue;
        const std::string name = entry->ifa_name;
        auto found = position.find(name);
        if (found == position.end()) {
            InterfaceSummary summary;
            summary.name = name;
            summary.kind = InterfaceClassifier::classify(name, wifiNames, ports,
                                                         InterfaceClassifier::Profile::linuxProfile());
            summary.isUp = (entry->ifa_flags & IFF_UP) && (entry->ifa_flags & IFF_RUNNING);
            found = position.emplace(name, out.size()).first;
            out.push_back(std::move(summary));
        }
        const sockaddr* address = entry->ifa_addr;
        if (!address || (address->sa_family != AF_INET && address->sa_family != AF_INET6)) continue;
        const socklen_t length = address->sa_family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
        char host[NI_MAXHOST] = {};
        if (getnameinfo(address, length, host, sizeof host, nullptr, 0, NI_NUMERICHOST) != 0) continue;
        auto& summary = out[found->second];
        (address->sa_family == AF_INET ? summary.ipv4 : summary.ipv6).emplace_back(host);
    }
    freeifaddrs(list);
    return out;
}

std::set<std::string, std::less<>> InterfaceSnapshotReader::wifiInterfaceNames() const
{
    std::set<std::string, std::less<>> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(sysRoot_ + "/class/net", error))
        if (std::filesystem::exists(entry.path() / "wireless", error) ||
            std::filesystem::exists(entry.path() / "phy80211", error))
            names.insert(entry.path().filename().string());
    return names;
}

std::optional<WiFiDetails> InterfaceSnapshotReader::wifiDetails(const std::set<std::string, std::less<>>& wifiNames) const
{
    if (wifiNames.empty()) return std::nullopt;
    // "wlan0: 0000   56.  -54.  -256        0 …": link quality, level, noise.
    std::ifstream file(procRoot_ + "/net/wireless");
    std::string line;
    while (std::getline(file, line)) {
        const auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        const std::string name = trimmed(std::string_view(line).substr(0, colon));
        if (!wifiNames.count(name)) continue;
        std::istringstream fields(line.substr(colon + 1));
        std::string status, quality, level, noise;
        if (!(fields >> status >> quality >> level >> noise)) continue;
        WiFiDetails details;
        const auto number = [](const std::string& text) -> std::optional<int64_t> {
            try {
                const double value = std::stod(text);
                if (!std::isfinite(value) || value == 0 || value <= -256) return std::nullopt;
                return static_cast<int64_t>(std::lround(value));
            } catch (...) {
                return std::nullopt;
            }
        };
        details.rssi = number(level);
        details.noise = number(noise);
        return details;
    }
    return std::nullopt;
}

std::optional<ToolRequest> InterfaceSnapshotReader::pingRequest(const std::string& gateway)
{
    if (!PingParser::isValidHost(gateway)) return std::nullopt;
    ToolRequest request;
    if (gateway.find(':') != std::string::npos) {
        request.path = "/sbin/ping6";
        request.arguments = {"-c", "3", "-i", "1", gateway};
    } else {
        request.path = "/sbin/ping";
        request.arguments = PingParser::arguments(gateway);
    }
    request.timeoutSeconds = pingTimeoutSeconds;
    return request;
}

std::optional<std::optional<PingResult>> InterfaceSnapshotReader::ping(const std::string& gateway)
{
    const auto request = pingRequest(gateway);
    if (!request) return std::nullopt;
    const ToolResult result = runner_.run(tools_.resolve(*request));
    if (result.status == ToolResult::Status::failedToStart) return std::nullopt;
    return PingParser::parse(result.standardOutput);
}

ToolRequest InterfaceSnapshotReader::publicAddressRequest(const std::string& serviceURL)
{
    ToolRequest request;
    request.path = "curl";
    // -q first: no ~/.curlrc. No proxy of any kind, HTTPS only, no cookie
    // jar, no headers but the agent, a small answer and the 8 s limit.
    request.arguments = {"-q",           "--silent",     "--show-error",  "--noproxy", "*",
                         "--proto",      "=https",       "--max-time",    "8",         "--max-filesize",
                         "4096",         "--user-agent", "Zentrol",       "--header",  "Accept:",
                         "--url",        serviceURL};
    request.timeoutSeconds = publicAddressTimeoutSeconds + 2;
    return request;
}

std::optional<std::string> InterfaceSnapshotReader::addressFromAnswer(std::string_view body)
{
    const std::string text = trimmed(body);
    if (text.empty()) return std::nullopt;
    for (const char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c)) && c != '.' && c != ':') return std::nullopt;
    return text;
}

Expected<std::string, std::string> InterfaceSnapshotReader::lookUpPublicAddress(const std::string& serviceURL)
{
    if (serviceURL.rfind("https://", 0) != 0) return Unexpected<std::string>("The address service must use https.");
    const ToolResult result = runner_.run(publicAddressRequest(serviceURL));
    if (result.status == ToolResult::Status::failedToStart)
        return Unexpected<std::string>("Zentrol couldn’t run curl to ask for the public address.");
    if (result.status == ToolResult::Status::timedOut) return Unexpected<std::string>("The request timed out.");
    if (!result.succeeded()) {
        // "curl: (6) Could not resolve host: api.ipify.org" → the sentence after the code.
        std::string message = trimmed(result.standardError);
        if (const auto close = message.find(") "); message.rfind("curl: (", 0) == 0 && close != std::string::npos)
            message = message.substr(close + 2);
        if (message.empty()) message = result.failureSentence("curl");
        return Unexpected<std::string>(message);
    }
    if (auto address = addressFromAnswer(result.standardOutput)) return *address;
    return Unexpected<std::string>("Unexpected answer");
}

}  // namespace zentrol
