#include "core/traffic/ProxyHost.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>

#include "core/common/ByteWords.h"
#include "core/common/UnicodeText.h"

namespace zentrol {
namespace {

using Address = ProxyHost::Address;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int digitValue(char c, int base)
{
    int value = 99;
    if (c >= '0' && c <= '9') value = c - '0';
    else if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
    return value < base ? value : -1;
}

// Four decimal numbers up to 255 without leading zeros: the address is
// written as addressText() would write it, and inet_aton reads it as the
// same address, so it is read here in the same pass.
std::optional<Address> canonicalIPv4(std::string_view text)
{
    Address address;
    address.size = 4;
    const char* p = text.data();
    const char* const end = p + text.size();
    for (size_t part = 0; part < 4; ++part) {
        if (part > 0) {
            if (p == end || *p != '.') return std::nullopt;
            ++p;
        }
        if (p == end || !isDigit(*p)) return std::nullopt;
        unsigned value = static_cast<unsigned>(*p++ - '0');
        // A part that starts with a "0" is that digit alone.
        if (value != 0)
            for (int more = 0; more < 2 && p != end && isDigit(*p); ++more)
                value = value * 10 + static_cast<unsigned>(*p++ - '0');
        if (value > 255) return std::nullopt;
        address.bytes[part] = static_cast<uint8_t>(value);
    }
    if (p != end) return std::nullopt;
    return address;
}

// IPv4 as inet_aton reads the whole text: one to four parts separated by
// dots, each decimal, octal after a leading "0" or hexadecimal after "0x";
// the last part fills the bytes the others left ("10.5" is 10.0.0.5,
// "167772165" is 10.0.0.5 too).
std::optional<Address> readIPv4(std::string_view text)
{
    std::array<uint32_t, 4> parts{};
    size_t count = 0;
    size_t i = 0;
    uint64_t value = 0;
    for (;;) {
        if (i >= text.size() || !isDigit(text[i])) return std::nullopt;
        int base = 10;
        if (text[i] == '0') {
            base = 8;
            if (i + 1 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
                // "0x" without a hexadecimal digit after it is a 0 followed
                // by an "x", which nothing accepts.
                if (i + 2 >= text.size() || digitValue(text[i + 2], 16) < 0) return std::nullopt;
                base = 16;
                i += 2;
            }
        }
        value = 0;
        for (; i < text.size(); ++i) {
            const int digit = digitValue(text[i], base);
            if (digit < 0) break;
            value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
            if (value > 0xFFFFFFFFu) return std::nullopt;
        }
        if (i < text.size() && text[i] == '.') {
            if (count >= 3 || value > 0xFF) return std::nullopt;
            parts[count++] = static_cast<uint32_t>(value);
            ++i;
            continue;
        }
        break;
    }
    if (i != text.size()) return std::nullopt;
    static constexpr std::array<uint64_t, 4> lastMax{0xFFFFFFFFu, 0xFFFFFFu, 0xFFFFu, 0xFFu};
    if (value > lastMax[count]) return std::nullopt;
    Address address;
    address.size = 4;
    for (size_t p = 0; p < count; ++p) address.bytes[p] = static_cast<uint8_t>(parts[p]);
    for (size_t b = 3; b >= count; --b) {
        address.bytes[b] = static_cast<uint8_t>(value & 0xFF);
        value >>= 8;
        if (b == 0) break;
    }
    return address;
}

// An interface name or number: what may follow the "%" of a link-local
// address.
bool isZone(std::string_view zone)
{
    return !zone.empty() && std::all_of(zone.begin(), zone.end(), [](char c) {
        return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_' || c == '.';
    });
}

}  // namespace

bool ProxyHost::holdsControl(std::string_view text)
{
    // Eight bytes at a time: every request's target and Host pass here.
    if (text.size() < 8) {
        return std::any_of(text.begin(), text.end(), [](char c) {
            const auto byte = static_cast<unsigned char>(c);
            return byte < 0x20 || byte == 0x7F;
        });
    }
    // (w - 0x20…) & ~w & 0x80… is non-zero exactly when a byte of w is below
    // 0x20, and the same over w ^ 0x7F… when one is DEL.
    using namespace ByteWords;
    return anyWord(text, [](uint64_t word) {
        const uint64_t del = word ^ (ones * 0x7F);
        return ((((word - ones * 0x20) & ~word) | ((del - ones) & ~del)) & highs) != 0;
    });
}

std::optional<ProxyHost> ProxyHost::read(std::string_view written)
{
    if (written.empty() || holdsControl(written)) return std::nullopt;
    std::string_view text = written;
    if (text.size() >= 2 && text.front() == '[' && text.back() == ']') text = text.substr(1, text.size() - 2);
    if (text.find(':') != std::string_view::npos) {
        const size_t percent = text.find('%');
        const std::string_view zone = percent == std::string_view::npos ? std::string_view() : text.substr(percent + 1);
        if (percent != std::string_view::npos && !isZone(zone)) return std::nullopt;
        const std::string_view bare = text.substr(0, percent);
        if (bare.empty() || bare.find_first_of("[] ") != std::string_view::npos) return std::nullopt;
        const auto address = ProxyAccessPolicy::parseAddress(bare);
        if (!address) return std::nullopt;
        std::string canonical = addressText(*address);
        // A zone names the interface of an IPv6 address; a folded IPv4
        // address has none.
        if (address->size == 16 && !zone.empty()) canonical += "%" + std::string(zone);
        return ProxyHost{std::move(canonical), address};
    }
    std::string name = UnicodeText::lowercased(text);
    if (name.ends_with('.')) name.pop_back();
    if (name.empty()) return std::nullopt;
    if (auto address = canonicalIPv4(name)) return ProxyHost{std::move(name), address};
    if (const auto address = readIPv4(name)) return ProxyHost{addressText(*address), address};
    return ProxyHost{std::move(name), std::nullopt};
}

std::optional<ProxyHost::Address> ProxyHost::readAddress(std::string_view written)
{
    auto host = read(written);
    if (!host) return std::nullopt;
    return host->address;
}

std::string ProxyHost::addressText(const Address& address)
{
    // Written by hand: this runs for every proxied request.
    const auto appendNumber = [](std::string& out, unsigned value, int base) {
        std::array<char, 8> digits{};
        const auto written = std::to_chars(digits.data(), digits.data() + digits.size(), value, base);
        out.append(digits.data(), written.ptr);
    };
    if (address.size == 4) {
        std::string out;
        for (size_t i = 0; i < 4; ++i) {
            if (i > 0) out += '.';
            appendNumber(out, address.bytes[i], 10);
        }
        return out;
    }
    std::array<unsigned, 8> groups{};
    for (size_t i = 0; i < 8; ++i) groups[i] = (unsigned{address.bytes[2 * i]} << 8) | address.bytes[2 * i + 1];
    // The longest run of two or more zero groups (the first of equals)
    // becomes "::".
    size_t bestStart = 8, bestLength = 0;
    for (size_t i = 0; i < 8;) {
        if (groups[i] != 0) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < 8 && groups[end] == 0) ++end;
        if (end - i > bestLength && end - i >= 2) {
            bestStart = i;
            bestLength = end - i;
        }
        i = end;
    }
    std::string out;
    for (size_t i = 0; i < 8; ++i) {
        if (i == bestStart) {
            out += "::";
            i += bestLength - 1;
            continue;
        }
        if (!out.empty() && !out.ends_with(':')) out += ':';
        appendNumber(out, groups[i], 16);
    }
    return out;
}

}  // namespace zentrol
