#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/common/NumberStyle.h"

namespace zentrol {

struct DisplayUnits;

// Numbers into short display text: one rule wherever a number is shown.
// Absent and non-finite inputs give the placeholder "—".
struct ZentrolFormat {
    static constexpr std::string_view placeholder = "—";

    static std::string bytes(std::optional<uint64_t> count);
    static std::string bytes(std::optional<uint64_t> count, const NumberStyle& style);
    static std::string byteRate(std::optional<double> bytesPerSec);
    static std::string byteRate(std::optional<double> bytesPerSec, const NumberStyle& style);
    static std::string compactByteRate(std::optional<double> bytesPerSec);
    static std::string duration(double seconds);
    static std::string percent(double fraction);
    static std::string optionalPercent(std::optional<double> fraction);
    // In the user's CPU scale, without a percent sign.
    static std::string cpuPercent(std::optional<double> percentOfOneCore);
    static std::string cpuPercent(std::optional<double> percentOfOneCore, const DisplayUnits& units,
                                  const NumberStyle& style);
    // `format` is a printf format with one double conversion.
    static std::string number(std::optional<double> value, std::string_view format);
    // The same in a style resolved once, for callers that format many figures.
    static std::string number(std::optional<double> value, std::string_view format, const NumberStyle& style);
    // What "%.<places>f" prints, in `style`.
    static std::string decimal(std::optional<double> value, int places, const NumberStyle& style);
    static std::string watts(std::optional<double> value) { return number(value, "%.1f W"); }
    static std::string decimal(std::optional<double> value) { return number(value, "%.1f"); }
    static std::string integer(std::optional<int64_t> value);
};

}  // namespace zentrol
