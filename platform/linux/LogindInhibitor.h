#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/common/PlistValue.h"

namespace zentrol {

// One entry of logind's ListInhibitors: what it blocks ("sleep:idle"), who
// took it, why, its mode ("block" or "delay"), and the holder's uid and pid.
struct LogindInhibitor {
    std::string what;
    std::string who;
    std::string why;
    std::string mode;
    uint32_t uid = 0;
    uint32_t pid = 0;

    // Rendered as the power-assertion table: "idle" keeps the display on,
    // "sleep" the system; a delay only postpones sleep and counts as released.
    static std::map<int32_t, std::vector<PlistValue::Dictionary>> assertionTable(const std::vector<LogindInhibitor>& inhibitors);

    friend bool operator==(const LogindInhibitor&, const LogindInhibitor&) = default;
};

}  // namespace zentrol
