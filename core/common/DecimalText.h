#pragma once

#include <charconv>
#include <concepts>
#include <limits>
#include <optional>
#include <string_view>
#include <type_traits>

namespace zentrol {

// Whole numbers as tools print them: an optional "+" or "-", then at least
// one ASCII digit and nothing else, within the type's range. An unsigned type
// takes "-" only before a zero ("-0" is 0).
struct DecimalText {
    template <std::integral T>
    static std::optional<T> parse(std::string_view text)
    {
        bool negative = false;
        if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
            negative = text.front() == '-';
            text.remove_prefix(1);
        }
        if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
        using Magnitude = std::make_unsigned_t<T>;
        Magnitude magnitude = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
        if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
        if constexpr (std::is_signed_v<T>) {
            constexpr auto max = static_cast<Magnitude>(std::numeric_limits<T>::max());
            if (!negative) {
                if (magnitude > max) return std::nullopt;
                return static_cast<T>(magnitude);
            }
            if (magnitude > max + 1) return std::nullopt;
            if (magnitude == max + 1) return std::numeric_limits<T>::min();
            return static_cast<T>(-static_cast<T>(magnitude));
        } else {
            if (negative && magnitude != 0) return std::nullopt;
            return magnitude;
        }
    }
};

}  // namespace zentrol
