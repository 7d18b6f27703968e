#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/common/Date.h"
#include "core/process/EndedProcess.h"
#include "core/process/ProcessRow.h"
#include "core/process/RestartLoop.h"

namespace zentrol {

// Remembers processes between samples, so that the ones that ended recently
// can be shown as they looked last. Stepped once per process sample.
class ProcessLifecycleTracker {
public:
    static constexpr double endedRetention = 600;  // seconds an ended process stays listed
    static constexpr size_t maxEnded = 200;
    static constexpr int64_t minRelaunches = 3;
    static constexpr double relaunchGap = 30;     // seconds
    static constexpr double shortRunLimit = 300;  // seconds
    static constexpr int64_t maxOverlap = 2;

    ProcessLifecycleTracker() = default;
    void reset()
    {
        const uint64_t inputs = loopInputs_;
        *this = ProcessLifecycleTracker();
        loopInputs_ = inputs + 1;
    }

    // Takes one sample's rows, the app name of each member pid and the
    // sample's date; true when the ended list gained or lost records.
    bool update(const std::vector<ProcessRow>& rows, const PidMap<std::string>& appNames, Date now);
    // Drops ended records more than `endedRetention` older than `now`.
    bool expire(Date now);

    const std::vector<EndedProcess>& ended() const { return ended_; }
    const std::optional<Date>& lastDate() const { return lastDate_; }
    // The most recent ended record of the pid.
    const EndedProcess* lastEnded(int32_t pid) const;

    // The live processes with the date each was first seen; the rows they
    // point at stay valid until the next update or reset.
    std::vector<RestartLoop::Running> liveRuns() const;
    std::vector<RestartLoop> restartLoops() const;
    // Moves on whenever what `restartLoops` reads changes: the ended records,
    // or the live processes, their names, paths, users and starts.
    uint64_t loopInputs() const { return loopInputs_; }
    std::map<std::string, int64_t> relaunchCountsByName() const;

    size_t liveCount() const { return live_.size(); }

private:
    struct Live {
        ProcessRow row;
        std::optional<std::string> appName;
        std::optional<uint64_t> peak;
        Date lastSeen;
        Date firstSeen;
        uint64_t seenPass = 0;  // the last update that listed it
    };

    // The record as it ended, with its parents from the records of the
    // processes that were there when it was last seen.
    EndedProcess endedFrom(const Live& record, Date now) const;
    void insertEnded(std::vector<EndedProcess> processes);

    PidMap<Live> live_;
    std::vector<EndedProcess> ended_;  // newest first
    std::optional<Date> lastDate_;
    uint64_t loopInputs_ = 0;
    uint64_t pass_ = 0;  // updates so far
};

}  // namespace zentrol
