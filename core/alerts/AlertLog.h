#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/alerts/AlertFiring.h"
#include "core/common/ZonedCalendar.h"
#include "core/common/Date.h"

namespace zentrol {

// One logged alert. The kind stays text, so an entry of a kind this build
// does not know survives reading and writing.
struct AlertLogEntry {
    Date date;
    std::string kind;
    std::string app;
    std::string process;
    int32_t pid = 0;
    double value = 0;
    double sustainedSeconds = 0;
    std::string title;
    std::string body;

    static AlertLogEntry fromFiring(const AlertFiring& firing, Date date);
    std::optional<AlertKind> alertKind() const { return fromRawValue<AlertKind>(kind); }

    friend bool operator==(const AlertLogEntry&, const AlertLogEntry&) = default;
};

// The alerts of one kind for one app (any letter case) within one day.
struct AlertLogGroup {
    std::string kind;
    std::string app;  // as written in the earliest entry
    int64_t count = 0;
    Date first;
    Date last;
    double peak = 0;  // the largest value; for lowDisk the smallest
    double longest = 0;
    AlertLogEntry latest;

    // kind|app lower-cased|first as seconds since 1970 ("1000.0").
    std::string id() const;
    std::optional<AlertKind> alertKind() const { return fromRawValue<AlertKind>(kind); }

    friend bool operator==(const AlertLogGroup&, const AlertLogGroup&) = default;
};

struct AlertLogDay {
    Date day;                          // its start in the grouping calendar
    std::vector<AlertLogGroup> groups; // latest first

    Date id() const { return day; }

    friend bool operator==(const AlertLogDay&, const AlertLogDay&) = default;
};

// The alert log's formats and views: JSON lines on disk, retention, grouping
// by day, the short text of a reading and the CSV export.
struct AlertLog {
    static constexpr double retention = 7'776'000;  // 90 days
    static constexpr std::array<std::string_view, 8> csvHeader{"Date", "Rule", "App", "Process",
                                                               "PID",  "Value", "Duration (s)", "Message"};

    // One JSON object with sorted keys and a line feed; nothing when a
    // number is not finite.
    static std::optional<std::string> encodeLine(const AlertLogEntry& entry);
    // The lines of every entry that can be written, in order.
    static std::string encode(const std::vector<AlertLogEntry>& entries);
    // Every line that reads as an entry, oldest first; bad lines are skipped.
    static std::vector<AlertLogEntry> decodeLines(std::string_view bytes);

    // Within the retention, and no more than a day ahead of `now`.
    static std::vector<AlertLogEntry> prune(const std::vector<AlertLogEntry>& entries, Date now);
    // Dated within from … to, both ends included.
    static std::vector<AlertLogEntry> entries(const std::vector<AlertLogEntry>& entries, Date from, Date to);
    // Newest day first, each day's groups latest first.
    static std::vector<AlertLogDay> days(const std::vector<AlertLogEntry>& entries, const ZonedCalendar& calendar);

    // The short text of a reading of the kind named by `kind`.
    static std::string valueText(std::string_view kind, double value);
    static std::string csv(const std::vector<AlertLogEntry>& entries);
};

}  // namespace zentrol
