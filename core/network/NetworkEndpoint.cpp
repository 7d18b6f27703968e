#include "core/network/NetworkEndpoint.h"

#include <algorithm>
#include <vector>

#include <nlohmann/json.hpp>
#include <unicode/uchar.h>

#include "core/common/AsciiText.h"
#include "core/common/DecimalText.h"
#include "core/common/HashCombine.h"
#include "core/common/TextSplit.h"
#include "core/common/UnicodeText.h"
#include "core/common/Utf8.h"

namespace zentrol {
namespace {

// The non-empty pieces between dots.
std::vector<std::string_view> dottedParts(std::string_view text)
{
    return TextSplit::split(text, ".", TextSplit::Empty::drop);
}

bool hasFourDottedParts(std::string_view text) { return dottedParts(text).size() == 4; }

// The last group of an IPv6 head may be a zone ("1%en0"): hex digits, "%",
// letters and numbers only.
bool isPlainGroup(std::string_view group)
{
    for (const char32_t c : Utf8::decode(group))
        if (c != '%' && !u_isalpha(static_cast<UChar32>(c)) && !UnicodeText::isNumeric(c)) return false;
    return true;
}

std::string zoneFreeLowercased(std::string_view address)
{
    return AsciiText::lowercased(address.substr(0, address.find('%')));
}

}  // namespace

NetworkEndpoint::PortText NetworkEndpoint::parsePort(std::string_view text)
{
    if (text == "*") return {PortText::Kind::wildcard, 0};
    if (const auto port = DecimalText::parse<uint16_t>(text)) return {PortText::Kind::port, *port};
    return {};
}

std::optional<NetworkEndpoint> NetworkEndpoint::parse(std::string_view raw)
{
    const std::string_view text = AsciiText::trimmed(raw);
    if (text.empty()) return std::nullopt;
    const auto withPort = [](std::string_view address, PortText port) -> std::optional<NetworkEndpoint> {
        if (port.kind == PortText::Kind::invalid) return std::nullopt;
        return NetworkEndpoint{std::string(address),
                               port.kind == PortText::Kind::port ? std::optional<uint16_t>(port.port) : std::nullopt};
    };

    if (text.front() == '[') {
        const size_t close = text.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        const std::string_view address = text.substr(1, close - 1);
        if (close + 1 == text.size()) return NetworkEndpoint{std::string(address), std::nullopt};
        if (text[close + 1] != ':' && text[close + 1] != '.') return std::nullopt;
        return withPort(address, parsePort(text.substr(close + 2)));
    }

    const auto colons = std::count(text.begin(), text.end(), ':');
    if (colons == 0) {
        if (text == "*") return NetworkEndpoint{"*", std::nullopt};
        const size_t dot = text.rfind('.');
        if (dot == std::string_view::npos) return std::nullopt;
        const std::string_view address = text.substr(0, dot);
        if (address != "*" && !hasFourDottedParts(address)) return std::nullopt;
        return withPort(address, parsePort(text.substr(dot + 1)));
    }
    if (colons == 1) {
        const size_t colon = text.find(':');
        if (colon == 0) return std::nullopt;
        return withPort(text.substr(0, colon), parsePort(text.substr(colon + 1)));
    }

    // IPv6 as nettop prints it, with "." before the port.
    const NetworkEndpoint whole{std::string(text), std::nullopt};
    const size_t dot = text.rfind('.');
    if (dot == std::string_view::npos) return whole;
    const PortText port = parsePort(text.substr(dot + 1));
    if (port.kind == PortText::Kind::invalid) return whole;
    const std::string_view head = text.substr(0, dot);
    std::string_view group;
    for (size_t end = head.size(); end > 0;) {
        const size_t colon = head.rfind(':', end - 1);
        const size_t start = colon == std::string_view::npos ? 0 : colon + 1;
        if (end > start) {
            group = head.substr(start, end - start);
            break;
        }
        if (colon == std::string_view::npos) break;
        end = colon;
    }
    const bool headIsAddress = group.find('.') != std::string_view::npos ? hasFourDottedParts(group) : isPlainGroup(group);
    return headIsAddress ? withPort(head, port) : whole;
}

bool NetworkEndpoint::isWildcardAddress(std::string_view address)
{
    return address == "*" || address.empty() || address == "0.0.0.0" || address == "::";
}

bool NetworkEndpoint::isWildcardAddress() const { return isWildcardAddress(address); }

std::string NetworkEndpoint::addressWithoutZone() const { return address.substr(0, address.find('%')); }

bool NetworkEndpoint::isLoopbackAddress(std::string_view address)
{
    const std::string z = zoneFreeLowercased(address);
    return z.starts_with("127.") || z == "::1" || z == "localhost" || z.starts_with("::ffff:127.");
}

bool NetworkEndpoint::isLoopback() const { return isLoopbackAddress(address); }

bool NetworkEndpoint::isLocalNetwork() const
{
    if (isLoopback()) return true;
    const std::string z = zoneFreeLowercased(address);
    if (z.starts_with("fe80:") || z.starts_with("fc") || z.starts_with("fd")) return z.find(':') != std::string::npos;
    std::vector<int64_t> numbers;
    for (const auto part : dottedParts(z))
        if (const auto n = DecimalText::parse<int64_t>(part)) numbers.push_back(*n);
    if (numbers.size() != 4) return false;
    const int64_t a = numbers[0], b = numbers[1];
    return a == 10 || (a == 100 && b >= 64 && b <= 127) || (a == 169 && b == 254) || (a == 172 && b >= 16 && b <= 31) ||
           (a == 192 && b == 168);
}

std::string NetworkEndpoint::description() const
{
    std::string out = isIPv6() ? "[" + address + "]" : address;
    out += ':';
    out += port ? std::to_string(*port) : "*";
    return out;
}

bool operator<(const NetworkEndpoint& a, const NetworkEndpoint& b)
{
    if (a.address == b.address) return a.port.value_or(0) < b.port.value_or(0);
    return a.address < b.address;
}

size_t NetworkEndpointHash::operator()(const NetworkEndpoint& e) const
{
    size_t h = std::hash<std::string>()(e.address);
    hashCombine(h, e.port.has_value());
    hashCombine(h, e.port.value_or(0));
    return h;
}

void to_json(nlohmann::json& j, const NetworkEndpoint& e)
{
    j = nlohmann::json{{"address", e.address}};
    if (e.port) j["port"] = *e.port;
}

void from_json(const nlohmann::json& j, NetworkEndpoint& e)
{
    e.address = j.at("address").get<std::string>();
    const auto port = j.find("port");
    if (port == j.end() || port->is_null()) {
        e.port = std::nullopt;
        return;
    }
    if (!port->is_number_unsigned() || port->get<uint64_t>() > 65535)
        throw nlohmann::json::type_error::create(302, "port is not a port number", &j);
    e.port = port->get<uint16_t>();
}

}  // namespace zentrol
