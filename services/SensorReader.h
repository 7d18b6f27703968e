#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/system/SensorBackendPolicy.h"
#include "core/system/SensorSnapshot.h"
#include "services/SMCClient.h"
#include "zentrol/platform/SMCDriver.h"

namespace zentrol {

// Temperatures and fans from two sources: the HID temperature services
// (on Linux the hwmon chips, named in the HID vocabulary) and the SMC (on
// Linux the hwmon fans dressed as SMC keys). Each source is set up once and
// never retried when that fails; one that gives nothing usable three passes
// in a row is not asked again. One owner, one caller at a time.
class SensorReader {
public:
    using RawTemperatures = std::vector<std::pair<std::string, double>>;
    using HIDSource = std::function<RawTemperatures()>;
    // Nothing: the source cannot be set up here.
    using HIDSetup = std::function<std::optional<HIDSource>()>;
    // Null: there is no SMC here.
    using SMCOpener = std::function<std::unique_ptr<SMCDriver>()>;

    static constexpr int emptyPassLimit = 3;

    SensorReader(SensorBackendPolicy policy, HIDSetup hid, SMCOpener smc);
    // This machine: hwmon temperatures as the HID source, hwmon fans as the SMC.
    static std::unique_ptr<SensorReader> forLinux(const std::string& sysRoot = "/sys");

    SensorSnapshot read();

    const SensorBackendPolicy& policy() const { return policy_; }

private:
    enum class Slot { untried, failed, open };

    SMCClient* smc();

    SensorBackendPolicy policy_;
    HIDSetup hidSetup_;
    SMCOpener smcOpener_;
    Slot smcSlot_ = Slot::untried;
    std::unique_ptr<SMCDriver> smcDriver_;
    std::unique_ptr<SMCClient> smcClient_;
    Slot hidSlot_ = Slot::untried;
    HIDSource hid_;
    int emptyHID_ = 0;
    int emptySMCTemps_ = 0;
    std::optional<std::optional<double>> fanCount_;  // read once, an unavailable count included
};

}  // namespace zentrol
