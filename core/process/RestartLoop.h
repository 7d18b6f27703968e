#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/Date.h"
#include "core/process/EndedProcess.h"
#include "core/process/ProcessRow.h"

namespace zentrol {

// A program that keeps quitting and being started again, found among the
// recently ended processes and the running ones.
struct RestartLoop {
    std::string key;
    std::string name;
    int64_t relaunches = 0;
    std::optional<double> typicalLifetime;  // median run length in seconds
    bool isRunning = false;

    const std::string& id() const { return key; }

    // A running process with the start to use when its own is unknown.
    struct Running {
        const ProcessRow* row = nullptr;
        Date fallbackStart;
    };

    // One run of a program from `start` to `end` (open while it runs).
    struct Span {
        Date start;
        std::optional<Date> end;
    };

    // The owner's uid, U+0000, then the path (the name when there is none).
    static std::string identityKey(std::string_view name, const std::optional<std::string>& path, uint32_t uid);

    // Loops by relaunches, most first, then by key. `ended` is newest first.
    static std::vector<RestartLoop> detect(const std::vector<EndedProcess>& ended, const std::vector<Running>& running);
    // Each row runs since its own start, or since `now` when that is unknown.
    static std::vector<RestartLoop> detect(const std::vector<EndedProcess>& ended, const std::vector<ProcessRow>& rows,
                                           Date now);

    // The largest relaunch count per program name.
    static std::map<std::string, int64_t> relaunchCounts(const std::vector<RestartLoop>& loops);
    static std::map<std::string, int64_t> relaunchCountsByName(const std::vector<EndedProcess>& ended);

    // How many spans are open at once at most; one ending as another starts
    // does not overlap it.
    static int64_t peakOverlap(const std::vector<Span>& spans);

    // "Restarting ×N": the runs seen, or absent below three relaunches.
    static std::optional<std::string> badgeText(int64_t relaunches, bool isRunning);
    std::optional<std::string> badge() const { return badgeText(relaunches, isRunning); }
    std::string description() const;

    friend bool operator==(const RestartLoop&, const RestartLoop&) = default;
};

}  // namespace zentrol
