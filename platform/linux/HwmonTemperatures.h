#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zentrol {

// Temperatures of Linux hwmon chips (name, tempN_label, tempN_input), named
// in the words the HID sensor classifier knows, so they file under the same
// groups and labels as a Mac's: coretemp "Core 3" → "PACC 3" (Performance
// core 3), "Package id 0" → "Tdie" (CPU die); k10temp "Tctl"/"Tdie" → "Tdie",
// "Tccd1" → "Tdie 1"; nvme "Composite" → "NAND" (SSD), "Sensor 2" → "NAND 2";
// amdgpu "edge"/"junction" → "GPU", "mem" → "DRAM"; acpitz → "Ambient".
// Other chips pass their label (or name) through.
struct HwmonTemperatures {
    struct Sensor {
        std::optional<std::string> label;  // tempN_label
        double celsius = 0;
    };

    // (name, celsius) pairs in chip and sensor order, as the HID classifier
    // takes them. Names repeated across chips stay distinct by trailing blanks,
    // which the classifier trims.
    static std::vector<std::pair<std::string, double>> read(const std::string& sysRoot = "/sys");

    // The chip's sensors under classifier names; a sensor may be left out
    // (k10temp's Tctl when the chip also reports Tdie).
    static std::vector<std::pair<std::string, double>> translate(std::string_view chip,
                                                                 const std::vector<Sensor>& sensors);
};

}  // namespace zentrol
