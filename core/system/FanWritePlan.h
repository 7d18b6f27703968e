#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "core/system/FanLimits.h"

namespace zentrol {

// Which fan keys the SMC has for one fan.
struct FanKeyAvailability {
    std::optional<std::string> modeKey;  // "Md" preferred over "md"
    bool hasForceBits = false;           // "FS! "
    bool hasUnlock = false;              // "Ftst"
    bool hasTarget = false;              // "Tg"

    friend bool operator==(const FanKeyAvailability&, const FanKeyAvailability&) = default;
};

// One step of a fan write plan, for the helper's executor.
struct SMCWrite {
    // Write the value, encoded for the key's reported type.
    struct Value {
        std::string key;
        double value = 0;
        friend bool operator==(const Value&, const Value&) = default;
    };
    // Read "FS! ", set or clear the fan's bit, write the mask back.
    struct ForceBit {
        int64_t index = 0;
        bool on = false;
        friend bool operator==(const ForceBit&, const ForceBit&) = default;
    };
    // Write, then read back until it holds: up to 20 tries, 50 ms apart.
    struct ModeConfirmed {
        std::string key;
        double value = 0;
        friend bool operator==(const ModeConfirmed&, const ModeConfirmed&) = default;
    };

    std::variant<Value, ForceBit, ModeConfirmed> step;

    static SMCWrite value(std::string key, double v) { return {Value{std::move(key), v}}; }
    static SMCWrite forceBit(int64_t index, bool on) { return {ForceBit{index, on}}; }
    static SMCWrite modeConfirmed(std::string key, double v) { return {ModeConfirmed{std::move(key), v}}; }

    friend bool operator==(const SMCWrite&, const SMCWrite&) = default;
};

struct FanWritePlan {
    static constexpr int confirmAttempts = 20;
    static constexpr double confirmPauseSeconds = 0.05;

    // The steps that take a fan out of automatic control and set its target,
    // clamped into the fan's limits first. Nothing when the fan cannot be
    // forced or the speed is negative, NaN or infinite.
    static std::optional<std::vector<SMCWrite>> forceSteps(int64_t fan, const FanKeyAvailability& availability,
                                                           bool unlockSet, double rpm, const FanLimits& limits);
    // A new target for a fan that is already forced: the target key alone.
    static std::optional<std::vector<SMCWrite>> retargetSteps(int64_t fan, double rpm, const FanLimits& limits);

    // Gives the fans back in ascending order, then clears "Ftst" when it is set
    // and no fan stays forced.
    static std::vector<SMCWrite> restoreSteps(std::vector<int64_t> fans,
                                              const std::function<FanKeyAvailability(int64_t)>& availability,
                                              bool unlockSet, const std::set<int64_t>& stillForced);

    // Bits 0…15 only; any other index leaves the mask as it is.
    static uint16_t settingBit(uint16_t mask, int64_t index, bool on);

    // Whether "Ftst" may hold a non-zero value after a step ran. A failed
    // write leaves the SMC as it was, so the previous answer stands and the
    // next restore clears the key again.
    static bool unlockSetAfter(const SMCWrite& step, bool succeeded, bool unlockSet);
};

}  // namespace zentrol
