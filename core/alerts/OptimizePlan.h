#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/Date.h"
#include "core/common/EnumRaw.h"

namespace zentrol {

enum class OptimizeActionKind { quitIdleApp, pauseRunaway, quitOrphanedHelpers, purgeMemory };

constexpr std::string_view rawValue(OptimizeActionKind kind)
{
    switch (kind) {
    case OptimizeActionKind::quitIdleApp: return "quitIdleApp";
    case OptimizeActionKind::pauseRunaway: return "pauseRunaway";
    case OptimizeActionKind::quitOrphanedHelpers: return "quitOrphanedHelpers";
    case OptimizeActionKind::purgeMemory: return "purgeMemory";
    }
    return "purgeMemory";
}

// The heading of the kind's group in the Optimize list.
constexpr std::string_view title(OptimizeActionKind kind)
{
    switch (kind) {
    case OptimizeActionKind::quitIdleApp: return "Quit idle apps";
    case OptimizeActionKind::pauseRunaway: return "Pause runaway background processes";
    case OptimizeActionKind::quitOrphanedHelpers: return "Close leftover helpers";
    case OptimizeActionKind::purgeMemory: return "Free inactive memory";
    }
    return "";
}

template <>
struct EnumCases<OptimizeActionKind> {
    static constexpr std::array all{OptimizeActionKind::quitIdleApp, OptimizeActionKind::pauseRunaway,
                                    OptimizeActionKind::quitOrphanedHelpers, OptimizeActionKind::purgeMemory};
};

// One process an action touches, with the start time it had when the plan
// was made, so the executor can tell when its pid was reused meanwhile.
struct OptimizeMember {
    int32_t pid = 0;
    std::optional<Date> startTime;

    friend bool operator==(const OptimizeMember&, const OptimizeMember&) = default;
};

// One action the user can tick.
struct OptimizeProposal {
    OptimizeActionKind kind = OptimizeActionKind::purgeMemory;
    std::string name;
    int32_t pid = 0;  // 0 for the memory purge
    std::optional<Date> startTime;
    std::vector<int32_t> pids;            // every process touched, empty for the purge
    std::vector<OptimizeMember> members;  // the same processes with their start times
    std::string detail;
    std::optional<std::string> caution;
    std::optional<uint64_t> measuredBytes;
    bool selectedByDefault = false;

    // "quitIdleApp-4242-Preview"
    std::string id() const { return std::string(rawValue(kind)) + "-" + std::to_string(pid) + "-" + name; }

    friend bool operator==(const OptimizeProposal&, const OptimizeProposal&) = default;
};

// Advice the planner cannot carry out itself.
struct OptimizeSuggestion {
    std::string name;
    std::string detail;
    std::optional<std::string> plistPath;
    std::optional<int32_t> pid;

    std::string id() const { return plistPath ? *plistPath : name; }

    friend bool operator==(const OptimizeSuggestion&, const OptimizeSuggestion&) = default;
};

// An app that was considered and left alone.
struct OptimizeSkipped {
    std::string name;
    std::string reason;
    std::optional<uint64_t> memoryBytes;

    const std::string& id() const { return name; }

    friend bool operator==(const OptimizeSkipped&, const OptimizeSkipped&) = default;
};

struct OptimizePlan {
    std::vector<OptimizeProposal> proposals;
    std::vector<OptimizeSuggestion> suggestions;
    std::vector<OptimizeSkipped> skipped;

    std::set<std::string> defaultSelection() const;
    // Only the memory purge (or nothing) is proposed and nothing is suggested.
    bool hasNothingToDo() const;

    friend bool operator==(const OptimizePlan&, const OptimizePlan&) = default;
};

}  // namespace zentrol
