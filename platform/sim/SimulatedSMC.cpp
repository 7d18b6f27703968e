#include "platform/sim/SimulatedSMC.h"

#include <algorithm>
#include <cmath>

#include "core/common/Numeric.h"
#include "core/system/FourCC.h"
#include "core/system/SMCFanKeys.h"
#include "core/system/SMCValue.h"

namespace zentrol {

SimulatedSMC::Config SimulatedSMC::intelMac(size_t fans)
{
    Config c;
    c.fans.assign(fans, Fan{1200, 6000, 1200});
    c.speedType = "fpe2";
    c.hasForceBits = true;
    c.temperatures = {{"TC0P", 48.5}, {"TG0P", 44.0}, {"TA0P", 27.25}};
    return c;
}

SimulatedSMC::Config SimulatedSMC::appleSiliconMac(size_t fans)
{
    Config c;
    c.fans.assign(fans, Fan{1000, 4900, 1000});
    c.speedType = "flt ";
    c.modeKeys = ModeKeys::lower;
    c.hasUnlock = true;
    c.modeLagSeconds = 0.12;
    return c;
}

SimulatedSMC::SimulatedSMC(Config config, const Clock& clock)
    : config_(std::move(config)), clock_(clock), lastAdvance_(clock.now())
{
    for (const Fan& f : config_.fans) fans_.push_back({f, f.idleRPM, f.idleRPM, 0, std::nullopt});
    for (const auto& [key, celsius] : config_.temperatures) temperatures_[key] = celsius;

    const std::string& speed = config_.speedType;
    addKey(SMCFanKeys::fanCount, "ui8 ", [this] { return static_cast<double>(fans_.size()); });
    if (config_.hasUnlock)
        addKey(SMCFanKeys::unlockKey, "ui8 ", [this] { return unlock_; }, [this](double v) {
            unlock_ = v;
            return true;
        });
    if (config_.hasForceBits)
        addKey(SMCFanKeys::forceBitsKey, "ui16", [this] { return forceBits_; }, [this](double v) {
            forceBits_ = v;
            return true;
        });
    for (size_t i = 0; i < fans_.size(); ++i) {
        const auto n = static_cast<int64_t>(i);
        addKey(SMCFanKeys::actualKey(n), speed, [this, i] { return fans_[i].actual; });
        addKey(SMCFanKeys::minimumKey(n), speed, [this, i] { return fans_[i].limits.minRPM; });
        addKey(SMCFanKeys::maximumKey(n), speed, [this, i] { return fans_[i].limits.maxRPM; });
        addKey(SMCFanKeys::targetKey(n), speed, [this, i] { return fans_[i].target; }, [this, i](double v) {
            fans_[i].target = v;
            return true;
        });
        auto readMode = [this, i] { return mode(fans_[i]); };
        auto write = [this, i](double v) { return writeMode(i, v); };
        const ModeKeys m = config_.modeKeys;
        if (m == ModeKeys::upper || m == ModeKeys::both) addKey(SMCFanKeys::modeKeyUpper(n), "ui8 ", readMode, write);
        if (m == ModeKeys::lower || m == ModeKeys::both) addKey(SMCFanKeys::modeKey(n), "ui8 ", readMode, write);
    }
    for (const auto& [key, celsius] : config_.temperatures)
        addKey(key, "sp78", [this, k = key] { return temperatures_.find(k)->second; });
}

double SimulatedSMC::mode(const FanState& fan) const
{
    if (fan.pendingMode && clock_.now() >= fan.pendingMode->second) return fan.pendingMode->first;
    return fan.mode;
}

bool SimulatedSMC::writeMode(size_t fan, double value)
{
    if (value != 0 && value != 1) return false;
    // Without the unlock the SMC takes the write and ignores it, which only a
    // read-back shows.
    if (config_.hasUnlock && unlock_ == 0) return true;
    FanState& f = fans_[fan];
    f.mode = mode(f);
    if (f.pendingMode && clock_.now() >= f.pendingMode->second) f.pendingMode.reset();
    // Writing the value already on its way does not restart the lag.
    if (f.pendingMode ? f.pendingMode->first == value : f.mode == value) return true;
    f.pendingMode = std::pair{value, clock_.now() + config_.modeLagSeconds};
    return true;
}

bool SimulatedSMC::isForced(size_t fan) const
{
    if (fan >= fans_.size()) return false;
    const auto mask = static_cast<uint64_t>(Numeric::saturatingInt64(forceBits_));
    return mode(fans_[fan]) == 1 || (fan < 16 && (mask >> fan) & 1);
}

void SimulatedSMC::advance()
{
    const Date now = clock_.now();
    const double elapsed = std::max(0.0, now - lastAdvance_);
    lastAdvance_ = std::max(now, lastAdvance_);
    for (size_t i = 0; i < fans_.size(); ++i) {
        FanState& f = fans_[i];
        const double goal = isForced(i) ? std::clamp(f.target, f.limits.minRPM, f.limits.maxRPM) : f.limits.idleRPM;
        const double step = config_.rpmPerSecond * elapsed;
        f.actual = f.actual < goal ? std::min(goal, f.actual + step) : std::max(goal, f.actual - step);
    }
}

void SimulatedSMC::setTemperature(std::string_view key, double celsius)
{
    if (const auto found = temperatures_.find(key); found != temperatures_.end()) found->second = celsius;
}

void SimulatedSMC::failNext(std::string_view key, SMCCommand command, int times, SMCResult result)
{
    if (const auto code = FourCC::code(key)) failures_.push_back({*code, static_cast<uint8_t>(command), times, result});
}

uint64_t SimulatedSMC::driverCalls(SMCCommand command) const
{
    const auto found = callsByCommand_.find(static_cast<uint8_t>(command));
    return found == callsByCommand_.end() ? 0 : found->second;
}

int32_t SimulatedSMC::call(const SMCParamBlock& input, SMCParamBlock& output)
{
    ++calls_;
    ++callsByCommand_[input.command];
    if (kernelFailures_ > 0) {
        --kernelFailures_;
        output = SMCParamBlock{};
        return kernelError;
    }
    advance();
    for (Failure& f : failures_) {
        if (f.remaining <= 0 || f.code != input.key || f.command != input.command) continue;
        --f.remaining;
        output = SMCParamBlock{};
        output.key = input.key;
        output.result = static_cast<uint8_t>(f.result);
        return kernelSuccess;
    }
    const int32_t status = SMCKeyDriver::call(input, output);
    if (input.command == static_cast<uint8_t>(SMCCommand::writeBytes) && output.smcResult() == SMCResult::success) {
        const std::string key = FourCC::string(input.key);
        const auto value = SMCValue::decode(*type(key), std::span(input.bytes).first(input.keyInfo.dataSize));
        writes_.emplace_back(key, value.value_or(NAN));
    }
    return status;
}

}  // namespace zentrol
