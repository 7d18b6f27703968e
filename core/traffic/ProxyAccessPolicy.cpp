#include "core/traffic/ProxyAccessPolicy.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/common/UnicodeText.h"

namespace zentrol {
namespace {

using Address = ProxyAccessPolicy::Address;

std::optional<std::array<uint8_t, 4>> parseIPv4(std::string_view text)
{
    std::array<uint8_t, 4> bytes{};
    size_t index = 0;
    for (;;) {
        const size_t dot = text.find('.');
        const std::string_view piece = text.substr(0, dot);
        if (index >= 4 || piece.empty() || piece.size() > 3) return std::nullopt;
        int value = 0;
        for (char c : piece) {
            if (c < '0' || c > '9') return std::nullopt;
            value = value * 10 + (c - '0');
        }
        if (value > 255) return std::nullopt;
        bytes[index++] = static_cast<uint8_t>(value);
        if (dot == std::string_view::npos) break;
        text.remove_prefix(dot + 1);
    }
    if (index != 4) return std::nullopt;
    return bytes;
}

// One group: 1 to 4 characters read as base 16 the way the platform's
// integer reader does it (a leading "+", or "-" before a zero value).
std::optional<uint16_t> parseGroup(std::string_view piece)
{
    if (piece.empty() || piece.size() > 4) return std::nullopt;
    bool negative = false;
    if (piece.front() == '+' || piece.front() == '-') {
        negative = piece.front() == '-';
        piece.remove_prefix(1);
        if (piece.empty()) return std::nullopt;
    }
    unsigned value = 0;
    for (char c : piece) {
        unsigned digit = 0;
        if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
        else return std::nullopt;
        value = value * 16 + digit;
    }
    if (negative && value != 0) return std::nullopt;
    return static_cast<uint16_t>(value);
}

std::optional<std::vector<uint16_t>> parseGroups(std::string_view part)
{
    std::vector<uint16_t> groups;
    if (part.empty()) return groups;
    for (;;) {
        const size_t colon = part.find(':');
        const auto group = parseGroup(part.substr(0, colon));
        if (!group) return std::nullopt;
        groups.push_back(*group);
        if (colon == std::string_view::npos) return groups;
        part.remove_prefix(colon + 1);
    }
}

std::optional<Address> parseIPv6(std::string_view text)
{
    if (text.find(':') == std::string_view::npos || text.size() > 45) return std::nullopt;
    std::optional<std::array<uint8_t, 4>> tail;
    const size_t lastColon = text.rfind(':');
    if (text.substr(lastColon + 1).find('.') != std::string_view::npos) {
        tail = parseIPv4(text.substr(lastColon + 1));
        if (!tail) return std::nullopt;
        text = text.substr(0, lastColon + 1);
        if (!text.ends_with("::")) text.remove_suffix(1);
    }
    std::vector<std::string_view> parts;
    for (;;) {
        const size_t gap = text.find("::");
        parts.push_back(text.substr(0, gap));
        if (gap == std::string_view::npos) break;
        text.remove_prefix(gap + 2);
    }
    if (parts.size() > 2) return std::nullopt;
    const size_t needed = tail ? 6 : 8;
    std::vector<uint16_t> groups;
    const auto head = parseGroups(parts[0]);
    if (!head) return std::nullopt;
    if (parts.size() == 1) {
        if (head->size() != needed) return std::nullopt;
        groups = *head;
    } else {
        const auto rest = parseGroups(parts[1]);
        if (!rest || head->size() + rest->size() + 1 > needed) return std::nullopt;
        groups = *head;
        groups.resize(needed - rest->size(), 0);
        groups.insert(groups.end(), rest->begin(), rest->end());
    }
    Address address;
    address.size = 16;
    for (size_t i = 0; i < groups.size(); ++i) {
        address.bytes[2 * i] = static_cast<uint8_t>(groups[i] >> 8);
        address.bytes[2 * i + 1] = static_cast<uint8_t>(groups[i] & 0xFF);
    }
    if (tail) std::copy(tail->begin(), tail->end(), address.bytes.begin() + 12);
    return address;
}

}  // namespace

bool Address::isLoopback() const
{
    if (size == 4) return bytes[0] == 127;
    return std::all_of(bytes.begin(), bytes.begin() + 15, [](uint8_t b) { return b == 0; }) && bytes[15] == 1;
}

bool Address::isPrivate() const
{
    if (size == 4) {
        const uint8_t a = bytes[0], b = bytes[1];
        return a == 10 || (a == 100 && b >= 64 && b <= 127) || (a == 169 && b == 254) ||
               (a == 172 && b >= 16 && b <= 31) || (a == 192 && b == 168);
    }
    return bytes[0] == 0xFC || bytes[0] == 0xFD || (bytes[0] == 0xFE && bytes[1] >= 0x80 && bytes[1] <= 0xBF);
}

bool Address::isAllZero() const
{
    return std::all_of(bytes.begin(), bytes.begin() + size, [](uint8_t b) { return b == 0; });
}

std::optional<Address> ProxyAccessPolicy::parseAddress(std::string_view text)
{
    text = UnicodeText::trimmingHorizontalSpace(text);
    if (text.size() >= 2 && text.front() == '[' && text.back() == ']') text = text.substr(1, text.size() - 2);
    text = text.substr(0, text.find('%'));
    if (const auto v4 = parseIPv4(text)) {
        Address address;
        address.size = 4;
        std::copy(v4->begin(), v4->end(), address.bytes.begin());
        return address;
    }
    auto v6 = parseIPv6(text);
    if (!v6) return std::nullopt;
    const bool mapped = std::all_of(v6->bytes.begin(), v6->bytes.begin() + 10, [](uint8_t b) { return b == 0; }) &&
                        v6->bytes[10] == 0xFF && v6->bytes[11] == 0xFF;
    if (mapped) {
        Address address;
        address.size = 4;
        std::copy(v6->bytes.begin() + 12, v6->bytes.end(), address.bytes.begin());
        return address;
    }
    return v6;
}

bool ProxyAccessPolicy::isAllowedClient(std::string_view address, bool lanAllowed)
{
    const auto parsed = parseAddress(address);
    return parsed && (parsed->isLoopback() || (lanAllowed && parsed->isPrivate()));
}

bool ProxyAccessPolicy::isLoopbackClient(std::string_view address)
{
    const auto parsed = parseAddress(address);
    return parsed && parsed->isLoopback();
}

bool ProxyAccessPolicy::isLocalTarget(std::string_view host)
{
    std::string name = UnicodeText::lowercased(UnicodeText::trimmingHorizontalSpace(host));
    if (name.size() >= 2 && name.front() == '[' && name.back() == ']') name = name.substr(1, name.size() - 2);
    while (!name.empty() && name.back() == '.') name.pop_back();
    if (name.empty() || name == "localhost" || name.ends_with(".localhost")) return true;
    const auto parsed = parseAddress(name);
    return parsed && (parsed->isLoopback() || parsed->isAllZero());
}

}  // namespace zentrol
