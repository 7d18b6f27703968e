#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace zentrol {

// Conversions from double that never reach undefined behaviour: NaN gives 0
// (or nothing, for the optional forms), out-of-range values saturate.
struct Numeric {
    // The integer nearest to x, halves going away from zero.
    static double nearest(double x) { return std::round(x); }

    static int64_t saturatingInt64(double x)
    {
        if (std::isnan(x)) return 0;
        if (x >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
        if (x <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
        return static_cast<int64_t>(x);
    }
    static uint64_t saturatingUInt64(double x)
    {
        if (std::isnan(x) || x <= 0) return 0;
        if (x >= 18446744073709551615.0) return std::numeric_limits<uint64_t>::max();
        return static_cast<uint64_t>(x);
    }
    static int32_t saturatingInt32(double x)
    {
        if (std::isnan(x)) return 0;
        if (x >= 2147483647.0) return std::numeric_limits<int32_t>::max();
        if (x <= -2147483648.0) return std::numeric_limits<int32_t>::min();
        return static_cast<int32_t>(x);
    }
    // a + b, held at the type's limits instead of overflowing.
    static int64_t saturatingAdd(int64_t a, int64_t b)
    {
        int64_t sum = 0;
        if (!__builtin_add_overflow(a, b, &sum)) return sum;
        return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    }

    // Exactly representable in the target type, or nothing.
    static std::optional<int64_t> exactInt64(double x)
    {
        if (!std::isfinite(x) || x < -9223372036854775808.0 || x >= 9223372036854775808.0) return std::nullopt;
        return static_cast<int64_t>(x);
    }
    static std::optional<uint64_t> exactUInt64(double x)
    {
        if (!std::isfinite(x) || x < 0 || x >= 18446744073709551616.0) return std::nullopt;
        return static_cast<uint64_t>(x);
    }

    // printf's "%.Nf" without the C locale: always a "." and the exact
    // binary value rounded to the nearest, ties to even.
    static std::string fixed(double x, int precision);

    // A printf format with one double conversion ("%.1f W", "%5.2f%%"),
    // formatted without the C locale. Other conversions are written as text.
    static std::string printfDouble(std::string_view format, double x);

    // A whole decimal number as typed: an optional "+" or "-", then one or
    // more ASCII digits and nothing else; nothing when it overflows 64 bits.
    static std::optional<int64_t> parseDecimal(std::string_view text);
};

}  // namespace zentrol
