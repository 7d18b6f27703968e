#pragma once

#include <functional>
#include <vector>

#include "core/system/FanWritePlan.h"
#include "services/SMCClient.h"

namespace zentrol {

// Carries out fan write plans on an SMC and keeps track of whether "Ftst"
// may be set, so the restore that clears it runs until it succeeds.
class SMCWriteExecutor {
public:
    using Pause = std::function<void(double seconds)>;

    // `pause` waits between read-back tries; tests pass one that moves a clock.
    SMCWriteExecutor(SMCClient& client, Pause pause);

    // Runs every step in order, also after a failed one; true when all succeeded.
    bool execute(const std::vector<SMCWrite>& steps);
    // Which fan keys the SMC describes for one fan.
    FanKeyAvailability availability(int64_t fan);

    bool unlockSet() const { return unlockSet_; }
    // For a give-back of all fans that finds "Ftst" left by an earlier run.
    void setUnlockSet(bool set) { unlockSet_ = set; }

private:
    bool run(const SMCWrite& step);
    bool setForceBit(int64_t fan, bool on);
    bool writeConfirmed(const std::string& key, double value);

    SMCClient& client_;
    Pause pause_;
    bool unlockSet_ = false;
};

}  // namespace zentrol
