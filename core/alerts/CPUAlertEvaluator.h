#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/common/Date.h"
#include "core/process/ProcessRow.h"

namespace zentrol {

// The single CPU alert of the first stored form. Built only through `make`,
// which keeps every number in range.
struct CPUAlertRule {
    static constexpr std::pair<double, double> thresholdRange{5, 1600};
    static constexpr std::pair<double, double> durationRange{1, 3600};

    bool isEnabled = false;
    double thresholdPercent = 80;
    double durationSeconds = 30;
    double cooldownSeconds = 300;

    // Non-finite values become 80 %, 30 s and 300 s; the rest are clamped
    // (the cooldown only to 0 or more).
    static CPUAlertRule make(bool isEnabled, double thresholdPercent, double durationSeconds, double cooldownSeconds);

    friend bool operator==(const CPUAlertRule&, const CPUAlertRule&) = default;
};

struct CPUAlertEvent {
    int32_t pid = 0;
    std::string name;
    double cpuPercent = 0;
    double sustainedSeconds = 0;

    std::string title() const { return "High CPU: " + name; }
    // "node (PID 812) has used 250.0 % CPU for 1m 05s."
    std::string message() const;

    friend bool operator==(const CPUAlertEvent&, const CPUAlertEvent&) = default;
};

// Steps once per tick over the process rows; a streak is back-dated to the
// previous tick, fires once, and a per-process cooldown separates two alerts.
struct CPUAlertEvaluator {
    struct Track {
        std::optional<Date> startTime;
        std::optional<Date> streakStart;
        bool alertedThisStreak = false;
        std::optional<Date> lastAlert;

        friend bool operator==(const Track&, const Track&) = default;
    };

    PidMap<Track> tracks;
    std::optional<Date> lastTickDate;

    void reset() { *this = {}; }
    std::vector<CPUAlertEvent> evaluate(const std::vector<ProcessRow>& rows, const CPUAlertRule& rule, Date now);
};

}  // namespace zentrol
