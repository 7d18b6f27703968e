#include "platform/linux/PowerSupplyReader.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

#include "platform/linux/ProcFiles.h"

namespace zentrol {

std::vector<LinuxPowerSupply::Supply> PowerSupplyReader::read(const std::string& sysRoot)
{
    return readFolder(sysRoot + "/class/power_supply");
}

std::vector<LinuxPowerSupply::Supply> PowerSupplyReader::readFolder(const std::string& folder)
{
    std::vector<LinuxPowerSupply::Supply> supplies;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return supplies;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        LinuxPowerSupply::Supply supply{entry->d_name, {}};
        const std::string base = folder + "/" + supply.name;
        DIR* attributes = ::opendir(base.c_str());
        if (!attributes) continue;
        std::string text;
        while (const dirent* file = ::readdir(attributes)) {
            if (file->d_name[0] == '.') continue;
            const std::string path = base + "/" + file->d_name;
            struct stat st{};
            if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
            if (ProcFiles::read(path, text) == 0) supply.attributes[file->d_name] = text;
        }
        ::closedir(attributes);
        supplies.push_back(std::move(supply));
    }
    ::closedir(dir);
    std::sort(supplies.begin(), supplies.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return supplies;
}

}  // namespace zentrol
