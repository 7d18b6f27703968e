#include "services/SensorReader.h"

#include <cmath>

#include "core/system/HIDSensorCatalog.h"
#include "core/system/SMCFanKeys.h"
#include "core/system/SMCSensorCatalog.h"
#include "platform/linux/HwmonSMCDriver.h"
#include "platform/linux/HwmonTemperatures.h"
#include "platform/linux/HwmonTree.h"

namespace zentrol {

SensorReader::SensorReader(SensorBackendPolicy policy, HIDSetup hid, SMCOpener smc)
    : policy_(policy), hidSetup_(std::move(hid)), smcOpener_(std::move(smc))
{
}

std::unique_ptr<SensorReader> SensorReader::forLinux(const std::string& sysRoot)
{
    auto hid = [sysRoot]() -> std::optional<HIDSource> {
        if (HwmonTree::chips(sysRoot).empty()) return std::nullopt;
        return HIDSource([sysRoot] { return HwmonTemperatures::read(sysRoot); });
    };
    auto smc = [sysRoot]() -> std::unique_ptr<SMCDriver> {
        auto driver = std::make_unique<HwmonSMCDriver>(sysRoot);
        if (driver->fanCount() == 0) return nullptr;
        return driver;
    };
    // hwmon has no SMC temperature keys; its temperatures come in HID words.
    return std::make_unique<SensorReader>(SensorBackendPolicy(true, false, true), hid, smc);
}

SMCClient* SensorReader::smc()
{
    if (smcSlot_ == Slot::untried && (policy_.useSMCFans || policy_.useSMCTemperatures)) {
        smcDriver_ = smcOpener_ ? smcOpener_() : nullptr;
        smcSlot_ = smcDriver_ ? Slot::open : Slot::failed;
        if (smcDriver_) smcClient_ = std::make_unique<SMCClient>(*smcDriver_);
    }
    return smcClient_.get();
}

SensorSnapshot SensorReader::read()
{
    std::vector<TemperatureReading> temperatures;
    std::vector<FanReading> fans;

    if (policy_.useHIDTemperatures && emptyHID_ < emptyPassLimit) {
        if (hidSlot_ == Slot::untried) {
            auto source = hidSetup_ ? hidSetup_() : std::nullopt;
            hidSlot_ = source ? Slot::open : Slot::failed;
            if (source) hid_ = std::move(*source);
        }
        if (hidSlot_ == Slot::open) {
            auto readings = HIDSensorCatalog::readings(hid_());
            emptyHID_ = readings.empty() ? emptyHID_ + 1 : 0;
            temperatures.insert(temperatures.end(), readings.begin(), readings.end());
        }
    }

    if (policy_.useSMCTemperatures && emptySMCTemps_ < emptyPassLimit) {
        if (SMCClient* client = smc()) {
            SMCKeyValues values;
            for (const auto& entry : SMCSensorCatalog::entries())
                if (const auto value = client->read(entry.key)) values[std::string(entry.key)] = *value;
            auto readings = SMCSensorCatalog::readings(values);
            emptySMCTemps_ = readings.empty() ? emptySMCTemps_ + 1 : 0;
            temperatures.insert(temperatures.end(), readings.begin(), readings.end());
        }
    }

    if (policy_.useSMCFans) {
        if (SMCClient* client = smc()) {
            if (!fanCount_) fanCount_ = client->read(SMCFanKeys::fanCount);
            const auto count = *fanCount_;
            if (count && std::isfinite(*count) && *count >= 1) {
                const int n = std::min(static_cast<int>(*count), SMCFanKeys::maxFans);
                SMCKeyValues values;
                for (int i = 0; i < n; ++i)
                    for (const std::string& key :
                         {SMCFanKeys::actualKey(i), SMCFanKeys::minimumKey(i), SMCFanKeys::maximumKey(i)})
                        if (const auto value = client->read(key)) values[key] = *value;
                fans = SMCFanKeys::readings(count, values);
            }
        }
    }
    return SensorSnapshot(std::move(temperatures), std::move(fans));
}

}  // namespace zentrol
