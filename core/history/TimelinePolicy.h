#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace zentrol {

// How far back the user keeps history; the raw value is the number of days.
enum class TimelineRetention : int { day = 1, week = 7, month = 30, quarter = 90 };

inline constexpr std::array allTimelineRetentions{TimelineRetention::day, TimelineRetention::week,
                                                  TimelineRetention::month, TimelineRetention::quarter};

constexpr std::optional<TimelineRetention> timelineRetentionFromRaw(int64_t days)
{
    for (TimelineRetention r : allTimelineRetentions)
        if (static_cast<int64_t>(r) == days) return r;
    return std::nullopt;
}

constexpr int days(TimelineRetention retention) { return static_cast<int>(retention); }
constexpr double seconds(TimelineRetention retention) { return days(retention) * 86400.0; }

constexpr std::string_view label(TimelineRetention retention)
{
    switch (retention) {
    case TimelineRetention::day: return "24 hours";
    case TimelineRetention::week: return "7 days";
    case TimelineRetention::month: return "30 days";
    case TimelineRetention::quarter: return "90 days";
    }
    return "24 hours";
}

// What compaction keeps: retention, roll-up windows and intervals (seconds)
// and the cap on the file's size.
struct TimelinePolicy {
    double retention = 0;
    double rawWindow = 0;
    double rollupInterval = 0;
    double offenderRawWindow = 0;
    double offenderRollupInterval = 0;
    int64_t maxBytes = 0;
    double archiveAge = 2'592'000;  // 30 days
    double archiveInterval = 900;
    double offenderArchiveInterval = 3600;

    TimelinePolicy() = default;
    constexpr TimelinePolicy(double retention, double rawWindow, double rollupInterval, double offenderRawWindow,
                             double offenderRollupInterval, int64_t maxBytes)
        : retention(retention), rawWindow(rawWindow), rollupInterval(rollupInterval),
          offenderRawWindow(offenderRawWindow), offenderRollupInterval(offenderRollupInterval), maxBytes(maxBytes)
    {
    }

    // What the app and the command line use: a day of full detail, minute
    // samples and ten-minute snapshots after that, at most 24 MiB.
    static constexpr TimelinePolicy standard(TimelineRetention retention)
    {
        return TimelinePolicy(seconds(retention), 86400, 60, 86400, 600, 25'165'824);
    }

    friend bool operator==(const TimelinePolicy&, const TimelinePolicy&) = default;
};

}  // namespace zentrol
