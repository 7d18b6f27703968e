#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace zentrol {

struct ProxyTarget;

// A URL pattern the user typed. With a scheme it is matched against the full
// URL (a scheme and host alone cover every path); without one against the
// authority and path, and, when it names no path, as a host pattern.
struct URLPattern {
    std::string pattern;

    URLPattern() = default;
    // Typed text: trimmed, case kept.
    explicit URLPattern(std::string_view typed);

    bool matches(const ProxyTarget& target) const;

    // The host and the port the pattern text names.
    static std::string hostPart(std::string_view text);
    static std::optional<int64_t> portPart(std::string_view text);

    friend bool operator==(const URLPattern&, const URLPattern&) = default;
};

void to_json(nlohmann::json& json, const URLPattern& pattern);

}  // namespace zentrol
