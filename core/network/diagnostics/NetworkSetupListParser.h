#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zentrol {

struct HardwarePort {
    std::string name;  // "Wi-Fi"
    std::string device;  // "en0", possibly empty

    friend bool operator==(const HardwarePort&, const HardwarePort&) = default;
};

struct NetworkServiceOrderEntry {
    std::string service;
    std::optional<std::string> device;
    bool enabled = true;  // false for services marked "*"

    friend bool operator==(const NetworkServiceOrderEntry&, const NetworkServiceOrderEntry&) = default;
};

// `networksetup -listallhardwareports` and `-listnetworkserviceorder`.
struct NetworkSetupListParser {
    static std::vector<HardwarePort> parseHardwarePorts(std::string_view text);
    static std::vector<NetworkServiceOrderEntry> parseServiceOrder(std::string_view text);
    // The first enabled service on exactly this device.
    static std::optional<std::string> serviceName(std::string_view device,
                                                  const std::vector<NetworkServiceOrderEntry>& entries);
};

}  // namespace zentrol
