#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/common/Date.h"
#include "core/process/ProcessRow.h"

namespace zentrol {

// The command-line arguments of a browser's helper processes, read once per
// process: keyed by pid and start time, so a pid that a new process reuses
// is read again. Not thread-safe: its owner keeps it on one thread and
// reads the missing arguments elsewhere.
class BrowserArgumentsCache {
public:
    struct Key {
        int32_t pid = 0;
        std::optional<Date> start;

        static Key of(const ProcessRow& row) { return {row.sample.pid, row.sample.startTime}; }
        friend bool operator==(const Key&, const Key&) = default;
    };
    struct KeyHash {
        size_t operator()(const Key& key) const;
    };
    using Arguments = PidMap<std::vector<std::string>>;
    // Stale entries kept beyond the live ones before the cache is cut back.
    static constexpr size_t staleAllowance = 200;

    // The pids of the rows whose arguments are not known yet, in row order.
    std::vector<int32_t> missing(const std::vector<ProcessRow>& rows) const;
    // Stores what was read for the missing rows (an empty list for a pid
    // that could not be read), prunes, and gives every row's arguments.
    Arguments complete(const std::vector<ProcessRow>& rows, const Arguments& read);

    size_t size() const { return cache_.size(); }

    // Each pid's arguments from `reader`, or an empty list.
    static Arguments readArguments(const std::vector<int32_t>& pids,
                                   const std::function<std::optional<std::vector<std::string>>(int32_t)>& reader);

private:
    std::unordered_map<Key, std::vector<std::string>, KeyHash> cache_;
};

}  // namespace zentrol
