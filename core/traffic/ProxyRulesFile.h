#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/common/Expected.h"
#include "core/traffic/ProxyRuleSet.h"

namespace zentrol {

// The stored form of the rule set ("rules.json"): one JSON object whose ten
// keys are all required. A file that breaks the format is not read at all.
struct ProxyRulesFile {
    // Hosts and patterns the user typed: tens of thousands of them fit.
    static constexpr uint64_t maxFileBytes = 16ull << 20;

    enum class Failure { notJSON, missingKey, wrongType, badID, badAccessMode };

    struct Error {
        Failure failure = Failure::notJSON;
        std::string key;  // the key at fault, when there is one
        std::string message() const;
    };

    static Expected<ProxyRuleSet, Error> read(std::string_view text);
    // Compact JSON; optional rule fields are written only when present.
    static std::string write(const ProxyRuleSet& rules);
};

}  // namespace zentrol
