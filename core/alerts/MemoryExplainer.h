#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/system/MemoryPressure.h"
#include "core/system/ThermalLevel.h"

namespace zentrol {

// Plain-word glossaries and verdicts for the memory and CPU insight panels.
struct MemoryExplainer {
    struct Item {
        std::string term;
        std::string meaning;

        const std::string& id() const { return term; }
        friend bool operator==(const Item&, const Item&) = default;
    };

    static const std::vector<Item>& items();
    // Whether the current state is a problem, in one sentence.
    static std::string verdict(MemoryPressure pressure, std::optional<uint64_t> swapUsedBytes,
                               std::optional<uint64_t> totalBytes);
};

struct CPUExplainer {
    static const std::vector<MemoryExplainer::Item>& items();
    // `load` is the share of the whole CPU in use, 0 to 1.
    static std::string verdict(std::optional<double> load, ThermalLevel thermal);
};

}  // namespace zentrol
