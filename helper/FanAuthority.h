#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "core/common/Date.h"
#include "core/system/FanLease.h"
#include "core/system/HelperFanStatus.h"
#include "services/SMCClient.h"
#include "services/SMCWriteExecutor.h"

namespace zentrol {

// The daemon's only path to the fans. Forces a fan at a speed for a lease on
// behalf of a connection, and gives fans back to automatic control when asked,
// when their connection ends, when the lease runs out, before sleep and on
// termination. A fan whose give-back failed stays owed: it is retried on every
// tick and keeps the daemon from exiting until it goes through.
// Used on the daemon's one event-loop thread only.
class FanAuthority {
public:
    using Owner = uint64_t;
    // Opens the SMC once, on first need; nothing when this machine has none.
    using SMCOpener = std::function<std::unique_ptr<SMCDriver>()>;

    static constexpr int64_t allFans = -1;

    struct Forced {
        FanLease lease;
        Owner owner = 0;
        friend bool operator==(const Forced&, const Forced&) = default;
    };
    struct SetFanResult {
        HelperFanStatus status = HelperFanStatus::ok;
        double appliedRPM = 0;
        friend bool operator==(const SetFanResult&, const SetFanResult&) = default;
    };
    enum class SMCState { untried, unavailable, open };

    // `pause` waits between the read-back tries of a mode write.
    FanAuthority(SMCOpener openSMC, SMCWriteExecutor::Pause pause);
    ~FanAuthority();

    // Forces or re-targets one fan, clamped into its limits, and (re)takes its
    // lease for `owner`. The applied speed is 0 on any failure.
    SetFanResult setFan(int64_t index, Owner owner, Date now, double rpm, double leaseSeconds);
    // The give-back request: one fan (0…3) or every fan (-1).
    HelperFanStatus restoreAutomatic(int64_t index);
    // Gives these fans back and forgets their leases; true when every write
    // went through. A fan whose writes failed is kept as owed.
    bool restore(const std::vector<int64_t>& fans);
    void release(Owner owner);
    void expire(Date now);
    // Tries the owed give-backs again (and an owed clear of "Ftst").
    void retryOwed();
    // Before sleep and on termination: every forced and owed fan.
    void restoreEverything();

    const std::map<int64_t, Forced>& forced() const { return forced_; }
    const std::set<int64_t>& owed() const { return owed_; }
    // A fan forced, a give-back owed, or "Ftst" still to clear: the daemon
    // must not exit yet.
    bool hasWorkLeft() const;
    SMCState smcState() const { return smcState_; }

private:
    struct Open;
    Open* smc();
    std::optional<int64_t> fanCount(Open& smc);

    SMCOpener openSMC_;
    SMCWriteExecutor::Pause pause_;
    SMCState smcState_ = SMCState::untried;
    std::unique_ptr<Open> smc_;
    std::map<int64_t, Forced> forced_;
    std::set<int64_t> owed_;
};

}  // namespace zentrol
