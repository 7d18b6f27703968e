#include "core/system/AssertionStartTracker.h"

namespace zentrol {

std::vector<PowerAssertion> AssertionStartTracker::stamp(std::vector<PowerAssertion> assertions, Date now,
                                                         const StartTimeLookup& processStart)
{
    std::map<Key, Date> seen;
    std::map<std::tuple<int32_t, std::string, std::string>, int> occurrences;
    for (PowerAssertion& a : assertions) {
        if (a.since) continue;
        const int n = occurrences[{a.pid, a.type, a.reason}]++;
        const Key key{a.pid, a.type, a.reason, n};
        Date since = now;
        if (const auto it = firstSeen_.find(key); it != firstSeen_.end()) since = it->second;
        if (const auto start = processStart ? processStart(a.pid) : std::nullopt; start && *start > since)
            since = *start;
        seen[key] = since;
        a.since = since;
    }
    firstSeen_ = std::move(seen);
    return assertions;
}

}  // namespace zentrol
