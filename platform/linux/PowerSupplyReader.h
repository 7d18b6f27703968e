#pragma once

#include <string>
#include <vector>

#include "platform/linux/LinuxPowerSupply.h"

namespace zentrol {

// The folders of /sys/class/power_supply with the text of each attribute
// file, by folder name; an attribute that can't be read is left out.
struct PowerSupplyReader {
    static std::vector<LinuxPowerSupply::Supply> read(const std::string& sysRoot = "/sys");
    // The same for a folder laid out as /sys/class/power_supply.
    static std::vector<LinuxPowerSupply::Supply> readFolder(const std::string& folder);
};

}  // namespace zentrol
