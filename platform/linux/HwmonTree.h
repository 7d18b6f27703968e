#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zentrol {

// The chips under <sys>/class/hwmon and their numbered attribute files.
struct HwmonTree {
    struct Chip {
        std::string path;
        std::string name;  // the chip's "name" file: "coretemp", "nvme", …
    };

    // In hwmon number order (hwmon2 before hwmon10).
    static std::vector<Chip> chips(const std::string& sysRoot);
    // The N of every "<prefix>N<suffix>" file of a chip, ascending.
    static std::vector<int> indices(const std::string& chipPath, std::string_view prefix, std::string_view suffix);

    static std::optional<std::string> readLine(const std::string& path);
    static std::optional<int64_t> readInteger(const std::string& path);
    static bool writeInteger(const std::string& path, int64_t value);
    static bool exists(const std::string& path);
};

}  // namespace zentrol
