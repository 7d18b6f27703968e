#include "platform/linux/LinuxSystemReader.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>

#include "core/system/GPUStatistics.h"
#include "core/system/HIDSensorCatalog.h"
#include "platform/linux/LinuxMemoryParser.h"
#include "platform/linux/LinuxMountInfo.h"
#include "platform/linux/LinuxPowerSupply.h"
#include "platform/linux/ThermalZone.h"
#include "platform/linux/ProcFiles.h"
#include "platform/linux/HostCPUReader.h"
#include "platform/linux/HwmonTemperatures.h"
#include "platform/linux/NetworkDeviceReader.h"
#include "platform/linux/PowerSupplyReader.h"
#include "platform/linux/ProcessStartTime.h"

namespace zentrol {
namespace {

bool exists(const std::string& path)
{
    struct stat st{};
    return ::lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> entries(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return names;
    while (const dirent* entry = ::readdir(dir))
        if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

std::string firstLine(std::string text)
{
    text.resize(std::min(text.size(), text.find('\n')));
    return text;
}

template <class T>
std::optional<T> exactNumber(std::string_view text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
    T value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// "name<digits>".
bool isNumbered(std::string_view name, std::string_view prefix)
{
    if (!name.starts_with(prefix) || name.size() == prefix.size()) return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
}

std::string lastComponent(std::string_view path)
{
    const size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// udev writes unsafe bytes of a label as "\x20".
std::string unescapedLabel(std::string_view name)
{
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        unsigned value = 0;
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' &&
            std::from_chars(name.data() + i + 2, name.data() + i + 4, value, 16).ptr == name.data() + i + 4) {
            out.push_back(static_cast<char>(value));
            i += 3;
            continue;
        }
        out.push_back(name[i]);
    }
    return out;
}

}  // namespace

LinuxSystemReader::LinuxSystemReader() : LinuxSystemReader(Roots{}) {}

LinuxSystemReader::LinuxSystemReader(Roots roots)
    : roots_(std::move(roots)),
      meminfo_(roots_.proc + "/meminfo"),
      stat_(roots_.proc + "/stat"),
      pressure_(roots_.proc + "/pressure/memory"),
      diskstats_(roots_.proc + "/diskstats", KeptFile::Records::many),
      swaps_(roots_.proc + "/swaps", KeptFile::Records::many),
      blockFolder_(roots_.sys + "/block"),
      thermalFolder_(roots_.sys + "/class/thermal"),
      drmFolder_(roots_.sys + "/class/drm"),
      network_(roots_.sys)
{
}

std::optional<std::string> LinuxSystemReader::readText(const std::string& path)
{
    if (ProcFiles::read(path, buffer_) != 0) return std::nullopt;
    return buffer_;
}

std::optional<std::string_view> LinuxSystemReader::readKept(KeptFile& file)
{
    if (file.read(buffer_) != 0) return std::nullopt;
    return std::string_view(buffer_);
}

uint64_t LinuxSystemReader::pageSize()
{
    const long size = ::sysconf(_SC_PAGESIZE);
    return size > 0 ? static_cast<uint64_t>(size) : 4096;
}

uint64_t LinuxSystemReader::physicalMemory()
{
    if (const auto meminfo = readKept(meminfo_))
        if (const auto total = LinuxMemoryParser::meminfoBytes(*meminfo, "MemTotal")) return *total;
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    return pages > 0 ? static_cast<uint64_t>(pages) * pageSize() : 0;
}

std::optional<HostCPUTicks> LinuxSystemReader::hostCPUTicks()
{
    if (stat_.read(buffer_) != 0) return std::nullopt;
    return HostCPUReader::parse(buffer_);
}

std::optional<MemorySnapshot> LinuxSystemReader::memory(uint64_t pageSize, uint64_t totalBytes)
{
    const auto meminfo = readKept(meminfo_);
    if (!meminfo) return std::nullopt;
    return LinuxMemoryParser::snapshot(*meminfo, pageSize, totalBytes);
}

MemoryPressure LinuxSystemReader::memoryPressure()
{
    return memoryPressureFromKernelLevel(LinuxMemoryParser::pressureLevel(readKept(pressure_)));
}

DeviceCounterMap LinuxSystemReader::interfaceCounters() { return network_.read(); }

std::optional<std::string> LinuxSystemReader::diskInterconnect(std::string_view device)
{
    for (const std::string_view prefix : {"loop", "zram", "ram", "dm-", "md", "nbd"})
        if (device.starts_with(prefix)) return "Virtual Interface";
    return std::nullopt;
}

DeviceCounterMap LinuxSystemReader::parseDiskStats(std::string_view diskstats,
                                                   const std::function<bool(std::string_view)>& isWholeDisk)
{
    constexpr uint64_t sectorBytes = 512;
    DeviceCounterMap counters;
    while (!diskstats.empty()) {
        std::string_view line = ProcFiles::nextLine(diskstats);
        // major minor name reads merged sectorsRead msRead writes merged sectorsWritten …
        std::string_view fields[10];
        size_t count = 0;
        while (count < 10 && !line.empty()) {
            const size_t start = line.find_first_not_of(' ');
            if (start == std::string_view::npos) break;
            line.remove_prefix(start);
            const size_t stop = line.find(' ');
            fields[count++] = line.substr(0, stop);
            line.remove_prefix(stop == std::string_view::npos ? line.size() : stop);
        }
        if (count < 10) continue;
        const std::string_view name = fields[2];
        if (!DiskDevices::countsTowardThroughput(diskInterconnect(name), std::nullopt) || !isWholeDisk(name)) continue;
        const auto read = exactNumber<uint64_t>(fields[5]);
        const auto written = exactNumber<uint64_t>(fields[9]);
        if (!read || !written) continue;
        counters[std::string(name)] = DeviceByteCounters{*read * sectorBytes, *written * sectorBytes};
    }
    return counters;
}

DeviceCounterMap LinuxSystemReader::blockStorageCounters()
{
    const auto text = readKept(diskstats_);
    if (!text) return {};
    // Whole disks are the entries of /sys/block, where "/" in a name is "!";
    // listed once a device needs it.
    bool listed = false;
    return parseDiskStats(*text, [&](std::string_view device) {
        if (!listed) {
            blockFolder_.list(blockDevices_);
            listed = true;
        }
        return std::any_of(blockDevices_.begin(), blockDevices_.end(), [&](const KeptFolder::Entry& entry) {
            return std::equal(entry.name.begin(), entry.name.end(), device.begin(), device.end(),
                              [](char kept, char named) { return kept == (named == '/' ? '!' : named); });
        });
    });
}

bool LinuxSystemReader::cardsChanged() const
{
    size_t listed = 0;
    for (const KeptFolder::Entry& entry : entries_) {
        if (!isNumbered(entry.name, "card")) continue;
        const auto kept = cards_.find(entry.name);
        if (kept == cards_.end() || kept->second.inode != entry.inode) return true;
        ++listed;
    }
    return listed != cards_.size();
}

std::optional<double> LinuxSystemReader::gpuUtilization()
{
    std::optional<double> busiest;
    if (drmFolder_.list(entries_) != 0) {
        cards_.clear();
        return busiest;
    }
    if (cardsChanged()) {
        // Every card is asked again, also those that had no busy percentage.
        std::unordered_map<std::string, KeptCard> cards;
        for (const KeptFolder::Entry& entry : entries_) {
            if (!isNumbered(entry.name, "card")) continue;
            KeptCard card{entry.inode, KeptFile(drmFolder_.path() + "/" + entry.name + "/device/gpu_busy_percent")};
            if (const auto kept = cards_.find(entry.name); kept != cards_.end() && kept->second.inode == entry.inode)
                card.busy = std::move(kept->second.busy);
            cards.emplace(entry.name, std::move(card));
        }
        cards_ = std::move(cards);
    }
    for (auto& [name, card] : cards_) {
        if (card.missing) continue;
        if (const int error = card.busy.read(buffer_); error != 0) {
            card.missing = error == ENOENT || error == ENOTDIR;
            continue;
        }
        const auto percent = exactNumber<int64_t>(buffer_);
        if (!percent) continue;
        const auto utilization = GPUStatistics::utilization(GPUStatistics::statisticsFromBusyPercent(*percent));
        if (utilization && std::isfinite(*utilization) && (!busiest || *utilization > *busiest)) busiest = utilization;
    }
    return busiest;
}

bool LinuxSystemReader::readKeptTrips(KeptZone& zone, std::vector<ThermalZone::TripPoint>& trips)
{
    trips.clear();
    for (KeptTrip& trip : zone.trips) {
        if (trip.temp.reread(buffer_) != 0) return false;
        const auto milli = exactNumber<int64_t>(buffer_);
        if (!milli) continue;
        trips.push_back({trip.type, static_cast<double>(*milli) / 1000});
    }
    return true;
}

void LinuxSystemReader::findTrips(const std::string& zoneFolder, KeptZone& zone,
                                  std::vector<ThermalZone::TripPoint>& trips)
{
    zone.trips.clear();
    trips.clear();
    for (int i = 0;; ++i) {
        const std::string trip = zoneFolder + "/trip_point_" + std::to_string(i);
        const auto type = readText(trip + "_type");
        if (!type) break;
        KeptTrip kept{firstLine(*type), KeptFile(trip + "_temp")};
        const auto temp = readKept(kept.temp);
        if (const auto milli = temp ? exactNumber<int64_t>(*temp) : std::nullopt)
            trips.push_back({kept.type, static_cast<double>(*milli) / 1000});
        zone.trips.push_back(std::move(kept));
    }
    zone.tripsKnown = true;
}

ThermalLevel LinuxSystemReader::thermalState()
{
    std::vector<ThermalZone> zones;
    if (thermalFolder_.list(entries_) != 0) {
        zones_.clear();
        return ThermalZone::level(zones);
    }
    const uint64_t listing = ++thermalListings_;
    for (const KeptFolder::Entry& entry : entries_) {
        if (!isNumbered(entry.name, "thermal_zone")) continue;
        const auto folder = [&] { return thermalFolder_.path() + "/" + entry.name; };
        auto [it, isNew] = zones_.try_emplace(entry.name);
        KeptZone& kept = it->second;
        // A zone made anew under a gone one's name has trips of its own.
        if (isNew || kept.inode != entry.inode) kept = KeptZone{entry.inode, 0, KeptFile(folder() + "/temp")};
        kept.listed = listing;
        const auto temp = readKept(kept.temp);
        const auto milli = temp ? exactNumber<int64_t>(*temp) : std::nullopt;
        if (!milli) continue;
        ThermalZone zone;
        zone.celsius = static_cast<double>(*milli) / 1000;
        // A trip that can't be read through its kept file may be gone, or
        // back: the zone's trips are found again as a fresh reader would.
        if (!kept.tripsKnown || !readKeptTrips(kept, zone.trips)) findTrips(folder(), kept, zone.trips);
        zones.push_back(std::move(zone));
    }
    std::erase_if(zones_, [&](const auto& item) { return item.second.listed != listing; });
    return ThermalZone::level(zones);
}

PowerSourceReading LinuxSystemReader::powerSources()
{
    const auto dictionaries = LinuxPowerSupply::dictionaries(PowerSupplyReader::read(roots_.sys));
    if (!dictionaries) return {};
    return {dictionaries->powerSource, dictionaries->battery};
}

std::optional<std::vector<HostCPUTicks>> LinuxSystemReader::perCoreTicks()
{
    const auto stat = readKept(stat_);
    if (!stat) return std::nullopt;
    return HostCPUReader::parsePerCore(*stat);
}

CoreTopology LinuxSystemReader::coreTopology(int64_t coreCount)
{
    std::optional<std::vector<std::string>> labels;
    const auto performance = readText(roots_.sys + "/devices/cpu_core/cpus");
    if (performance) {
        const std::string performanceCPUs = firstLine(*performance);
        if (const auto efficiency = readText(roots_.sys + "/devices/cpu_atom/cpus"))
            labels = CoreTopology::labelsFromCPULists(coreCount, performanceCPUs, firstLine(*efficiency));
    }
    if (!labels && coreCount > 0) {
        std::vector<int64_t> capacities;
        for (int64_t cpu = 0; cpu < coreCount; ++cpu) {
            const auto text = readText(roots_.sys + "/devices/system/cpu/cpu" + std::to_string(cpu) + "/cpu_capacity");
            const auto capacity = text ? exactNumber<int64_t>(*text) : std::nullopt;
            if (!capacity) break;
            capacities.push_back(*capacity);
        }
        if (capacities.size() == static_cast<size_t>(coreCount)) labels = CoreTopology::labelsFromCapacities(capacities);
    }
    return CoreTopology::resolve(coreCount, std::nullopt, std::nullopt, labels);
}

std::optional<LoadAverage> LinuxSystemReader::loadAverage()
{
    const auto text = readText(roots_.proc + "/loadavg");
    if (!text) return std::nullopt;
    std::vector<double> values;
    std::string_view rest = *text;
    while (values.size() < 3) {
        const size_t start = rest.find_first_not_of(' ');
        if (start == std::string_view::npos) break;
        rest.remove_prefix(start);
        double value = 0;
        const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
        if (ec != std::errc()) break;
        values.push_back(value);
        rest.remove_prefix(static_cast<size_t>(end - rest.data()));
    }
    return LoadAverage::from(values);
}

std::optional<Date> LinuxSystemReader::bootTime()
{
    const auto seconds = ProcessStartTime::forRoot(roots_.proc).bootTime();
    if (!seconds) return std::nullopt;
    return Date::fromTimeIntervalSince1970(*seconds);
}

bool LinuxSystemReader::isEncryptedSwap(std::string_view swaps)
{
    // "Filename Type Size Used Priority"; a partition on dm-crypt is encrypted.
    std::vector<std::string> devices;
    while (!swaps.empty()) {
        const std::string_view line = ProcFiles::nextLine(swaps);
        if (!line.starts_with("/dev/")) continue;
        devices.emplace_back(line.substr(0, line.find_first_of(" \t")));
    }
    for (const std::string& device : devices) {
        // /dev/mapper/NAME is a link to ../dm-N.
        std::string node = lastComponent(device);
        if (const auto target = ProcFiles::link(roots_.dev + device.substr(4))) node = lastComponent(*target);
        const auto uuid = readText(roots_.sys + "/block/" + node + "/dm/uuid");
        if (uuid && uuid->starts_with("CRYPT-")) return true;
    }
    return false;
}

std::optional<SwapUsage> LinuxSystemReader::swap()
{
    // Apart from buffer_, which isEncryptedSwap reads other files into.
    const bool encrypted = swaps_.read(swapsText_) == 0 && isEncryptedSwap(swapsText_);
    const auto meminfo = readKept(meminfo_);
    if (!meminfo) return std::nullopt;
    return LinuxMemoryParser::swap(*meminfo, encrypted);
}

std::vector<VolumeInfo> LinuxSystemReader::volumes(bool all)
{
    // Without mountinfo "/" is still a volume: what stat and statfs say of it.
    const auto mountinfo = readText(roots_.proc + "/self/mountinfo");
    const auto mounts = mountinfo ? LinuxMountInfo::parse(*mountinfo) : std::vector<LinuxMountInfo::Mount>{};
    std::vector<std::pair<std::string, std::string>> labels;  // device node, label
    for (const std::string& name : entries(roots_.dev + "/disk/by-label"))
        if (const auto target = ProcFiles::link(roots_.dev + "/disk/by-label/" + name))
            labels.emplace_back(lastComponent(*target), unescapedLabel(name));

    // The startup volume comes first, whatever holds "/": a device mounted
    // there, or the one "/" is a folder of.
    std::vector<LinuxMountInfo::Mount> chosen{LinuxMountInfo::startupMount(mounts, LinuxMountInfo::rootAsStatSeesIt(roots_.sys))};
    if (all)
        for (auto& mount : LinuxMountInfo::volumeMounts(mounts))
            if (mount.mountPoint != "/" && mount.device != chosen.front().device) chosen.push_back(std::move(mount));

    std::vector<VolumeInfo> volumes;
    for (const auto& mount : chosen) {
        struct statvfs fs{};
        if (::statvfs(mount.mountPoint.c_str(), &fs) != 0) continue;
        LinuxMountInfo::DeviceFacts facts;
        if (mount.source.starts_with("/dev/")) {
            std::string node = lastComponent(mount.source);
            if (const auto target = ProcFiles::link(roots_.dev + mount.source.substr(4))) node = lastComponent(*target);
            for (const auto& [device, label] : labels)
                if (device == node) facts.label = label;
        }
        // The disk that holds the file system: the device itself, or the
        // parent of a partition.
        const std::string block = roots_.sys + "/dev/block/" + mount.device;
        const std::string disk = exists(block + "/partition") ? block + "/.." : block;
        const auto removable = readText(disk + "/removable");
        const auto link = ProcFiles::link(block);
        const bool usb = link && link->find("/usb") != std::string::npos;
        facts.isRemovable = removable && removable->starts_with('1');
        facts.isEjectable = facts.isRemovable || usb;
        facts.isInternal = !facts.isEjectable;
        const uint64_t unit = fs.f_frsize ? fs.f_frsize : fs.f_bsize;
        if (auto volume = LinuxMountInfo::volume(mount, static_cast<uint64_t>(fs.f_blocks) * unit,
                                                 static_cast<uint64_t>(fs.f_bavail) * unit, facts))
            volumes.push_back(std::move(*volume));
    }
    return volumes;
}

SensorSnapshot LinuxSystemReader::sensors()
{
    return SensorSnapshot(HIDSensorCatalog::readings(HwmonTemperatures::read(roots_.sys)), {});
}

std::optional<BatteryDetails> LinuxSystemReader::batteryDetails(bool isCharging)
{
    const auto supplies = PowerSupplyReader::read(roots_.sys);
    const auto dictionaries = LinuxPowerSupply::dictionaries(supplies);
    if (!dictionaries) return std::nullopt;
    // The platform's estimate of the time left: −2 on the adapter, −1 while unknown.
    double estimate = -1;
    const auto state = dictionaries->powerSource.find("Power Source State");
    if (state != dictionaries->powerSource.end() && state->second.asString() &&
        *state->second.asString() == "AC Power") {
        estimate = -2;
    } else {
        for (const auto& supply : supplies) {
            if (supply.text("type") != "Battery" || supply.text("scope").value_or("System") == "Device") continue;
            const auto hours = [&](const char* amount, const char* rate) -> std::optional<double> {
                const auto a = supply.number(amount);
                const auto r = supply.number(rate);
                if (!a || !r || *r == 0) return std::nullopt;
                return static_cast<double>(*a) / std::fabs(static_cast<double>(*r));
            };
            if (const auto seconds = supply.number("time_to_empty_now"); seconds && *seconds > 0)
                estimate = static_cast<double>(*seconds);
            else if (const auto h = hours("energy_now", "power_now"))
                estimate = *h * 3600;
            else if (const auto h2 = hours("charge_now", "current_now"))
                estimate = *h2 * 3600;
            break;
        }
    }
    return BatteryDetails::from(dictionaries->battery, &dictionaries->powerSource, estimate, isCharging);
}

}  // namespace zentrol
