#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace zentrol {

// JSON in and out without exceptions. Writing refuses NaN and infinities:
// nlohmann writes them as null, which reads back as something else.
struct JsonText {
    // Nothing when the text is not JSON.
    static std::optional<nlohmann::json> parse(std::string_view text);
    // Compact text; nothing when a number has no JSON form. Malformed UTF-8
    // in strings is written as U+FFFD rather than failing.
    static std::optional<std::string> dump(const nlohmann::json& value);
    static bool hasOnlyFiniteNumbers(const nlohmann::json& value);

    // Members of an object, with null counting as absent.
    static const nlohmann::json* member(const nlohmann::json& object, std::string_view key);
    // A whole number in 32 or 64 bits: an integer, or a float with no fraction.
    static std::optional<int64_t> integer(const nlohmann::json& value);
};

}  // namespace zentrol
