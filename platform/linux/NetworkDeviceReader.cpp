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

// A sysfs file holds at most a page.
constexpr size_t fileCap = 4096;

std::string_view leadingLine(std::string_view text)
{
    text = text.substr(0, fileCap);
    return text.substr(0, text.find('\n'));
}

std::optional<std::string> firstLine(const std::string& path)
{
    const auto file = AtomicFile::read(path, fileCap);
    if (!file) return std::nullopt;
    return std::string(leadingLine(file->bytes));
}

template <class T>
std::optional<T> number(std::string_view digits, int base)
{
    if (base == 16 && digits.starts_with("0x")) digits.remove_prefix(2);
    T value{};
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

template <class T>
std::optional<T> numberIn(const std::string& path, int base)
{
    const auto text = firstLine(path);
    if (!text) return std::nullopt;
    return number<T>(*text, base);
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
    return NetworkCounterReader(sysRoot, profile).read();
}

NetworkCounterReader::NetworkCounterReader(const std::string& sysRoot, NetworkInterfaces::Profile profile)
    : folderPath_(sysRoot + "/class/net"), profile_(profile), folder_(folderPath_)
{
}

std::unordered_map<std::string, DeviceByteCounters> NetworkCounterReader::read()
{
    std::unordered_map<std::string, DeviceByteCounters> counters;
    if (folder_.list(entries_) != 0) {
        interfaces_.clear();
        return counters;
    }
    const uint64_t listing = ++listings_;
    for (const KeptFolder::Entry& entry : entries_) {
        if (entry.name == "bonding_masters") continue;
        auto [it, isNew] = interfaces_.try_emplace(entry.name);
        Interface& interface = it->second;
        interface.listed = listing;
        std::optional<DeviceByteCounters> read;
        if (!isNew && interface.inode == entry.inode) {
            if (!interface.counts) continue;
            read = keptCounters(interface);
        }
        if (!read) {
            // New, made anew, or gone from under its kept files: as a reader
            // that never saw it would.
            interface = Interface{entry.inode, listing};
            if (!judge(entry.name, interface, read)) interface.listed = 0;
        }
        if (read) counters[entry.name] = *read;
    }
    std::erase_if(interfaces_, [&](const auto& item) { return item.second.listed != listing; });
    return counters;
}

std::optional<DeviceByteCounters> NetworkCounterReader::keptCounters(Interface& interface)
{
    if (interface.received.reread(buffer_) != 0) return std::nullopt;
    const auto in = number<uint64_t>(leadingLine(buffer_), 10);
    if (!in || interface.sent.reread(buffer_) != 0) return std::nullopt;
    const auto out = number<uint64_t>(leadingLine(buffer_), 10);
    if (!out) return std::nullopt;
    return DeviceByteCounters{*in, *out};
}

bool NetworkCounterReader::judge(const std::string& name, Interface& interface,
                                 std::optional<DeviceByteCounters>& counters)
{
    constexpr int loopbackType = 772;  // ARPHRD_LOOPBACK
    constexpr unsigned loopbackFlag = 0x8;  // IFF_LOOPBACK
    const std::string base = folderPath_ + "/" + name;
    const auto type = numberIn<int>(base + "/type", 10);
    std::optional<unsigned> flags;
    if (type != loopbackType) flags = numberIn<unsigned>(base + "/flags", 16);
    const bool loopback = type == loopbackType || (flags.value_or(0) & loopbackFlag) != 0;
    interface.counts =
        NetworkInterfaces::countsTowardThroughput(name, loopback, type, exists(base + "/device"), profile_);
    // What an unreadable type or flags file hid may show next time.
    const bool judged = type && (type == loopbackType || flags);
    if (!interface.counts) return judged;
    interface.received = KeptFile(base + "/statistics/rx_bytes");
    interface.sent = KeptFile(base + "/statistics/tx_bytes");
    if (interface.received.read(buffer_) != 0) return judged;
    const auto in = number<uint64_t>(leadingLine(buffer_), 10);
    if (interface.sent.read(buffer_) != 0) return judged;
    const auto out = number<uint64_t>(leadingLine(buffer_), 10);
    if (in && out) counters = DeviceByteCounters{*in, *out};
    return judged;
}

}  // namespace zentrol
