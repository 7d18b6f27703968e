#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace zentrol {

// A host pattern the user typed: "*", "*.domain" (the domain and every name
// below it), a glob, or a plain host; any of them may end in ":port".
struct HostPattern {
    std::string pattern;

    HostPattern() = default;
    // Typed text: trimmed and lower-cased.
    explicit HostPattern(std::string_view typed);

    // 1 to 253 characters, each a letter, a digit or one of . - * : _ [ ].
    static bool isValid(std::string_view text);
    // The host is lower-cased here; the pattern is used as given.
    static bool matches(std::string_view pattern, std::string_view host, std::optional<int64_t> port);

    friend bool operator==(const HostPattern&, const HostPattern&) = default;
};

void to_json(nlohmann::json& json, const HostPattern& pattern);

}  // namespace zentrol
