#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/Date.h"

namespace zentrol {

// What the app hands the widget: a health line, the tiles, the busiest apps
// and an hour of CPU history. Built in the app, read by the widget program:
// core/widget links nothing of core, using only header-only parts of core/common.
struct ZentrolWidgetSnapshot {
    struct Metric {
        std::string tag;  // "CPU", "MEM", "DISK", "NET", "GPU", "TEMP"; readers look metrics up by tag
        std::string value;
        std::string detail;
        int64_t level = 0;  // StatusLevel raw value
        std::optional<double> fraction;  // meter fill 0…1

        friend bool operator==(const Metric&, const Metric&) = default;
    };

    struct App {
        std::string name;
        double cpuPercent = 0;  // 100 = one core

        friend bool operator==(const App&, const App&) = default;
    };

    static constexpr int64_t currentVersion = 1;
    static constexpr double staleAfter = 600;
    static constexpr size_t maxTopApps = 5;
    static constexpr size_t maxHistory = 60;

    int64_t version = currentVersion;
    Date generated;
    std::string healthSentence;
    int64_t healthLevel = 0;
    std::vector<Metric> metrics;
    std::vector<App> topApps;
    std::vector<double> cpuHistory;  // oldest first

    // The empty snapshot: version 1, generated at 0 s since 1970, nothing else.
    ZentrolWidgetSnapshot() = default;
    // Keeps the first five apps and the last sixty history values.
    ZentrolWidgetSnapshot(Date generated, std::string healthSentence, int64_t healthLevel, std::vector<Metric> metrics,
                          std::vector<App> topApps, std::vector<double> cpuHistory);

    static ZentrolWidgetSnapshot empty() { return {}; }
    // Fixed content for galleries and previews.
    static ZentrolWidgetSnapshot preview(Date now);

    const Metric* metric(std::string_view tag) const;
    bool isEmpty() const { return metrics.empty(); }
    // More than ten minutes old; a snapshot from the future is never stale.
    bool isStale(Date now) const { return now - generated > staleAfter; }
    // What the widget shows, without the date, the history or the meter fills:
    // two snapshots with the same key look the same.
    std::string displayKey() const;

    friend bool operator==(const ZentrolWidgetSnapshot&, const ZentrolWidgetSnapshot&) = default;
};

}  // namespace zentrol
