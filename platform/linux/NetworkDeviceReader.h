#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/process/ThroughputCalculator.h"

namespace zentrol {

// One network device of /sys/class/net.
struct NetworkDevice {
    std::string name;
    int ifindex = 0;
    bool isPhysical = false;  // backed by hardware (has a `device` link)
    bool isWireless = false;  // has `wireless/` or `phy80211`
    int type = 0;  // ARPHRD_*: 1 is Ethernet
    std::optional<std::string> address;  // hardware address; none when all zeros
    bool isUp = false;  // administratively up (IFF_UP)
    std::optional<std::string> driver;  // name of the bound driver
};

struct NetworkDeviceReader {
    // Every device, by ifindex.
    static std::vector<NetworkDevice> read(const std::string& sysRoot = "/sys");

    // The 64-bit received and sent byte counters (statistics/rx_bytes and
    // tx_bytes) of the interfaces that count toward the machine's throughput
    // under the profile, by name: on Linux the device-backed Ethernet and
    // Wi-Fi ones, never loopback, veth, bridges, tun or docker.
    static std::unordered_map<std::string, DeviceByteCounters> byteCounters(
        const std::string& sysRoot = "/sys",
        const NetworkInterfaces::Profile& profile = NetworkInterfaces::Profile::linuxProfile());
};

}  // namespace zentrol
