#include "helper/FanAuthority.h"

#include <algorithm>
#include <cmath>

#include "core/system/FanLimits.h"
#include "core/system/FanWritePlan.h"
#include "core/system/SMCFanKeys.h"
#include "core/system/SensorSnapshot.h"

namespace zentrol {

struct FanAuthority::Open {
    std::unique_ptr<SMCDriver> driver;
    SMCClient client;
    SMCWriteExecutor executor;

    Open(std::unique_ptr<SMCDriver> d, SMCWriteExecutor::Pause pause)
        : driver(std::move(d)), client(*driver), executor(client, std::move(pause))
    {
    }
};

FanAuthority::FanAuthority(SMCOpener openSMC, SMCWriteExecutor::Pause pause)
    : openSMC_(std::move(openSMC)), pause_(std::move(pause))
{
}

FanAuthority::~FanAuthority() = default;

FanAuthority::Open* FanAuthority::smc()
{
    if (smcState_ == SMCState::untried) {
        auto driver = openSMC_ ? openSMC_() : nullptr;
        if (driver) {
            smc_ = std::make_unique<Open>(std::move(driver), pause_);
            smcState_ = SMCState::open;
        } else {
            smcState_ = SMCState::unavailable;
        }
    }
    return smc_.get();
}

std::optional<int64_t> FanAuthority::fanCount(Open& smc)
{
    const auto count = smc.client.read(SMCFanKeys::fanCount);
    if (!count || !std::isfinite(*count)) return std::nullopt;
    return static_cast<int64_t>(std::clamp(std::trunc(*count), -1.0, 1e6));
}

FanAuthority::SetFanResult FanAuthority::setFan(int64_t index, Owner owner, Date now, double rpm, double leaseSeconds)
{
    auto failure = [](HelperFanStatus status) { return SetFanResult{status, 0}; };

    if (!std::isfinite(rpm)) return failure(HelperFanStatus::badValue);
    Open* open = smc();
    if (!open) return failure(HelperFanStatus::unsupported);
    const auto count = fanCount(*open);
    if (!count || *count < 1 || index < 0 || index >= std::min<int64_t>(*count, SMCFanKeys::maxFans))
        return failure(HelperFanStatus::badFan);

    auto plausible = [](std::optional<double> v) -> std::optional<double> {
        if (!v || !std::isfinite(*v) || *v < 0 || *v > FanValidation::maxRPM) return std::nullopt;
        return v;
    };
    const auto limits = FanLimits::validated(plausible(open->client.read(SMCFanKeys::minimumKey(index))),
                                             plausible(open->client.read(SMCFanKeys::maximumKey(index))));
    if (!limits) return failure(HelperFanStatus::noLimits);
    // Clamped before any step is planned, so no write ever carries a speed
    // outside what the fan reports it can do.
    const double target = limits->clamp(rpm);

    if (!forced_.contains(index)) {
        const auto steps =
            FanWritePlan::forceSteps(index, open->executor.availability(index), open->executor.unlockSet(), target, *limits);
        if (!steps) return failure(HelperFanStatus::unsupported);
        if (!open->executor.execute(*steps)) {
            restore({index});
            return failure(HelperFanStatus::writeFailed);
        }
        owed_.erase(index);
    } else {
        const auto steps = FanWritePlan::retargetSteps(index, target, *limits);
        if (!steps || !open->executor.execute(*steps)) {
            restore({index});
            return failure(HelperFanStatus::writeFailed);
        }
    }
    forced_[index] = Forced{FanLease(leaseSeconds, now), owner};
    return SetFanResult{HelperFanStatus::ok, target};
}

bool FanAuthority::restore(const std::vector<int64_t>& requested)
{
    std::vector<int64_t> fans = requested;
    std::sort(fans.begin(), fans.end());
    fans.erase(std::unique(fans.begin(), fans.end()), fans.end());

    const bool unlockOwed = smc_ && smc_->executor.unlockSet();
    if (fans.empty() && !unlockOwed) return true;
    Open* open = smc();
    if (!open) {
        // Without an SMC nothing was ever forced; only the leases go.
        for (int64_t fan : fans) forced_.erase(fan);
        return true;
    }

    auto availability = [open](int64_t fan) { return open->executor.availability(fan); };
    bool all = true;
    // Fan by fan, in ascending order, so a failure is known per fan.
    for (int64_t fan : fans) {
        forced_.erase(fan);
        const auto steps = FanWritePlan::restoreSteps({fan}, availability, false, {});
        if (open->executor.execute(steps)) {
            owed_.erase(fan);
        } else {
            owed_.insert(fan);
            all = false;
        }
    }
    // "Ftst" is cleared last, and only when no fan stays forced or owed: an
    // owed fan still needs the unlock for its mode write to take.
    std::set<int64_t> remaining(owed_.begin(), owed_.end());
    for (const auto& [fan, _] : forced_) remaining.insert(fan);
    const auto clear = FanWritePlan::restoreSteps({}, availability, open->executor.unlockSet(), remaining);
    if (!open->executor.execute(clear)) all = false;
    return all;
}

HelperFanStatus FanAuthority::restoreAutomatic(int64_t index)
{
    if (index == allFans) {
        Open* open = smc();
        if (!open) return HelperFanStatus::unsupported;
        const int64_t count = std::max<int64_t>(fanCount(*open).value_or(0), 0);
        // Clears an unlock left behind by an earlier run too.
        if (open->client.keyInfo(SMCFanKeys::unlockKey)) open->executor.setUnlockSet(true);
        std::vector<int64_t> fans;
        for (const auto& [fan, _] : forced_) fans.push_back(fan);
        fans.insert(fans.end(), owed_.begin(), owed_.end());
        for (int64_t fan = 0; fan < std::min<int64_t>(count, SMCFanKeys::maxFans); ++fan) fans.push_back(fan);
        return restore(fans) ? HelperFanStatus::ok : HelperFanStatus::writeFailed;
    }
    if (index < 0 || index >= SMCFanKeys::maxFans) return HelperFanStatus::badFan;
    return restore({index}) ? HelperFanStatus::ok : HelperFanStatus::writeFailed;
}

void FanAuthority::release(Owner owner)
{
    std::vector<int64_t> fans;
    for (const auto& [fan, entry] : forced_)
        if (entry.owner == owner) fans.push_back(fan);
    restore(fans);
}

void FanAuthority::expire(Date now)
{
    std::vector<int64_t> fans;
    for (const auto& [fan, entry] : forced_)
        if (entry.lease.isExpired(now)) fans.push_back(fan);
    restore(fans);
}

void FanAuthority::retryOwed()
{
    if (owed_.empty()) return;
    restore({owed_.begin(), owed_.end()});
}

void FanAuthority::restoreEverything()
{
    std::vector<int64_t> fans(owed_.begin(), owed_.end());
    for (const auto& [fan, _] : forced_) fans.push_back(fan);
    restore(fans);
}

bool FanAuthority::hasWorkLeft() const
{
    return !forced_.empty() || !owed_.empty() || (smc_ && smc_->executor.unlockSet());
}

}  // namespace zentrol
