#include "core/system/FanWriteThrottle.h"

#include <cmath>

namespace zentrol {

bool FanWriteThrottle::shouldWrite(int64_t fan, double rpm, Date now) const
{
    const auto found = last.find(fan);
    if (found == last.end()) return true;
    const Sent& sent = found->second;
    if (std::fabs(sent.rpm - rpm) >= rpmTolerance) return true;
    return now >= sent.at + minimumInterval || now < sent.at;
}

}  // namespace zentrol
