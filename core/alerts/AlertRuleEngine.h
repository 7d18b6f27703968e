#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/alerts/AlertFiring.h"
#include "core/alerts/AlertRuleSet.h"
#include "core/alerts/AlertStreaks.h"
#include "core/common/Date.h"
#include "core/process/ProcessRow.h"

namespace zentrol {

// One process as the per-process engine sees it.
struct AlertInput {
    int32_t pid = 0;
    std::string name;
    std::optional<std::string> appName;
    std::optional<Date> startTime;
    std::optional<double> cpuPercent;      // 100 per fully busy core
    std::optional<uint64_t> memoryBytes;
    std::optional<double> diskWriteRate;   // bytes per second

    // The app name, or the process name when the process belongs to no app.
    const std::string& app() const { return appName ? *appName : name; }
    // The footprint (else resident memory) and the disk-write rate of a row.
    static AlertInput fromRow(const ProcessRow& row, std::optional<std::string> appName);

    friend bool operator==(const AlertInput&, const AlertInput&) = default;
};

// Watches every process for high CPU, disk-write bursts and memory growth.
// A value stepped by its owner with the rule set and the tick's date.
struct AlertRuleEngine {
    // One level of the memory window: `bytes` strictly increases from the
    // first entry to the last, so the first holds the lowest memory within
    // the rule's duration.
    struct MemoryLow {
        Date since;
        Date last;
        uint64_t bytes = 0;

        friend bool operator==(const MemoryLow&, const MemoryLow&) = default;
    };

    struct Track {
        std::optional<Date> startTime;
        Date firstSeen;
        // cpu and diskWrite streaks; memoryGrowth uses only `alerted` and `lastAlert`.
        AlertStreaks<AlertKind> alerts;
        std::vector<MemoryLow> memory;

        friend bool operator==(const Track&, const Track&) = default;
    };

    PidMap<Track> tracks;  // every process of the last call
    std::optional<Date> lastTickDate;

    void reset() { *this = {}; }
    // Per input, in input order: at most one cpu, one diskWrite and one
    // memoryGrowth firing. Processes missing from `inputs` are forgotten.
    std::vector<AlertFiring> evaluate(const std::vector<AlertInput>& inputs, const AlertRuleSet& rules, Date now);
};

}  // namespace zentrol
