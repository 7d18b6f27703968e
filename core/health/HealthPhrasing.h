#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "core/health/HealthDiagnosis.h"

namespace zentrol {

using HealthConditionSet = std::set<HealthCondition>;
using HealthFocusMarks = std::map<HealthCondition, HealthHistory::FocusMark>;

// Every condition, for callers that diagnose one snapshot once.
HealthConditionSet allHealthConditionSet();

// Diagnoses a snapshot and writes its sentence.
struct HealthPhrasing {
    // The first considered condition present, in priority order; calm when none.
    static HealthDiagnosis diagnose(const HealthSnapshot& snapshot, const HealthFocusMarks& marks,
                                    const HealthConditionSet& considered);
    static HealthDiagnosis diagnose(const HealthSnapshot& snapshot)
    {
        return diagnose(snapshot, {}, allHealthConditionSet());
    }

    // `focusSeconds` is how long the focus app has been the cause, if known.
    static std::string sentence(HealthCondition condition, StatusLevel level, const HealthSnapshot& snapshot,
                                const std::optional<HealthApp>& focusApp, std::optional<double> focusSeconds);
};

// The number phrases inside health sentences; always with ".".
struct HealthFormat {
    // "12 min", "1 h 1 min", "2 h"
    static std::string elapsed(double seconds);
    // "a full core", "3 cores"; nothing below half a core.
    static std::optional<std::string> cores(std::optional<double> cpuPercent);
    // "512 MB", "3.0 GB", "10 GB"
    static std::string memory(uint64_t bytes);
    // "30 MB/s", "1.0 GB/s"
    static std::string diskRate(std::optional<double> bytesPerSecond);
};

}  // namespace zentrol
