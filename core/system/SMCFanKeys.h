#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/system/SMCValue.h"
#include "core/system/SensorSnapshot.h"

namespace zentrol {

// Names of the SMC's fan keys. Per-fan keys are "F", the index, a suffix.
struct SMCFanKeys {
    static constexpr std::string_view fanCount = "FNum";
    static constexpr int maxFans = 4;  // fans 0…3, whatever "FNum" says
    static constexpr std::string_view forceBitsKey = "FS! ";
    static constexpr std::string_view unlockKey = "Ftst";

    static std::string key(int64_t fan, std::string_view suffix);
    static std::string actualKey(int64_t fan) { return key(fan, "Ac"); }
    static std::string minimumKey(int64_t fan) { return key(fan, "Mn"); }
    static std::string maximumKey(int64_t fan) { return key(fan, "Mx"); }
    static std::string targetKey(int64_t fan) { return key(fan, "Tg"); }
    static std::string modeKey(int64_t fan) { return key(fan, "md"); }
    static std::string modeKeyUpper(int64_t fan) { return key(fan, "Md"); }

    // Fans 0…min(count, 4) − 1 that report a plausible current speed.
    static std::vector<FanReading> readings(std::optional<double> fanCount, const SMCKeyValues& values);
};

}  // namespace zentrol
