#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zentrol {

struct PingResult {
    int64_t transmitted = 0;
    int64_t received = 0;
    // All three present or all absent.
    std::optional<double> minMs;
    std::optional<double> avgMs;
    std::optional<double> maxMs;

    // 1 when nothing was sent; not clamped.
    double lossFraction() const;

    friend bool operator==(const PingResult&, const PingResult&) = default;
};

struct PingParser {
    // Three probes 0.3 s apart, at most 4 s in all, summary only.
    static std::vector<std::string> arguments(std::string_view host);
    // A host name or numeric address that cannot pass for an option.
    static bool isValidHost(std::string_view host);
    // None without a "packets transmitted" line.
    static std::optional<PingResult> parse(std::string_view text);
};

}  // namespace zentrol
