#include "platform/tools/NettopStandIn.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <ctime>
#include <map>
#include <unordered_set>

#include <fmt/format.h>

#include "core/common/AsciiText.h"
#include "core/common/AtomicFile.h"
#include "core/common/Clock.h"
#include "core/common/Numeric.h"
#include "core/common/TextSplit.h"
#include "core/common/UnicodeText.h"
#include "core/common/Utf8.h"
#include "core/network/NettopConnectionParser.h"
#include "core/network/NetworkEndpoint.h"

namespace zentrol {
namespace {

// nettop's columns in the order it prints them, whatever order -J names them in.
constexpr std::array<std::string_view, 18> columnOrder{"interface", "state",    "bytes_in", "bytes_out", "rx_dupe",
                                                       "rx_ooo",    "re-tx",    "rtt_avg",  "rcvsize",   "tx_win",
                                                       "tc_class",  "tc_mgt",   "cc_algo",  "P",         "C",
                                                       "R",         "W",        "arch"};

constexpr std::string_view usage =
    "usage: nettop -L 1 [-P] [-n] [-x] [-J column[,column...]]\n";

// A process name as one CSV field: nothing that splits fields or lines.
std::string csvSafe(std::string_view name)
{
    std::string out;
    for (const char32_t c : Utf8::decode(name)) {
        const bool breaks = c < 0x20 || c == 0x7F || c == ',' || c == 0x85 || c == 0x2028 || c == 0x2029;
        Utf8::appendCodePoint(out, breaks ? U'_' : c);
    }
    return out;
}

// None once the process is gone; a process may also name itself "".
std::optional<std::string> processName(const SystemRoots& roots, int32_t pid)
{
    const auto comm = AtomicFile::read(roots.proc + "/" + std::to_string(pid) + "/comm", 4096);
    if (!comm) return std::nullopt;
    std::string_view text = comm->bytes;
    if (text.ends_with('\n')) text.remove_suffix(1);
    return csvSafe(text);
}

std::string_view stateText(uint8_t state)
{
    using S = InetSocket::State;
    switch (static_cast<S>(state)) {
    case S::established: return "Established";
    case S::synSent: return "SynSent";
    case S::synReceived: return "SynReceived";
    case S::finWait1: return "FinWait1";
    case S::finWait2: return "FinWait2";
    case S::timeWait: return "TimeWait";
    case S::close: return "Closed";
    case S::closeWait: return "CloseWait";
    case S::lastAck: return "LastAck";
    case S::listen: return "Listen";
    case S::closing: return "Closing";
    }
    return "";
}

bool isWildcard(const std::string& address) { return address.empty() || address == "0.0.0.0" || address == "::"; }

bool isLinkLocalIPv6(const std::string& address)
{
    const std::string lower = AsciiText::lowercased(address);
    return lower.starts_with("fe8") || lower.starts_with("fe9") || lower.starts_with("fea") || lower.starts_with("feb");
}

// "192.168.1.20.52000", "fe80::1%eth0.5353", "*.8080", "*.*" as nettop prints ends.
std::string endpointText(const std::string& address, uint16_t port, const std::optional<std::string>& zone)
{
    const std::string portText = port ? std::to_string(port) : "*";
    const std::string plain = (isWildcard(address) ? "*" : address) + "." + portText;
    if (!zone || isWildcard(address) || !isLinkLocalIPv6(address)) return plain;
    // A zone the parser cannot tell from the address ("br-1a2b", "eth0.100")
    // would cost the port, so it is left out.
    const std::string zoned = address + "%" + *zone;
    const auto read = NetworkEndpoint::parse(zoned + "." + portText);
    return read && read->address == zoned ? zoned + "." + portText : plain;
}

std::string descriptor(const NettopStandIn::OwnedSocket& owned)
{
    const InetSocket& s = owned.socket;
    std::string word = s.protocol == InetSocket::Protocol::tcp ? "tcp" : "udp";
    if (s.ipVersion == 4) word += "4";
    else if (s.localAddress == "::" && s.v6Only == false) word += "46";
    else word += "6";
    const auto zone = owned.interface;
    const std::string remote = isWildcard(s.remoteAddress) && s.remotePort == 0
                                   ? std::string("*.*")
                                   : endpointText(s.remoteAddress, s.remotePort, zone);
    return word + " " + endpointText(s.localAddress, s.localPort, zone) + "<->" + remote;
}

// "name.pid" for a process row, read back as this pid whatever name a
// process gave itself; otherwise the parser would give this process's
// sockets to the process above. The parsers trim blanks from each field, so
// a blank name becomes "_"; a name that makes the row read as a socket
// ("tcp4 *.812") gets "_" for the space after its first word.
std::string processRowName(const NettopStandIn::OwnedSocket& owner)
{
    const bool blank = UnicodeText::trimmingHorizontalSpace(owner.processName).empty();
    std::string name = fmt::format("{}.{}", blank ? "_" : owner.processName, owner.pid);
    const size_t start = name.find_first_not_of(" \t");
    if (NettopConnectionParser::parseDescriptor(std::string_view(name).substr(start))) name[name.find(' ', start)] = '_';
    return name;
}

struct Counters {
    uint64_t bytesIn = 0;
    uint64_t bytesOut = 0;
};

Counters counters(const InetSocket& s)
{
    if (!s.tcp) return {};
    return {s.tcp->bytesReceived, s.tcp->bytesAcked};
}

// One CSV row: the time, the name, then the selected columns, with nettop's
// trailing comma.
std::string row(std::string_view time, std::string_view name, const std::vector<std::string>& columns,
                const std::map<std::string_view, std::string>& values)
{
    std::string line = fmt::format("{},{},", time, name);
    for (const auto& column : columns) {
        if (const auto it = values.find(column); it != values.end()) line += it->second;
        line += ',';
    }
    line += '\n';
    return line;
}

}  // namespace

NettopStandIn::Interfaces NettopStandIn::Interfaces::read()
{
    Interfaces out;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return out;
    for (const ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_addr || !a->ifa_name) continue;
        char text[INET6_ADDRSTRLEN] = {};
        const int family = a->ifa_addr->sa_family;
        const void* bytes = nullptr;
        if (family == AF_INET) bytes = &reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr;
        else if (family == AF_INET6) bytes = &reinterpret_cast<const sockaddr_in6*>(a->ifa_addr)->sin6_addr;
        if (!bytes || !::inet_ntop(family, bytes, text, sizeof text)) continue;
        out.byAddress.try_emplace(text, a->ifa_name);
        if (const unsigned index = ::if_nametoindex(a->ifa_name)) out.byIndex.try_emplace(index, a->ifa_name);
    }
    ::freeifaddrs(list);
    return out;
}

std::optional<std::string> NettopStandIn::interfaceName(const InetSocket& socket, const Interfaces& interfaces)
{
    std::string address = socket.localAddress;
    if (address.starts_with("::ffff:") && address.find('.') != std::string::npos) address.erase(0, 7);
    if (!isWildcard(address)) {
        if (const auto it = interfaces.byAddress.find(address); it != interfaces.byAddress.end()) return it->second;
        // All of 127/8 and ::1 go through the loopback device.
        if (address.starts_with("127.") || address == "::1") {
            const auto lo = interfaces.byAddress.find(address == "::1" ? "::1" : "127.0.0.1");
            if (lo != interfaces.byAddress.end()) return lo->second;
        }
    }
    if (const auto it = interfaces.byIndex.find(socket.boundInterfaceIndex); it != interfaces.byIndex.end())
        return it->second;
    return std::nullopt;
}

std::optional<NettopStandIn::Options> NettopStandIn::parseArguments(const std::vector<std::string>& arguments,
                                                                    std::string& error)
{
    Options options;
    bool logging = false;
    std::unordered_set<std::string> selected;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        if (a == "-P" || a == "-n" || a == "-x") {
            if (a == "-P") options.perProcess = true;
        } else if (a == "-L" && hasValue) {
            if (arguments[++i] != "1") {
                error = "nettop: only one sample (-L 1) is supported\n";
                return std::nullopt;
            }
            logging = true;
        } else if (a == "-J" && hasValue) {
            for (const auto column : TextSplit::split(arguments[++i], ",", TextSplit::Empty::drop)) {
                if (AsciiText::lowercased(column) == "time") continue;
                const auto known = std::find_if(columnOrder.begin(), columnOrder.end(), [&](std::string_view c) {
                    return AsciiText::lowercased(c) == AsciiText::lowercased(column);
                });
                if (known == columnOrder.end()) {
                    error = fmt::format("nettop: unknown column {}\n", column);
                    return std::nullopt;
                }
                selected.insert(std::string(*known));
            }
        } else {
            error = fmt::format("nettop: unsupported option {}\n{}", a, usage);
            return std::nullopt;
        }
    }
    if (!logging) {
        error = fmt::format("nettop: only logging mode (-L) is supported\n{}", usage);
        return std::nullopt;
    }
    for (const auto column : columnOrder)
        if (selected.contains(std::string(column))) options.columns.emplace_back(column);
    return options;
}

std::vector<NettopStandIn::OwnedSocket> NettopStandIn::ownedSockets(const std::vector<InetSocket>& sockets,
                                                                    const SystemRoots& roots,
                                                                    const Interfaces& interfaces)
{
    std::unordered_set<uint64_t> inodes;
    for (const auto& s : sockets)
        if (s.inode) inodes.insert(s.inode);
    const auto owners = SocketOwners::read(roots.proc, &inodes);

    std::vector<OwnedSocket> out;
    std::unordered_map<int32_t, std::optional<std::string>> names;
    for (const auto& s : sockets) {
        const auto it = owners.pidsByInode.find(s.inode);
        if (!s.inode || it == owners.pidsByInode.end() || it->second.empty()) continue;
        const int32_t pid = it->second.front();  // a socket shared across fork counts under its lowest pid
        auto name = names.find(pid);
        if (name == names.end()) name = names.emplace(pid, processName(roots, pid)).first;
        if (!name->second) continue;  // the process is gone
        out.push_back({s, pid, *name->second, interfaceName(s, interfaces)});
    }
    std::stable_sort(out.begin(), out.end(), [](const OwnedSocket& a, const OwnedSocket& b) { return a.pid < b.pid; });
    return out;
}

std::string NettopStandIn::render(const Options& options, const std::vector<OwnedSocket>& sockets, std::string_view time)
{
    std::string out = "time,,";
    for (const auto& column : options.columns) out += column + ",";
    out += '\n';

    for (size_t first = 0; first < sockets.size();) {
        size_t end = first;
        Counters total;
        while (end < sockets.size() && sockets[end].pid == sockets[first].pid) {
            const Counters c = counters(sockets[end].socket);
            total.bytesIn += c.bytesIn;
            total.bytesOut += c.bytesOut;
            ++end;
        }
        const auto& owner = sockets[first];
        out += row(time, processRowName(owner), options.columns,
                   {{"bytes_in", std::to_string(total.bytesIn)}, {"bytes_out", std::to_string(total.bytesOut)}});
        if (!options.perProcess) {
            for (size_t i = first; i < end; ++i) {
                const InetSocket& s = sockets[i].socket;
                const Counters c = counters(s);
                std::map<std::string_view, std::string> values{{"interface", sockets[i].interface.value_or("")},
                                                               {"bytes_in", std::to_string(c.bytesIn)},
                                                               {"bytes_out", std::to_string(c.bytesOut)}};
                if (s.protocol == InetSocket::Protocol::tcp) {
                    values["state"] = stateText(s.state);
                    if (s.tcp && s.state != static_cast<uint8_t>(InetSocket::State::listen))
                        values["rtt_avg"] = fmt::format("{:.2f} ms", s.tcp->rttMicros / 1000.0);
                }
                out += row(time, descriptor(sockets[i]), options.columns, values);
            }
        }
        first = end;
    }
    return out;
}

std::string NettopStandIn::clockTime(Date date)
{
    const double seconds = date.timeIntervalSince1970();
    const double floor = std::floor(seconds);
    const auto whole = static_cast<time_t>(Numeric::saturatingInt64(floor));
    const auto micros = Numeric::saturatingInt32(std::min(999999.0, std::floor((seconds - floor) * 1e6)));
    tm local{};
    ::localtime_r(&whole, &local);
    return fmt::format("{:02}:{:02}:{:02}.{:06}", local.tm_hour, local.tm_min, local.tm_sec, micros);
}

StandInOutput NettopStandIn::run(const std::vector<std::string>& arguments, const SystemRoots& roots)
{
    std::string error;
    const auto options = parseArguments(arguments, error);
    if (!options) return StandInOutput::failure(error, 64);
    const Date now = SystemClock::shared().now();
    const auto sockets = ownedSockets(InetSocketReader::readAll(true), roots, Interfaces::read());
    return {render(*options, sockets, clockTime(now)), {}, 0};
}

}  // namespace zentrol
