#include "core/system/SMCValue.h"

#include <bit>
#include <cmath>
#include <limits>

#include "core/common/Numeric.h"

namespace zentrol {

namespace {

uint32_t bigEndian(std::span<const uint8_t> bytes, size_t count)
{
    uint32_t v = 0;
    for (size_t i = 0; i < count; ++i) v = (v << 8) | bytes[i];
    return v;
}

std::vector<uint8_t> bigEndianBytes(uint64_t v, size_t count)
{
    std::vector<uint8_t> out(count);
    for (size_t i = 0; i < count; ++i) out[count - 1 - i] = static_cast<uint8_t>(v >> (8 * i));
    return out;
}

// The three one-byte and float types are also reported without their blank.
bool is(std::string_view type, std::string_view full)
{
    return type == full || (full.back() == ' ' && type == full.substr(0, 3));
}

// An integer in 0…max after rounding, with the range checked before rounding.
std::optional<std::vector<uint8_t>> unsignedBytes(double value, double max, size_t count)
{
    if (value < 0 || value > max) return std::nullopt;
    const auto rounded = Numeric::exactUInt64(Numeric::nearest(value));
    if (!rounded || static_cast<double>(*rounded) > max) return std::nullopt;
    return bigEndianBytes(*rounded, count);
}

}  // namespace

std::optional<double> SMCValue::decode(std::string_view type, std::span<const uint8_t> bytes)
{
    auto need = [&](size_t n) { return bytes.size() >= n; };
    const auto u16 = [&] { return static_cast<double>(bigEndian(bytes, 2)); };
    const auto s16 = [&] { return static_cast<double>(static_cast<int16_t>(bigEndian(bytes, 2))); };

    if (is(type, "ui8 ")) return need(1) ? std::optional<double>(bytes[0]) : std::nullopt;
    if (is(type, "si8 ")) return need(1) ? std::optional<double>(static_cast<int8_t>(bytes[0])) : std::nullopt;
    if (is(type, "flt ")) {
        if (!need(4)) return std::nullopt;
        const uint32_t bits = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                              static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
        const double v = std::bit_cast<float>(bits);
        return std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
    }
    if (type == "ui32") return need(4) ? std::optional<double>(bigEndian(bytes, 4)) : std::nullopt;

    struct Fixed {
        std::string_view type;
        bool isSigned;
        double scale;
    };
    static constexpr Fixed twoByte[] = {
        {"ui16", false, 1},         {"si16", true, 1},      {"fpe2", false, 0.25},    {"fp88", false, 0.00390625},
        {"sp78", true, 0.00390625}, {"sp87", true, 0.0078125}, {"sp96", true, 0.015625}, {"sp5a", true, 0.0009765625},
    };
    for (const Fixed& f : twoByte) {
        if (type != f.type) continue;
        if (!need(2)) return std::nullopt;
        return (f.isSigned ? s16() : u16()) * f.scale;
    }
    return std::nullopt;
}

std::optional<std::vector<uint8_t>> SMCValue::encode(double value, std::string_view type)
{
    if (!std::isfinite(value)) return std::nullopt;
    if (is(type, "ui8 ")) return unsignedBytes(value, 255, 1);
    if (type == "ui16") return unsignedBytes(value, 65535, 2);
    if (type == "ui32") return unsignedBytes(value, 4294967295.0, 4);
    if (type == "fpe2") return unsignedBytes(Numeric::nearest(value * 4), 65535, 2);
    if (is(type, "flt ")) {
        // A value beyond single precision would be written as infinity.
        if (std::fabs(value) > std::numeric_limits<float>::max()) return std::nullopt;
        const uint32_t bits = std::bit_cast<uint32_t>(static_cast<float>(value));
        return std::vector<uint8_t>{static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8),
                                    static_cast<uint8_t>(bits >> 16), static_cast<uint8_t>(bits >> 24)};
    }
    return std::nullopt;
}

}  // namespace zentrol
