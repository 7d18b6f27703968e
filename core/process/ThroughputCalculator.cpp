#include "core/process/ThroughputCalculator.h"

#include <cmath>

#include "core/process/CounterMath.h"

namespace zentrol {

uint64_t ThroughputCalculator::counterDelta(uint64_t previous, uint64_t current) const
{
    if (counterBits_ >= 64) return current < previous ? 0 : current - previous;  // went back: a reset
    if (counterBits_ >= 1) return CounterMath::wrappingDelta(previous, current, counterBits_);
    return current - previous;
}

std::optional<Throughput> ThroughputCalculator::update(const std::unordered_map<std::string, DeviceByteCounters>& counters,
                                                       uint64_t clockNs)
{
    if (!lastMonotonicNs_ || clockNs <= *lastMonotonicNs_) {
        previous_ = counters;
        lastMonotonicNs_ = clockNs;
        return std::nullopt;
    }
    uint64_t inSum = 0;
    uint64_t outSum = 0;
    for (const auto& [key, current] : counters) {
        const auto before = previous_.find(key);
        if (before == previous_.end()) continue;
        inSum += counterDelta(before->second.inBytes, current.inBytes);
        outSum += counterDelta(before->second.outBytes, current.outBytes);
    }
    const double seconds = static_cast<double>(clockNs - *lastMonotonicNs_) / 1'000'000'000.0;
    const double inRate = static_cast<double>(inSum) / seconds;
    const double outRate = static_cast<double>(outSum) / seconds;
    previous_ = counters;
    lastMonotonicNs_ = clockNs;
    if (!std::isfinite(inRate) || !std::isfinite(outRate)) return std::nullopt;
    return Throughput{inRate, outRate};
}

void ThroughputCalculator::reset()
{
    previous_.clear();
    lastMonotonicNs_.reset();
}

bool NetworkInterfaces::isEthernetName(std::string_view name)
{
    if (name.size() < 3 || name.substr(0, 2) != "en") return false;
    for (char c : name.substr(2))
        if (c < '0' || c > '9') return false;
    return true;
}

bool NetworkInterfaces::countsTowardThroughput(std::string_view name, bool isLoopback, std::optional<int> type,
                                               bool hasDevice, const Profile& profile)
{
    if (isLoopback) return false;
    if (profile.requiresEthernetName && !isEthernetName(name)) return false;
    if (profile.requiresDevice && !hasDevice) return false;
    return !type || *type == profile.ethernetType;
}

bool DiskDevices::countsTowardThroughput(const std::optional<std::string>& interconnect, const std::optional<std::string>& className)
{
    if (interconnect) {
        constexpr std::string_view virtualInterface = "virtual interface";
        if (interconnect->size() == virtualInterface.size()) {
            bool equal = true;
            for (size_t i = 0; i < virtualInterface.size() && equal; ++i) {
                char c = (*interconnect)[i];
                if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
                equal = c == virtualInterface[i];
            }
            if (equal) return false;
        }
    }
    if (className && className->rfind("IOHDIXHDDrive", 0) == 0) return false;
    return true;
}

}  // namespace zentrol
