#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/common/Clock.h"
#include "helper/FanAuthority.h"
#include "platform/sim/SimulatedSMC.h"

namespace zentrol::test {

// The Mac of most helper tests: two fans of 1200–6000 rpm whose upper-case
// mode keys take a write only while "Ftst" is 1.
inline SimulatedSMC::Config twoFanMac(size_t fans = 2)
{
    SimulatedSMC::Config mac;
    mac.fans.assign(fans, SimulatedSMC::Fan{1200, 6000, 1200});
    mac.modeKeys = SimulatedSMC::ModeKeys::upper;
    mac.hasUnlock = true;
    return mac;
}

using Writes = std::vector<std::pair<std::string, double>>;

// A simulated SMC the test keeps, handed to the fan authority through a
// driver that only forwards, and an opener that counts how often it ran.
struct SMCRig {
    ManualClock clock;
    SimulatedSMC smc;
    int opened = 0;
    int pauses = 0;
    bool available = true;

    explicit SMCRig(SimulatedSMC::Config config = twoFanMac()) : smc(std::move(config), clock) {}

    FanAuthority::SMCOpener opener()
    {
        struct Forwarding final : SMCDriver {
            SimulatedSMC& to;
            explicit Forwarding(SimulatedSMC& s) : to(s) {}
            int32_t call(const SMCParamBlock& in, SMCParamBlock& out) override { return to.call(in, out); }
        };
        return [this]() -> std::unique_ptr<SMCDriver> {
            ++opened;
            if (!available) return nullptr;
            return std::make_unique<Forwarding>(smc);
        };
    }
    SMCWriteExecutor::Pause pause()
    {
        return [this](double seconds) {
            ++pauses;
            clock.advance(seconds);
        };
    }
    // The writes the SMC took since the mark.
    size_t mark() const { return smc.writes().size(); }
    Writes writesSince(size_t mark) const
    {
        return Writes(smc.writes().begin() + static_cast<std::ptrdiff_t>(mark), smc.writes().end());
    }
};

}  // namespace zentrol::test
