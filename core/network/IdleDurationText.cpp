#include "core/network/IdleDurationText.h"

#include <cmath>

#include "core/common/Numeric.h"

namespace zentrol {

std::string idleDurationText(double seconds)
{
    const int64_t minutes = Numeric::saturatingInt64(std::isnan(seconds) || seconds < 0 ? 0 : seconds / 60);
    if (minutes <= 59) return std::to_string(minutes) + " min";
    if (minutes < 2880) return std::to_string(minutes / 60) + " h";
    return std::to_string(minutes / 1440) + " days";
}

}  // namespace zentrol
