#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/common/Date.h"
#include "core/common/Expected.h"
#include "core/network/diagnostics/InterfaceKind.h"
#include "core/network/diagnostics/PingParser.h"
#include "core/network/diagnostics/RouteParser.h"
#include "core/network/diagnostics/ScutilDNSParser.h"
#include "core/network/diagnostics/ScutilNCParser.h"
#include "core/network/diagnostics/ScutilProxyParser.h"
#include "platform/linux/ToolTable.h"
#include "zentrol/platform/ToolRunner.h"

namespace zentrol {

// The current Wi-Fi link; every field is absent when not reported.
struct WiFiDetails {
    std::optional<std::string> ssid;
    std::optional<int64_t> rssi;
    std::optional<int64_t> noise;
    std::optional<double> txRateMbps;
    std::optional<int64_t> channel;
    friend bool operator==(const WiFiDetails&, const WiFiDetails&) = default;
};

// How this machine is connected right now.
struct InterfaceSnapshot {
    std::vector<InterfaceSummary> interfaces;
    DefaultRoute defaultRoute;
    DNSConfiguration dns;
    SystemProxyStatus proxy;
    std::vector<VPNService> vpns;
    std::optional<WiFiDetails> wifi;
    std::optional<Date> date;  // none for a snapshot never taken
    friend bool operator==(const InterfaceSnapshot&, const InterfaceSnapshot&) = default;
};

// Takes interface snapshots, pings the gateway and asks for the public
// address. Every call blocks (tools, kernel reads, one HTTPS request), so
// none runs on the GUI thread.
class InterfaceSnapshotReader {
public:
    static constexpr double networksetupTimeoutSeconds = 4;
    static constexpr double routeTimeoutSeconds = 3;
    static constexpr double scutilTimeoutSeconds = 3;
    static constexpr double pingTimeoutSeconds = 6;
    static constexpr double publicAddressTimeoutSeconds = 8;
    static constexpr const char* defaultPublicAddressService = "https://api.ipify.org";

    InterfaceSnapshotReader(ToolRunner& runner, ToolTable tools, std::string sysRoot = "/sys",
                            std::string procRoot = "/proc");

    InterfaceSnapshot capture(Date now);
    // Every interface the kernel lists, in its order, with its addresses.
    static std::vector<InterfaceSummary> readInterfaces(const std::set<std::string, std::less<>>& wifiNames,
                                                        const std::map<std::string, std::string, std::less<>>& ports);
    // Interfaces with a wireless extension under <sys>/class/net.
    std::set<std::string, std::less<>> wifiInterfaceNames() const;
    // Signal and noise of the first wireless interface that reports a link.
    std::optional<WiFiDetails> wifiDetails(const std::set<std::string, std::less<>>& wifiNames) const;

    // The ping request for a gateway; none when the text could pass for an
    // option or holds anything but a host's characters.
    static std::optional<ToolRequest> pingRequest(const std::string& gateway);
    // None when the tool did not start; an absent result inside when its
    // output had no summary.
    std::optional<std::optional<PingResult>> ping(const std::string& gateway);

    // The address the echo service sees, or the sentence to show. Goes out
    // directly (never through a proxy), with no cookies and an 8 s limit.
    static ToolRequest publicAddressRequest(const std::string& serviceURL);
    Expected<std::string, std::string> lookUpPublicAddress(const std::string& serviceURL);
    // The answer's address, or none when the body is not one.
    static std::optional<std::string> addressFromAnswer(std::string_view body);

private:
    std::optional<std::string> runForOutput(const std::string& path, std::vector<std::string> arguments,
                                            double timeout);

    ToolRunner& runner_;
    ToolTable tools_;
    std::string sysRoot_;
    std::string procRoot_;
};

}  // namespace zentrol
