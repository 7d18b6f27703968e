#pragma once

#include <cstdint>
#include <map>

#include "core/common/Date.h"

namespace zentrol {

// Lets a fan request through when it changed enough or the last one is old,
// so the helper is not asked every pass for the same speed.
struct FanWriteThrottle {
    static constexpr double rpmTolerance = 50.0;
    static constexpr double minimumInterval = 10.0;

    struct Sent {
        double rpm = 0;
        Date at;
        friend bool operator==(const Sent&, const Sent&) = default;
    };
    std::map<int64_t, Sent> last;

    bool shouldWrite(int64_t fan, double rpm, Date now) const;
    void record(int64_t fan, double rpm, Date at) { last[fan] = {rpm, at}; }
    void reset() { last.clear(); }
};

}  // namespace zentrol
