#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/process/ThroughputCalculator.h"
#include "platform/linux/KeptFiles.h"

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

// byteCounters for one who asks every tick, through descriptors kept between
// calls: /sys/class/net's folder, and each counted interface's rx_bytes and
// tx_bytes. Whether an interface counts (its type, loopback flag and device
// link, which stay what they were for its life) is judged once, when it is
// first listed; one that can't be read through what is kept, or whose entry
// was made anew under its name, is judged afresh. For one thread at a time.
class NetworkCounterReader {
public:
    explicit NetworkCounterReader(const std::string& sysRoot = "/sys",
                                  NetworkInterfaces::Profile profile = NetworkInterfaces::Profile::linuxProfile());

    std::unordered_map<std::string, DeviceByteCounters> read();

private:
    struct Interface {
        uint64_t inode = 0;
        uint64_t listed = 0;  // the last listing that showed it
        bool counts = false;
        KeptFile received;
        KeptFile sent;
    };

    // Both counters through the files kept open; none when either fails.
    std::optional<DeviceByteCounters> keptCounters(Interface& interface);
    // Judges the interface as if never seen and reads its counters; false
    // when what it counts can't be told, so it is judged again next time.
    bool judge(const std::string& name, Interface& interface, std::optional<DeviceByteCounters>& counters);

    std::string folderPath_;
    NetworkInterfaces::Profile profile_;
    KeptFolder folder_;
    std::vector<KeptFolder::Entry> entries_;
    std::unordered_map<std::string, Interface> interfaces_;
    uint64_t listings_ = 0;
    std::string buffer_;
};

}  // namespace zentrol
