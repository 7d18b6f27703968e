#include "services/SMCWriteExecutor.h"

#include <chrono>
#include <cmath>
#include <thread>

#include "core/common/Numeric.h"
#include "core/system/SMCFanKeys.h"

namespace zentrol {

SMCWriteExecutor::SMCWriteExecutor(SMCClient& client, Pause pause) : client_(client), pause_(std::move(pause))
{
    if (!pause_)
        pause_ = [](double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); };
}

FanKeyAvailability SMCWriteExecutor::availability(int64_t fan)
{
    FanKeyAvailability a;
    if (client_.keyInfo(SMCFanKeys::modeKeyUpper(fan)))
        a.modeKey = SMCFanKeys::modeKeyUpper(fan);
    else if (client_.keyInfo(SMCFanKeys::modeKey(fan)))
        a.modeKey = SMCFanKeys::modeKey(fan);
    a.hasForceBits = client_.keyInfo(SMCFanKeys::forceBitsKey).has_value();
    a.hasUnlock = client_.keyInfo(SMCFanKeys::unlockKey).has_value();
    a.hasTarget = client_.keyInfo(SMCFanKeys::targetKey(fan)).has_value();
    return a;
}

bool SMCWriteExecutor::execute(const std::vector<SMCWrite>& steps)
{
    bool all = true;
    for (const SMCWrite& step : steps) {
        const bool ok = run(step);
        unlockSet_ = FanWritePlan::unlockSetAfter(step, ok, unlockSet_);
        all = all && ok;
    }
    return all;
}

bool SMCWriteExecutor::run(const SMCWrite& step)
{
    if (const auto* v = std::get_if<SMCWrite::Value>(&step.step)) return client_.write(v->key, v->value);
    if (const auto* b = std::get_if<SMCWrite::ForceBit>(&step.step)) return setForceBit(b->index, b->on);
    const auto& m = std::get<SMCWrite::ModeConfirmed>(step.step);
    return writeConfirmed(m.key, m.value);
}

bool SMCWriteExecutor::setForceBit(int64_t fan, bool on)
{
    const auto mask = client_.read(SMCFanKeys::forceBitsKey);
    if (!mask || !(*mask >= 0 && *mask <= 65535)) return false;
    const auto bits = static_cast<uint16_t>(Numeric::saturatingInt32(*mask));
    return client_.write(SMCFanKeys::forceBitsKey, FanWritePlan::settingBit(bits, fan, on));
}

bool SMCWriteExecutor::writeConfirmed(const std::string& key, double value)
{
    for (int attempt = 0; attempt < FanWritePlan::confirmAttempts; ++attempt) {
        if (client_.write(key, value) && client_.read(key) == value) return true;
        pause_(FanWritePlan::confirmPauseSeconds);
    }
    return false;
}

}  // namespace zentrol
