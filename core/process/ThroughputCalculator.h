#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace zentrol {

// Cumulative bytes of one device (disks: read as in, written as out).
struct DeviceByteCounters {
    uint64_t inBytes = 0;
    uint64_t outBytes = 0;
    friend bool operator==(const DeviceByteCounters&, const DeviceByteCounters&) = default;
};

// A pair of rates in bytes per second (disks: read and write).
struct Throughput {
    double inPerSec = 0;
    double outPerSec = 0;
    static constexpr Throughput zero() { return {0, 0}; }
    friend bool operator==(const Throughput&, const Throughput&) = default;
};

// Summed rate over a set of devices, keyed by device name.
class ThroughputCalculator {
public:
    explicit ThroughputCalculator(int64_t counterBits) : counterBits_(counterBits) {}

    std::optional<Throughput> update(const std::unordered_map<std::string, DeviceByteCounters>& counters, uint64_t clockNs);
    void reset();

private:
    uint64_t counterDelta(uint64_t previous, uint64_t current) const;

    int64_t counterBits_;
    std::unordered_map<std::string, DeviceByteCounters> previous_;
    std::optional<uint64_t> lastMonotonicNs_;
};

// Which network interfaces count toward the machine's throughput: the wired
// and Wi-Fi ones, each once, never loopback or virtual devices.
struct NetworkInterfaces {
    static constexpr uint8_t ethernetType = 6;

    // On a Mac they are the Ethernet-type interfaces named "en" + digits. On
    // Linux names say nothing; they are the interfaces backed by a device (a
    // `device` link, which veth, bridges, tun, docker and loopback lack) whose
    // type is Ethernet (ARPHRD_ETHER, Wi-Fi included).
    struct Profile {
        bool requiresEthernetName = true;
        bool requiresDevice = false;
        int ethernetType = NetworkInterfaces::ethernetType;

        static Profile macOSProfile() { return {}; }
        static Profile linuxProfile() { return {false, true, 1}; }
    };

    // "en" followed by one or more ASCII digits.
    static bool isEthernetName(std::string_view name);
    // A missing type counts as Ethernet.
    static bool countsTowardThroughput(std::string_view name, bool isLoopback, std::optional<int> type,
                                       bool hasDevice, const Profile& profile);
    static bool countsTowardThroughput(std::string_view name, bool isLoopback, std::optional<uint8_t> type)
    {
        return countsTowardThroughput(name, isLoopback, type, true, Profile::macOSProfile());
    }
};

// Which block devices count toward disk throughput: never disk images.
struct DiskDevices {
    static bool countsTowardThroughput(const std::optional<std::string>& interconnect, const std::optional<std::string>& className);
};

}  // namespace zentrol
