#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zentrol {

enum class DriveHealthLevel : int { notReported = 0, verified = 1, warning = 2, failing = 3 };

inline constexpr std::array allDriveHealthLevels{DriveHealthLevel::notReported, DriveHealthLevel::verified,
                                                 DriveHealthLevel::warning, DriveHealthLevel::failing};

constexpr std::optional<DriveHealthLevel> driveHealthLevelFromRaw(int64_t raw)
{
    if (raw < 0 || raw > 3) return std::nullopt;
    return static_cast<DriveHealthLevel>(raw);
}

// The NVMe SMART/health log as the disk utility reports it.
struct NVMeHealth {
    std::optional<int64_t> percentageUsed;  // capped at 255
    std::optional<int64_t> availableSpare;
    std::optional<int64_t> availableSpareThreshold;
    std::optional<double> temperatureCelsius;
    std::optional<uint64_t> dataReadBytes;
    std::optional<uint64_t> dataWrittenBytes;
    std::optional<uint64_t> powerOnHours;
    std::optional<uint64_t> powerCycles;
    std::optional<uint64_t> unsafeShutdowns;
    std::optional<uint64_t> mediaErrors;

    // 1000 units of 512 bytes.
    static constexpr uint64_t dataUnitBytes = 512'000;

    bool isEmpty() const;
    friend bool operator==(const NVMeHealth&, const NVMeHealth&) = default;
};

// Rating a drive from its S.M.A.R.T. status and NVMe log.
struct DriveHealthRules {
    static constexpr double refreshAfter = 600;
    static constexpr double recheckInterval = 21'600;

    static DriveHealthLevel level(const std::optional<std::string>& smartStatus, const std::optional<NVMeHealth>& nvme);
    static std::vector<std::string> reasons(const std::optional<std::string>& smartStatus,
                                            const std::optional<NVMeHealth>& nvme);
};

// One physical drive.
struct DriveHealth {
    std::string id;  // whole disk
    std::string model;
    bool isInternal = false;
    bool isSolidState = false;
    std::string busProtocol;
    std::optional<std::string> smartStatus;
    std::optional<NVMeHealth> nvme;

    DriveHealthLevel level() const { return DriveHealthRules::level(smartStatus, nvme); }
    std::vector<std::string> reasons() const { return DriveHealthRules::reasons(smartStatus, nvme); }
    // The model, or "Internal Drive" / "External Drive".
    std::string displayName() const;

    friend bool operator==(const DriveHealth&, const DriveHealth&) = default;
};

// The physical drives behind a volume.
struct VolumeDiskMapping {
    std::string deviceIdentifier;
    std::vector<std::string> physicalDisks;
    bool isVirtual = false;

    friend bool operator==(const VolumeDiskMapping&, const VolumeDiskMapping&) = default;
};

struct DriveHealthFormat {
    static std::string percentText(std::optional<int64_t> percent);
    // "47 h", "2 d", "1.0 y"
    static std::string hoursText(std::optional<uint64_t> hours);
    static std::string bytesText(std::optional<uint64_t> bytes);
};

}  // namespace zentrol
