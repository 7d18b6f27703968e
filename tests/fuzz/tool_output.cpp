// The readers of other programs' output: nettop, lsof, scutil, route, ping,
// networksetup, diskutil, launchctl, gsettings and the Linux tables their
// stand-ins read. The first byte picks the reader. Each gives the same answer
// twice, never more records than the text has lines, and keeps its own
// promises (names never empty, name servers listed once, ping's three
// figures together).
#include <algorithm>
#include <set>

#include "core/network/LsofConnectionParser.h"
#include "core/network/NettopConnectionParser.h"
#include "core/network/NettopParser.h"
#include "core/network/NetworkEndpoint.h"
#include "core/network/diagnostics/NetworkSetupListParser.h"
#include "core/network/diagnostics/PingParser.h"
#include "core/network/diagnostics/RouteParser.h"
#include "core/network/diagnostics/ScutilDNSParser.h"
#include "core/network/diagnostics/ScutilNCParser.h"
#include "core/network/diagnostics/ScutilProxyParser.h"
#include "core/process/LaunchctlDisabled.h"
#include "core/system/BluetoothBatteryParser.h"
#include "core/system/DiskutilParser.h"
#include "core/traffic/ServiceProxySettings.h"
#include "platform/linux/GSettingsListing.h"
#include "platform/linux/InetSocketReader.h"
#include "platform/linux/LinuxDiskutilInfo.h"
#include "platform/linux/LinuxRouteTable.h"
#include "tests/fuzz/FuzzCheck.h"

using namespace zentrol;

namespace {

// At most this many lines, whatever breaks them: LF, CR, VT, FF, NEL,
// U+2028 or U+2029 (ToolOutputLines counts them all).
size_t lineCount(std::string_view text)
{
    size_t count = 1;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n' || c == '\r' || c == '\v' || c == '\f') ++count;
        if (text.substr(i).starts_with("\xC2\x85") || text.substr(i).starts_with("\xE2\x80\xA8") ||
            text.substr(i).starts_with("\xE2\x80\xA9"))
            ++count;
    }
    return count;
}

template <class T>
void checkUnique(const std::vector<T>& values)
{
    std::set<T> seen(values.begin(), values.end());
    FUZZ_CHECK(seen.size() == values.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const std::string_view text = fuzz::text(data + 1, size - 1);
    const size_t lines = lineCount(text);
    switch (data[0] % 19) {
    case 0: {
        const auto rows = NettopParser::parse(text);
        FUZZ_CHECK(rows.size() <= lines);
        for (const auto& row : rows) FUZZ_CHECK(!row.name.empty());
        FUZZ_CHECK(NettopParser::parse(text) == rows);
        break;
    }
    case 1: {
        const auto rows = NettopConnectionParser::parse(text);
        FUZZ_CHECK(rows.size() <= lines);
        FUZZ_CHECK(NettopConnectionParser::parse(text) == rows);
        break;
    }
    case 2: {
        const auto rows = LsofConnectionParser::parse(text);
        FUZZ_CHECK(rows.size() <= lines);
        FUZZ_CHECK(LsofConnectionParser::parse(text) == rows);
        break;
    }
    case 3: {
        const auto dns = ScutilDNSParser::parse(text);
        checkUnique(dns.nameservers);
        FUZZ_CHECK(dns.nameservers.size() <= lines);
        break;
    }
    case 4: {
        const auto services = ScutilNCParser::parse(text);
        FUZZ_CHECK(services.size() <= lines);
        break;
    }
    case 5: ScutilProxyParser::parse(text); break;
    case 6: RouteParser::parse(text); break;
    case 7:
        if (const auto ping = PingParser::parse(text)) {
            FUZZ_CHECK(ping->minMs.has_value() == ping->avgMs.has_value());
            FUZZ_CHECK(ping->avgMs.has_value() == ping->maxMs.has_value());
            (void)ping->lossFraction();
        }
        break;
    case 8: {
        const auto ports = NetworkSetupListParser::parseHardwarePorts(text);
        FUZZ_CHECK(ports.size() <= lines);
        const auto order = NetworkSetupListParser::parseServiceOrder(text);
        FUZZ_CHECK(order.size() <= lines);
        for (const auto& port : ports) (void)NetworkSetupListParser::serviceName(port.device, order);
        break;
    }
    case 9:
        if (const auto plist = DiskutilParser::propertyList(text)) {
            for (const auto& p : {DiskutilParser::Profile::macOSProfile(), DiskutilParser::Profile::linuxProfile()}) {
                if (const auto mapping = DiskutilParser::volumeMapping(*plist, p))
                    FUZZ_CHECK(!mapping->deviceIdentifier.empty());
                (void)DiskutilParser::driveHealth(*plist, p);
            }
            (void)DiskutilParser::nvmeHealth(*plist);
        }
        break;
    case 10: {
        // lsblk's JSON, then the device name after a line break.
        const size_t cut = text.rfind('\n');
        const std::string_view json = cut == std::string_view::npos ? text : text.substr(0, cut);
        const std::string_view device = cut == std::string_view::npos ? "sda" : text.substr(cut + 1);
        for (const auto& disk : LinuxDiskutilInfo::physicalWholeDisks(json)) FUZZ_CHECK(!disk.empty());
        if (auto info = LinuxDiskutilInfo::info(json, device, std::nullopt))
            LinuxDiskutilInfo::addSmartctl(*info, json);
        break;
    }
    case 11: {
        const auto v4 = LinuxRouteTable::parseIPv4(text);
        FUZZ_CHECK(v4.size() <= lines);
        const auto v6 = LinuxRouteTable::parseIPv6(text);
        FUZZ_CHECK(v6.size() <= lines);
        for (const auto& list : {v4, v6})
            for (size_t i = 1; i < list.size(); ++i) FUZZ_CHECK(list[i - 1].metric <= list[i].metric);
        break;
    }
    case 12:
        for (auto protocol : {InetSocket::Protocol::tcp, InetSocket::Protocol::udp})
            for (int version : {4, 6}) FUZZ_CHECK(InetSocketReader::parseProcTable(text, protocol, version).size() <= lines);
        break;
    case 13:
        for (const auto& device : BluetoothBatteryParser::parse(text)) FUZZ_CHECK(!device.id.empty());
        break;
    case 14:
        (void)NetworkEndpoint::parse(text);
        (void)NettopConnectionParser::parseDescriptor(text);
        (void)NettopConnectionParser::parseRTT(text);
        (void)NettopParser::processNameAndPID(text);
        break;
    case 15:
        (void)PingParser::isValidHost(text);
        break;
    case 16:
        // Invalid UTF-8 comes back as U+FFFD: three bytes for one at most.
        if (const auto slot = ProxySlot::parse(text)) FUZZ_CHECK(slot->host.size() <= 3 * text.size());
        break;
    case 17:
        FUZZ_CHECK(LaunchctlDisabled::parse(text).size() <= lines);
        break;
    case 18: {
        const auto listing = GSettingsListing::parse(text);
        FUZZ_CHECK(listing.values.size() <= lines);
        for (const auto& [key, value] : listing.values) {
            std::string_view rest = value;
            (void)GSettingsListing::readString(rest);
            (void)GSettingsListing::readInteger(value);
        }
        break;
    }
    }
    return 0;
}
