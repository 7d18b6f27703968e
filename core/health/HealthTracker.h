#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/health/HealthPhrasing.h"

namespace zentrol {

// Keeps the live health sentence steady: a condition shows only after 30 s
// without a break, a shown one lingers 30 s after it ends, and a gap of more
// than 120 s between snapshots (sleep) starts every count again.
class HealthTracker {
public:
    static constexpr double settleSeconds = 30;
    static constexpr double gapSeconds = 120;

    HealthTracker() = default;

    // The diagnosis to show, also kept as `diagnosis()`.
    const HealthDiagnosis& update(const HealthSnapshot& snapshot);
    void reset() { *this = HealthTracker(); }

    const HealthHistory& history() const { return history_; }
    const HealthDiagnosis& diagnosis() const { return diagnosis_; }
    std::optional<Date> shownGoneSince() const { return shownGoneSince_; }

    friend bool operator==(const HealthTracker&, const HealthTracker&) = default;

private:
    HealthHistory history_;
    HealthDiagnosis diagnosis_ = HealthDiagnosis::calm();
    std::optional<Date> lastDate_;
    std::optional<Date> shownGoneSince_;
};

// Whether a new health sentence may be announced: never the same sentence
// twice in a row, and not within 60 s of the last one allowed.
struct AnnouncementThrottle {
    static constexpr double spacingSeconds = 60;

    std::optional<std::string> lastSentence;
    std::optional<Date> lastDate;

    bool shouldAnnounce(const std::string& sentence, Date date);

    friend bool operator==(const AnnouncementThrottle&, const AnnouncementThrottle&) = default;
};

// The copyable plain-text health report.
struct HealthReport {
    struct Line {
        std::string label;
        std::string value;
        friend bool operator==(const Line&, const Line&) = default;
    };

    // Title, subtitle, aligned label lines, then the numbered top apps.
    static std::string text(const std::string& title, const std::string& subtitle, const std::vector<Line>& lines,
                            const std::vector<HealthApp>& apps);
};

}  // namespace zentrol
