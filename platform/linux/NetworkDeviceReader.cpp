#include "platform/linux/NetworkDeviceReader.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <climits>

#include "core/common/AtomicFile.h"

namespace zentrol {
namespace {

std::optional<std::string> firstLine(const std::string& path)
{
    const auto file = AtomicFile::read(path, 4096);
    if (!file) return std::nullopt;
    return file->bytes.substr(0, file->bytes.find('\n'));
}

template <class T>
std::optional<T> numberIn(const std::string& path, int base)
{
    auto text = firstLine(path);
    if (!text) return std::nullopt;
    std::string_view digits = *text;
    if (base == 16 && digits.starts_with("0x")) digits.remove_prefix(2);
    T value{};
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

bool exists(const std::string& path)
{
    struct stat st{};
    return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

std::vector<NetworkDevice> NetworkDeviceReader::read(const std::string& sysRoot)
{
    const std::string folder = sysRoot + "/class/net";
    std::vector<NetworkDevice> devices;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return devices;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == ".." || name == "bonding_masters") continue;
        const std::string base = folder + "/" + name;
        NetworkDevice d;
        d.name = name;
        d.ifindex = numberIn<int>(base + "/ifindex", 10).value_or(0);
        d.type = numberIn<int>(base + "/type", 10).value_or(0);
        d.isPhysical = exists(base + "/device");
        d.isWireless = exists(base + "/wireless") || exists(base + "/phy80211");
        d.isUp = (numberIn<unsigned>(base + "/flags", 16).value_or(0) & 0x1) != 0;
        if (auto mac = firstLine(base + "/address");
            mac && !mac->empty() && mac->find_first_not_of("0:") != std::string::npos)
            d.address = *mac;
        char target[PATH_MAX];
        const std::string driverLink = base + "/device/driver";
        if (const ssize_t n = ::readlink(driverLink.c_str(), target, sizeof target); n > 0 && n < PATH_MAX) {
            const std::string_view link(target, static_cast<size_t>(n));
            d.driver = std::string(link.substr(link.rfind('/') + 1));
        }
        devices.push_back(std::move(d));
    }
    ::closedir(dir);
    std::sort(devices.begin(), devices.end(), [](const NetworkDevice& a, const NetworkDevice& b) {
        return a.ifindex != b.ifindex ? a.ifindex < b.ifindex : a.name < b.name;
    });
    return devices;
}

std::unordered_map<std::string, DeviceByteCounters> NetworkDeviceReader::byteCounters(
    const std::string& sysRoot, const NetworkInterfaces::Profile& profile)
{
    constexpr int loopbackType = 772;  // ARPHRD_LOOPBACK
    constexpr unsigned loopbackFlag = 0x8;  // IFF_LOOPBACK
    const std::string folder = sysRoot + "/class/net";
    std::unordered_map<std::string, DeviceByteCounters> counters;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return counters;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == ".." || name == "bonding_masters") continue;
        const std::string base = folder + "/" + name;
        const auto type = numberIn<int>(base + "/type", 10);
        const bool loopback =
            type == loopbackType || (numberIn<unsigned>(base + "/flags", 16).value_or(0) & loopbackFlag) != 0;
        if (!NetworkInterfaces::countsTowardThroughput(name, loopback, type, exists(base + "/device"), profile))
            continue;
        const auto in = numberIn<uint64_t>(base + "/statistics/rx_bytes", 10);
        const auto out = numberIn<uint64_t>(base + "/statistics/tx_bytes", 10);
        if (!in || !out) continue;
        counters[name] = DeviceByteCounters{*in, *out};
    }
    ::closedir(dir);
    return counters;
}

}  // namespace zentrol
