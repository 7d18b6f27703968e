#pragma once

#include <map>
#include <optional>
#include <set>

#include "core/common/Date.h"

namespace zentrol {

// The streak rule the alert engines share, per key (a kind or a rule id): a
// streak starts at the first breaching step, back-dated to the previous step;
// it fires once when it has lasted the duration; a key fires again only when
// the cooldown has passed since its last firing, which outlives the streak.
template <class Key>
struct AlertStreaks {
    std::map<Key, Date> streaks;    // start of each key's current streak
    std::set<Key> alerted;          // keys that fired in their current streak
    std::map<Key, Date> lastAlert;  // each key's last firing

    struct Breach {
        double sustainedSeconds;
        bool fires;  // already counted as fired: the caller only decides whether to show it
    };

    // The start of a streak that begins at `now`: the previous step, never
    // before the process started, never after `now`.
    static Date streakStart(std::optional<Date> previousStep, std::optional<Date> processStart, Date now)
    {
        Date start = previousStep.value_or(now);
        if (processStart && *processStart > start) start = *processStart;
        return start > now ? now : start;
    }

    bool isCoolingDown(const Key& key, Date now, double cooldownSeconds) const
    {
        const auto last = lastAlert.find(key);
        // A comparison that cannot be made (NaN) counts as still cooling down.
        return last != lastAlert.end() && !(now - last->second >= cooldownSeconds);
    }

    // One breaching step of `key`, starting its streak at `start` if it has none.
    Breach breach(const Key& key, Date start, Date now, double durationSeconds, double cooldownSeconds)
    {
        const Date since = streaks.try_emplace(key, start).first->second;
        const double sustained = now - since;
        const bool fires = !alerted.contains(key) && !isCoolingDown(key, now, cooldownSeconds) &&
                           sustained + 0.000001 >= durationSeconds;
        if (fires) markFired(key, now);
        return {sustained, fires};
    }

    void markFired(const Key& key, Date now)
    {
        alerted.insert(key);
        lastAlert[key] = now;
    }

    // A step without a breach: the streak ends, the cooldown stays.
    void end(const Key& key)
    {
        streaks.erase(key);
        alerted.erase(key);
    }

    friend bool operator==(const AlertStreaks&, const AlertStreaks&) = default;
};

}  // namespace zentrol
