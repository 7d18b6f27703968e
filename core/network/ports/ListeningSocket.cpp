#include "core/network/ports/ListeningSocket.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <unordered_set>

#include "core/common/AsciiText.h"
#include "core/common/Collation.h"
#include "core/common/HashCombine.h"
#include "core/common/UnicodeText.h"
#include "core/common/Utf8.h"

namespace zentrol {
namespace {

bool isWildcard(std::string_view address) { return address == "*" || address == "::" || address == "0.0.0.0"; }

}  // namespace

std::string ListeningSocket::id() const
{
    return std::to_string(pid) + "-" + std::string(rawValue(proto)) + "-" + address + "-" + std::to_string(port);
}

std::string ListeningSocket::endpointText() const
{
    std::string host = address == "*" ? address : isIPv6 ? "[" + address + "]" : address;
    return host + ":" + std::to_string(port);
}

std::optional<std::string> ListeningSocket::browserURL() const
{
    if (proto != SocketProtocol::tcp) return std::nullopt;
    return "http://localhost:" + std::to_string(port);
}

bool ListeningSocket::isLoopback() const
{
    return address == "127.0.0.1" || address == "::1" || address.starts_with("127.");
}

std::string ListeningSocket::dedupKey() const
{
    return std::to_string(pid) + "-" + std::string(rawValue(proto)) + "-" + std::to_string(port) + "-" +
           (isWildcard(address) ? std::string("*") : address);
}

bool ListeningSocket::order(const ListeningSocket& a, const ListeningSocket& b)
{
    if (a.port != b.port) return a.port < b.port;
    if (a.proto != b.proto) return a.proto == SocketProtocol::tcp;
    if (a.pid != b.pid) return a.pid < b.pid;
    // UTF-8 byte order is Unicode scalar order.
    return a.address < b.address;
}

std::vector<ListeningSocket> ListeningSocket::deduplicated(std::vector<ListeningSocket> sockets)
{
    std::stable_sort(sockets.begin(), sockets.end(), order);
    std::unordered_set<std::string> seen;
    std::vector<ListeningSocket> out;
    out.reserve(sockets.size());
    for (auto& socket : sockets)
        if (seen.insert(socket.dedupKey()).second) out.push_back(std::move(socket));
    return out;
}

size_t ListeningSocketHash::operator()(const ListeningSocket& s) const
{
    size_t h = std::hash<int32_t>()(s.pid);
    hashCombine(h, s.processName);
    hashCombine(h, s.port);
    hashCombine(h, rawValue(s.proto));
    hashCombine(h, s.address);
    hashCombine(h, s.isIPv6);
    return h;
}

std::optional<uint16_t> PortQuery::parse(std::string_view text)
{
    const std::string lower = UnicodeText::lowercased(text);
    std::string lastRun, run;
    bool anyRun = false;
    for (char c : lower) {
        if (c >= '0' && c <= '9') {
            run += c;
        } else if (!run.empty()) {
            lastRun = std::move(run);
            run.clear();
            anyRun = true;
        }
    }
    if (!run.empty()) {
        lastRun = std::move(run);
        anyRun = true;
    }
    if (!anyRun) return std::nullopt;

    const bool hint = lower.find("port") != std::string::npos || lower.find(':') != std::string::npos ||
                      lower.find("localhost") != std::string::npos;
    if (!hint) {
        const auto trimmed = AsciiText::trimmed(lower);
        for (char32_t c : Utf8::decode(trimmed))
            if (c != ':' && !UnicodeText::isNumeric(c)) return std::nullopt;
    }

    int64_t value = 0;
    const auto [end, ec] = std::from_chars(lastRun.data(), lastRun.data() + lastRun.size(), value);
    if (ec != std::errc() || end != lastRun.data() + lastRun.size()) return std::nullopt;
    if (value <= 0 || value > 65535) return std::nullopt;
    return static_cast<uint16_t>(value);
}

std::vector<ListeningSocket> PortIndex::sockets(uint16_t port, const std::vector<ListeningSocket>& list)
{
    std::vector<ListeningSocket> out;
    for (const auto& s : list)
        if (s.port == port) out.push_back(s);
    return out;
}

std::vector<ListeningSocket> PortIndex::search(std::string_view query, const std::vector<ListeningSocket>& list)
{
    const auto trimmed = AsciiText::trimmed(query);
    if (trimmed.empty()) return list;

    if (const auto port = PortQuery::parse(trimmed)) {
        auto onPort = sockets(*port, list);
        if (!onPort.empty()) return onPort;
    }

    std::string_view digits = trimmed;
    while (!digits.empty() && digits.front() == ':') digits.remove_prefix(1);
    while (!digits.empty() && digits.back() == ':') digits.remove_suffix(1);
    std::vector<ListeningSocket> out;
    if (UnicodeText::isAllNumeric(digits)) {
        for (const auto& s : list)
            if (std::to_string(s.port).starts_with(digits)) out.push_back(s);
        return out;
    }

    const std::string folded = UnicodeText::folded(trimmed);
    for (const auto& s : list)
        if (UnicodeText::folded(s.processName).find(folded) != std::string::npos) out.push_back(s);
    return out;
}

}  // namespace zentrol
