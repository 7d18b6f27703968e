#include "core/traffic/DER.h"

#include <charconv>

#include <fmt/format.h>

namespace zentrol {
namespace {

std::string concatenated(const std::vector<std::string>& elements)
{
    std::string out;
    for (const auto& e : elements) out += e;
    return out;
}

// Big-endian bytes without leading zeros; nothing for 0.
std::string minimalBytes(uint64_t value)
{
    std::string out;
    for (; value > 0; value >>= 8) out.insert(out.begin(), static_cast<char>(value & 0xFF));
    return out;
}

void appendBase128(std::string& out, uint64_t arc)
{
    std::string groups(1, static_cast<char>(arc & 0x7F));
    for (arc >>= 7; arc > 0; arc >>= 7) groups.insert(groups.begin(), static_cast<char>(0x80 | (arc & 0x7F)));
    out += groups;
}

}  // namespace

std::string DER::length(uint64_t count)
{
    if (count < 128) return std::string(1, static_cast<char>(count));
    const std::string bytes = minimalBytes(count);
    return static_cast<char>(0x80 + bytes.size()) + bytes;
}

std::string DER::tlv(uint8_t tag, std::string_view content)
{
    std::string out(1, static_cast<char>(tag));
    out += length(content.size());
    out += content;
    return out;
}

std::string DER::sequence(const std::vector<std::string>& elements) { return tlv(0x30, concatenated(elements)); }

std::string DER::set(const std::vector<std::string>& elements) { return tlv(0x31, concatenated(elements)); }

std::string DER::context(uint8_t number, std::string_view content)
{
    return tlv(static_cast<uint8_t>(0xA0 | number), content);
}

std::string DER::null() { return std::string("\x05\x00", 2); }

std::string DER::boolean(bool value) { return value ? std::string("\x01\x01\xFF", 3) : std::string("\x01\x01\x00", 3); }

std::string DER::octetString(std::string_view bytes) { return tlv(0x04, bytes); }

std::string DER::bitString(std::string_view bytes) { return tlv(0x03, std::string(1, '\0') + std::string(bytes)); }

std::string DER::utf8String(std::string_view text) { return tlv(0x0C, text); }

std::string DER::printableString(std::string_view text) { return tlv(0x13, text); }

std::string DER::integer(std::string_view magnitude)
{
    const size_t first = magnitude.find_first_not_of('\0');
    if (first == std::string_view::npos) return tlv(0x02, std::string(1, '\0'));
    std::string content(magnitude.substr(first));
    // A set top bit would read as negative.
    if (static_cast<unsigned char>(content[0]) & 0x80) content.insert(content.begin(), '\0');
    return tlv(0x02, content);
}

std::string DER::integer(uint64_t value) { return integer(std::string_view(minimalBytes(value))); }

std::string DER::oid(std::string_view dotted)
{
    std::vector<uint64_t> arcs;
    for (size_t start = 0; start <= dotted.size();) {
        size_t dot = dotted.find('.', start);
        if (dot == std::string_view::npos) dot = dotted.size();
        uint64_t arc = 0;
        std::from_chars(dotted.data() + start, dotted.data() + dot, arc);
        arcs.push_back(arc);
        start = dot + 1;
    }
    std::string content;
    if (arcs.size() >= 2) {
        appendBase128(content, 40 * arcs[0] + arcs[1]);
        for (size_t k = 2; k < arcs.size(); ++k) appendBase128(content, arcs[k]);
    }
    return tlv(0x06, content);
}

std::string DER::time(Date date)
{
    const UTCDateFields utc = date.utcFields();
    const std::string rest =
        fmt::format("{:02d}{:02d}{:02d}{:02d}{:02d}Z", utc.month, utc.day, utc.hour, utc.minute, utc.second);
    if (utc.year >= 1950 && utc.year <= 2049) return tlv(0x17, fmt::format("{:02d}", utc.year % 100) + rest);
    return tlv(0x18, fmt::format("{:04d}", utc.year) + rest);
}

}  // namespace zentrol
