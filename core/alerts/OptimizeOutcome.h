#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/alerts/OptimizePlan.h"
#include "core/system/MemoryPressure.h"

namespace zentrol {

// What applying one proposal did.
struct OptimizeOutcome {
    struct Status {
        enum class Kind { failed, done, stillRunning, cancelled };
        Kind kind = Kind::done;
        std::string reason;  // only for failed

        static Status failed(std::string reason) { return {Kind::failed, std::move(reason)}; }
        static Status done() { return {Kind::done, {}}; }
        static Status stillRunning() { return {Kind::stillRunning, {}}; }
        static Status cancelled() { return {Kind::cancelled, {}}; }

        friend bool operator==(const Status&, const Status&) = default;
    };

    std::string proposalID;
    OptimizeActionKind kind = OptimizeActionKind::purgeMemory;
    std::string name;
    Status status;

    const std::string& id() const { return proposalID; }
    // The outcome's line on the result screen: "Quit Preview", "Paused node", …
    std::string text() const;

    friend bool operator==(const OptimizeOutcome&, const OptimizeOutcome&) = default;
};

// The machine's memory before or after applying a plan.
struct MemoryMeasurement {
    uint64_t usedBytes = 0;
    uint64_t compressedBytes = 0;
    std::optional<uint64_t> swapUsedBytes;
    MemoryPressure pressure = MemoryPressure::normal;

    friend bool operator==(const MemoryMeasurement&, const MemoryMeasurement&) = default;
};

// The summary lines of the result screen.
struct OptimizeSummary {
    static std::string memoryLine(const std::optional<MemoryMeasurement>& before, const std::optional<MemoryMeasurement>& after);
    static std::optional<std::string> compressedLine(const std::optional<MemoryMeasurement>& before,
                                                     const std::optional<MemoryMeasurement>& after);
    // "2 of 3 actions done."
    static std::string actionsLine(const std::vector<OptimizeOutcome>& outcomes);
};

}  // namespace zentrol
