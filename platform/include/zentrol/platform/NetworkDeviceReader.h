#pragma once

#include <optional>
#include <string>
#include <vector>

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
};

}  // namespace zentrol
