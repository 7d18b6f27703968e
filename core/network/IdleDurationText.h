#pragma once

#include <string>

namespace zentrol {

// How long a development server has been idle: "0 min" … "59 min", then
// whole hours up to "47 h", then whole days ("2 days").
std::string idleDurationText(double seconds);

}  // namespace zentrol
