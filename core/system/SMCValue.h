#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zentrol {

// Decoded SMC values by key, as the sensor builders take them.
using SMCKeyValues = std::map<std::string, double, std::less<>>;

// The byte forms of SMC values. Everything is big-endian except "flt ", which
// is the host's little-endian float.
struct SMCValue {
    // Nothing for an unknown type or too few bytes; extra bytes are ignored.
    static std::optional<double> decode(std::string_view dataType, std::span<const uint8_t> bytes);
    // Only the types fans are written with; nothing when the value does not fit.
    static std::optional<std::vector<uint8_t>> encode(double value, std::string_view dataType);
};

}  // namespace zentrol
