#pragma once

#include <cstdint>

namespace zentrol {

// Which reading sources a Mac uses: HID temperature services on Apple silicon,
// the SMC's temperature keys on Intel, the SMC's fan keys on both.
struct SensorBackendPolicy {
    static constexpr int64_t minimumMajorVersion = 11;
    // A source that gave nothing this many passes in a row is no longer asked.
    static constexpr int emptyPassLimit = 3;

    bool useHIDTemperatures = false;
    bool useSMCTemperatures = false;
    bool useSMCFans = false;

    SensorBackendPolicy() = default;
    SensorBackendPolicy(bool hid, bool smcTemperatures, bool smcFans)
        : useHIDTemperatures(hid), useSMCTemperatures(smcTemperatures), useSMCFans(smcFans)
    {
    }
    static SensorBackendPolicy forMac(bool appleSilicon, int64_t osMajorVersion)
    {
        if (osMajorVersion < minimumMajorVersion) return {};
        return {appleSilicon, !appleSilicon, true};
    }

    friend bool operator==(const SensorBackendPolicy&, const SensorBackendPolicy&) = default;
};

}  // namespace zentrol
