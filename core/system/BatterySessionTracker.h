#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/Date.h"
#include "core/common/SettingsKeys.h"

namespace zentrol {

// One battery reading.
struct BatterySample {
    Date date;
    int64_t percent = 0;  // as read; clamped when recorded
    bool onAdapter = false;  // charging or running from the adapter

    friend bool operator==(const BatterySample&, const BatterySample&) = default;
};

// One finished stretch on battery, from unplugging to plugging in again.
struct BatterySession {
    Date start;
    Date end;  // the last battery sample before the adapter came back
    int64_t startPercent = 0;
    int64_t endPercent = 0;
    double awakeSeconds = 0;

    int64_t percentUsed() const;
    std::optional<double> percentPerHour() const;

    friend bool operator==(const BatterySession&, const BatterySession&) = default;
};

// On-battery sessions, with awake time measured from the spacing of the
// samples themselves: a gap longer than 90 s is taken as sleep.
class BatterySessionTracker {
public:
    struct Current {
        Date start;
        int64_t startPercent = 0;
        Date lastDate;
        int64_t lastPercent = 0;
        double awakeSeconds = 0;

        friend bool operator==(const Current&, const Current&) = default;
    };

    static constexpr double awakeGapLimit = 90;
    static constexpr double minimumAwakeSeconds = 900;
    static constexpr int64_t minimumDropPercent = 3;
    static constexpr int64_t maximumSessions = 20;
    // Where the app keeps the stored form.
    static constexpr std::string_view settingsKey = SettingsKeys::batterySessions;

    BatterySessionTracker() = default;
    BatterySessionTracker(std::vector<BatterySession> sessions, std::optional<Current> current);

    // True exactly when the sample ended a session that was kept; store the
    // tracker at once then.
    bool record(const BatterySample& sample);

    const std::vector<BatterySession>& sessions() const { return sessions_; }
    const std::optional<Current>& current() const { return current_; }
    std::optional<BatterySession> lastSession() const;
    std::optional<double> currentAwakeSeconds() const;
    // Hours from 100 % to 20 % at the average rate of the last ten sessions.
    std::optional<double> typicalHours100To20() const;

    // Compact JSON; timestamps are seconds since 2001-01-01 UTC.
    std::optional<std::string> encoded() const;
    // Absent when the bytes are absent or not a tracker.
    static std::optional<BatterySessionTracker> decoded(const std::optional<std::string>& bytes);

    friend bool operator==(const BatterySessionTracker&, const BatterySessionTracker&) = default;

private:
    std::vector<BatterySession> sessions_;
    std::optional<Current> current_;
};

}  // namespace zentrol
