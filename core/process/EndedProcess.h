#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/common/Date.h"
#include "core/process/ProcessRow.h"

namespace zentrol {

// A process that ended while it was watched, as it looked last.
struct EndedProcess {
    int32_t pid = 0;
    std::string name;
    std::optional<std::string> appName;  // absent when none, or when equal to `name`
    std::optional<std::string> path;
    uint32_t uid = 0;
    std::optional<Date> startTime;
    Date lastSeen;  // the last update that saw it
    Date endedAt;   // the update that noticed it had gone
    std::optional<uint64_t> peakMemory;
    std::optional<double> lastCPU;
    ProcessRow lastRow;
    std::optional<Date> firstSeen;
    // Its parents when it was last seen, as (pid, name), outermost first and
    // the direct parent last: what the pids name later tells nothing of it.
    std::vector<std::pair<int32_t, std::string>> parents;

    // "pid-start-end", seconds since 1970 in their shortest exact form ("42-990.25-1000.0").
    std::string id() const;
    Date startedAt() const;
    // Seconds from start to last seen; absent without a start time.
    std::optional<double> lifetime() const;
    std::string restartKey() const;

    friend bool operator==(const EndedProcess&, const EndedProcess&) = default;
};

}  // namespace zentrol
