#include "core/system/DiskutilParser.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/common/AsciiText.h"
#include "core/common/Numeric.h"

namespace zentrol {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLower(char c) { return c >= 'a' && c <= 'z'; }

size_t digitsAt(std::string_view s, size_t i)
{
    size_t n = 0;
    while (i + n < s.size() && isDigit(s[i + n])) ++n;
    return n;
}

std::optional<std::string> macOSWholeDisk(std::string_view id)
{
    if (!id.starts_with("disk")) return std::nullopt;
    const size_t n = digitsAt(id, 4);
    if (n == 0) return std::nullopt;
    return std::string(id.substr(0, 4 + n));
}

// Families whose disk names end in a number and whose partitions add "p<n>".
std::optional<size_t> numberedDiskLength(std::string_view id)
{
    for (std::string_view prefix : {"mmcblk", "nbd", "loop", "md", "zram", "rbd", "pmem"}) {
        if (!id.starts_with(prefix)) continue;
        const size_t n = digitsAt(id, prefix.size());
        return n == 0 ? std::nullopt : std::optional<size_t>(prefix.size() + n);
    }
    if (id.starts_with("nvme")) {
        // nvme<controller>n<namespace>
        size_t i = 4;
        const size_t c = digitsAt(id, i);
        if (c == 0) return std::nullopt;
        i += c;
        if (i >= id.size() || id[i] != 'n') return std::nullopt;
        const size_t ns = digitsAt(id, i + 1);
        return ns == 0 ? std::nullopt : std::optional<size_t>(i + 1 + ns);
    }
    return std::nullopt;
}

std::optional<std::string> linuxWholeDisk(std::string_view id)
{
    if (auto length = numberedDiskLength(id)) {
        const std::string_view rest = id.substr(*length);
        if (rest.empty() || (rest.size() > 1 && rest[0] == 'p' && digitsAt(rest, 1) == rest.size() - 1))
            return std::string(id.substr(0, *length));
        return std::nullopt;
    }
    // Letter-named disks: sda, vdb, xvdaa; their partitions add digits.
    for (std::string_view prefix : {"xvd", "sd", "vd", "hd"}) {
        if (!id.starts_with(prefix)) continue;
        size_t i = prefix.size();
        while (i < id.size() && isLower(id[i])) ++i;
        if (i == prefix.size() || digitsAt(id, i) != id.size() - i) return std::nullopt;
        return std::string(id.substr(0, i));
    }
    // Whole devices without partitions of their own.
    for (std::string_view prefix : {"dm-", "sr", "ram"}) {
        if (id.starts_with(prefix) && id.size() > prefix.size() && digitsAt(id, prefix.size()) == id.size() - prefix.size())
            return std::string(id);
    }
    return std::nullopt;
}

const PlistValue* member(const PlistValue::Dictionary& d, const std::string& key)
{
    const auto it = d.find(key);
    return it == d.end() ? nullptr : &it->second;
}

const std::string* stringMember(const PlistValue::Dictionary& d, const char* key)
{
    const PlistValue* v = member(d, key);
    return v ? v->asString() : nullptr;
}

// A number not below zero: reals truncated (saturating), integers as they are.
std::optional<uint64_t> plainNumber(const PlistValue::Dictionary& d, const std::string& key)
{
    const PlistValue* v = member(d, key);
    if (!v) return std::nullopt;
    if (auto r = v->asReal()) {
        if (!std::isfinite(*r) || *r < 0) return std::nullopt;
        return Numeric::saturatingUInt64(*r);
    }
    if (auto i = v->asInteger(); i && *i >= 0) return static_cast<uint64_t>(*i);
    return std::nullopt;
}

// A 128-bit counter as two halves; anything past 64 bits saturates.
std::optional<uint64_t> wideNumber(const PlistValue::Dictionary& d, const std::string& key)
{
    auto value = plainNumber(d, key + "_0");
    if (!value) value = plainNumber(d, key);
    if (!value) return std::nullopt;
    if (plainNumber(d, key + "_1").value_or(0) != 0) return std::numeric_limits<uint64_t>::max();
    return value;
}

std::optional<int64_t> capped(std::optional<uint64_t> v)
{
    if (!v) return std::nullopt;
    return static_cast<int64_t>(std::min<uint64_t>(*v, 255));
}

std::optional<uint64_t> dataUnitsAsBytes(std::optional<uint64_t> units)
{
    if (!units) return std::nullopt;
    if (*units > std::numeric_limits<uint64_t>::max() / NVMeHealth::dataUnitBytes) return std::numeric_limits<uint64_t>::max();
    return *units * NVMeHealth::dataUnitBytes;
}

}  // namespace

DiskutilParser::Profile DiskutilParser::Profile::macOSProfile() { return {&macOSWholeDisk}; }
DiskutilParser::Profile DiskutilParser::Profile::linuxProfile() { return {&linuxWholeDisk}; }

std::optional<PlistValue::Dictionary> DiskutilParser::propertyList(std::string_view bytes)
{
    auto value = PlistValue::parse(bytes);
    if (!value) return std::nullopt;
    const auto* d = value->asDictionary();
    if (!d) return std::nullopt;
    return *d;
}

std::optional<std::string> DiskutilParser::wholeDisk(std::string_view identifier, const Profile& profile)
{
    return profile.wholeDisk(identifier);
}

NVMeHealth DiskutilParser::nvmeHealth(const PlistValue::Dictionary& log)
{
    NVMeHealth n;
    n.percentageUsed = capped(plainNumber(log, "PERCENTAGE_USED"));
    n.availableSpare = capped(plainNumber(log, "AVAILABLE_SPARE"));
    n.availableSpareThreshold = capped(plainNumber(log, "AVAILABLE_SPARE_THRESHOLD"));
    if (auto kelvin = plainNumber(log, "TEMPERATURE"); kelvin && *kelvin >= 201 && *kelvin <= 399)
        n.temperatureCelsius = static_cast<double>(*kelvin) - 273.15;
    n.dataReadBytes = dataUnitsAsBytes(wideNumber(log, "DATA_UNITS_READ"));
    n.dataWrittenBytes = dataUnitsAsBytes(wideNumber(log, "DATA_UNITS_WRITTEN"));
    n.powerOnHours = wideNumber(log, "POWER_ON_HOURS");
    n.powerCycles = wideNumber(log, "POWER_CYCLES");
    n.unsafeShutdowns = wideNumber(log, "UNSAFE_SHUTDOWNS");
    n.mediaErrors = wideNumber(log, "MEDIA_ERRORS");
    return n;
}

std::optional<DriveHealth> DiskutilParser::driveHealth(const PlistValue::Dictionary& disk, const Profile& profile)
{
    const std::string* identifier = stringMember(disk, "DeviceIdentifier");
    if (!identifier) return std::nullopt;
    auto whole = wholeDisk(*identifier, profile);
    if (!whole) return std::nullopt;

    DriveHealth d;
    d.id = std::move(*whole);
    if (const std::string* status = stringMember(disk, "SMARTStatus"); status && !status->empty()) d.smartStatus = *status;
    if (const PlistValue* v = member(disk, "SMARTDeviceSpecificKeysMayVaryNotGuaranteed"))
        if (const auto* log = v->asDictionary())
            if (NVMeHealth n = nvmeHealth(*log); !n.isEmpty()) d.nvme = n;
    const std::string* model = stringMember(disk, "MediaName");
    if (!model) model = stringMember(disk, "IORegistryEntryName");
    if (model) {
        d.model = *model;
        for (size_t at; (at = d.model.find(" Media")) != std::string::npos;) d.model.erase(at, 6);
    }
    const auto flag = [&](const char* key) {
        const PlistValue* v = member(disk, key);
        return v && v->asBool().value_or(false);
    };
    d.isInternal = flag("Internal");
    d.isSolidState = flag("SolidState");
    if (const std::string* bus = stringMember(disk, "BusProtocol")) d.busProtocol = *bus;
    return d;
}

std::optional<VolumeDiskMapping> DiskutilParser::volumeMapping(const PlistValue::Dictionary& volume, const Profile& profile)
{
    const std::string* identifier = stringMember(volume, "DeviceIdentifier");
    if (!identifier) return std::nullopt;
    std::vector<std::string> disks;
    if (const PlistValue* stores = member(volume, "APFSPhysicalStores"); stores && stores->asArray()) {
        for (const PlistValue& entry : *stores->asArray()) {
            const auto* d = entry.asDictionary();
            const std::string* store = d ? stringMember(*d, "APFSPhysicalStore") : nullptr;
            if (!store) continue;
            if (auto whole = wholeDisk(*store, profile)) disks.push_back(std::move(*whole));
        }
    }
    if (disks.empty())
        if (const std::string* parent = stringMember(volume, "ParentWholeDisk"))
            if (auto whole = wholeDisk(*parent, profile)) disks.push_back(std::move(*whole));
    if (disks.empty())
        if (auto whole = wholeDisk(*identifier, profile)) disks.push_back(std::move(*whole));

    VolumeDiskMapping m;
    m.deviceIdentifier = *identifier;
    for (std::string& disk : disks)
        if (std::find(m.physicalDisks.begin(), m.physicalDisks.end(), disk) == m.physicalDisks.end())
            m.physicalDisks.push_back(std::move(disk));
    const std::string* kind = stringMember(volume, "VirtualOrPhysical");
    m.isVirtual = kind && AsciiText::lowercased(*kind) == "virtual";
    return m;
}

}  // namespace zentrol
