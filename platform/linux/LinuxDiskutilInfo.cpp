#include "platform/linux/LinuxDiskutilInfo.h"

#include <algorithm>
#include <limits>
#include <map>

#include <nlohmann/json.hpp>

namespace zentrol {
namespace {

using json = nlohmann::json;

struct Node {
    const json* device = nullptr;
    std::vector<std::string> parents;  // knames, without repeats
};

std::string text(const json& d, const char* key)
{
    const auto it = d.find(key);
    if (it == d.end() || !it->is_string()) return {};
    std::string s = it->get<std::string>();
    while (!s.empty() && s.back() == ' ') s.pop_back();
    while (!s.empty() && s.front() == ' ') s.erase(s.begin());
    return s;
}

// lsblk prints flags as JSON booleans, older releases as "0"/"1".
bool flag(const json& d, const char* key)
{
    const auto it = d.find(key);
    if (it == d.end()) return false;
    if (it->is_boolean()) return it->get<bool>();
    if (it->is_string()) return it->get<std::string>() == "1";
    if (it->is_number_integer()) return it->get<int64_t>() != 0;
    return false;
}

std::string kname(const json& d)
{
    std::string k = text(d, "kname");
    return k.empty() ? text(d, "name") : k;
}

std::vector<std::string> mountPoints(const json& d)
{
    std::vector<std::string> out;
    if (const auto it = d.find("mountpoints"); it != d.end() && it->is_array())
        for (const json& m : *it)
            if (m.is_string()) out.push_back(m.get<std::string>());
    if (std::string m = text(d, "mountpoint"); !m.empty() && std::find(out.begin(), out.end(), m) == out.end())
        out.push_back(m);
    return out;
}

// Every device once, with the devices it is built on; a device spanning
// several parents appears under each of them in lsblk's tree.
std::vector<std::pair<std::string, Node>> flatten(const json& root)
{
    std::vector<std::pair<std::string, Node>> nodes;
    std::map<std::string, size_t> index;
    std::vector<std::pair<const json*, std::string>> stack;  // device, parent kname
    if (const auto it = root.find("blockdevices"); it != root.end() && it->is_array())
        for (auto d = it->rbegin(); d != it->rend(); ++d) stack.emplace_back(&*d, std::string());
    while (!stack.empty()) {
        auto [device, parent] = stack.back();
        stack.pop_back();
        if (!device->is_object()) continue;
        const std::string name = kname(*device);
        if (name.empty()) continue;
        auto [at, fresh] = index.try_emplace(name, nodes.size());
        if (fresh) nodes.emplace_back(name, Node{device, {}});
        auto& parents = nodes[at->second].second.parents;
        if (!parent.empty() && std::find(parents.begin(), parents.end(), parent) == parents.end()) parents.push_back(parent);
        if (const auto children = device->find("children"); children != device->end() && children->is_array())
            for (auto c = children->rbegin(); c != children->rend(); ++c) stack.emplace_back(&*c, name);
    }
    return nodes;
}

bool isVirtual(const std::string& name, const json& d)
{
    const std::string type = text(d, "type");
    if (type != "disk" && type != "part" && type != "rom") return true;
    for (std::string_view prefix : {"loop", "zram", "ram", "dm-", "md", "nbd"})
        if (std::string_view(name).starts_with(prefix)) return true;
    return false;
}

std::string busProtocol(const std::string& transport)
{
    static const std::map<std::string, std::string> names{
        {"nvme", "PCI-Express"}, {"sata", "SATA"}, {"ata", "ATA"}, {"usb", "USB"}, {"sas", "SAS"},
        {"spi", "SPI"},          {"mmc", "Secure Digital"}, {"ieee1394", "FireWire"}, {"fc", "Fibre Channel"},
        {"iscsi", "iSCSI"},      {"virtio", "Virtual"}};
    const auto it = names.find(transport);
    if (it != names.end()) return it->second;
    std::string upper = transport;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

PlistValue unsignedValue(uint64_t v)
{
    // Property-list integers are signed; larger counts go as reals.
    if (v > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return PlistValue::real(static_cast<double>(v));
    return PlistValue::integer(static_cast<int64_t>(v));
}

// A counter that may exceed 64 bits, as the low and high halves diskutil gives.
void addWide(PlistValue::Dictionary& out, const std::string& key, const json& value)
{
    if (value.is_number_unsigned() || (value.is_number_integer() && value.get<int64_t>() >= 0)) {
        out[key + "_0"] = unsignedValue(value.get<uint64_t>());
        out[key + "_1"] = PlistValue::integer(0);
    } else if (value.is_number_float() && value.get<double>() >= 18446744073709551616.0) {
        out[key + "_0"] = PlistValue::integer(0);
        out[key + "_1"] = PlistValue::integer(1);
    }
}

}  // namespace

void LinuxDiskutilInfo::addSmartctl(PlistValue::Dictionary& disk, std::string_view smartctlJSON)
{
    const json report = json::parse(smartctlJSON, nullptr, false);
    std::string status = "Not Supported";
    if (report.is_object()) {
        if (const auto s = report.find("smart_status"); s != report.end() && s->is_object())
            if (const auto passed = s->find("passed"); passed != s->end() && passed->is_boolean())
                status = passed->get<bool>() ? "Verified" : "Failing";
        if (disk.find("MediaName") == disk.end())
            if (std::string model = text(report, "model_name"); !model.empty()) disk["MediaName"] = PlistValue::string(model);
    }
    disk["SMARTStatus"] = PlistValue::string(status);
    if (!report.is_object()) return;

    const auto log = report.find("nvme_smart_health_information_log");
    if (log == report.end() || !log->is_object()) return;
    PlistValue::Dictionary keys;
    const auto plain = [&](const char* from, const char* to) {
        if (const auto v = log->find(from); v != log->end() && v->is_number_integer() && v->get<int64_t>() >= 0)
            keys[to] = unsignedValue(v->get<uint64_t>());
    };
    plain("percentage_used", "PERCENTAGE_USED");
    plain("available_spare", "AVAILABLE_SPARE");
    plain("available_spare_threshold", "AVAILABLE_SPARE_THRESHOLD");
    // smartctl reports Celsius; the log itself keeps kelvin.
    if (const auto t = log->find("temperature"); t != log->end() && t->is_number_integer()) {
        const int64_t celsius = t->get<int64_t>();
        if (celsius > -273 && celsius < 1000) keys["TEMPERATURE"] = PlistValue::integer(celsius + 273);
    }
    for (const auto& [from, to] : {std::pair{"data_units_read", "DATA_UNITS_READ"},
                                   std::pair{"data_units_written", "DATA_UNITS_WRITTEN"},
                                   std::pair{"power_on_hours", "POWER_ON_HOURS"}, std::pair{"power_cycles", "POWER_CYCLES"},
                                   std::pair{"unsafe_shutdowns", "UNSAFE_SHUTDOWNS"},
                                   std::pair{"media_errors", "MEDIA_ERRORS"}})
        if (const auto v = log->find(from); v != log->end()) addWide(keys, to, *v);
    disk["SMARTDeviceSpecificKeysMayVaryNotGuaranteed"] = PlistValue::dictionary(std::move(keys));
}

std::vector<std::string> LinuxDiskutilInfo::physicalWholeDisks(std::string_view lsblkJSON)
{
    const json root = json::parse(lsblkJSON, nullptr, false);
    std::vector<std::string> out;
    if (!root.is_object()) return out;
    for (const auto& [name, node] : flatten(root))
        if (text(*node.device, "type") == "disk" && !isVirtual(name, *node.device)) out.push_back(name);
    return out;
}

std::optional<PlistValue::Dictionary> LinuxDiskutilInfo::info(std::string_view lsblkJSON, std::string_view device,
                                                             std::optional<std::string_view> smartctlJSON,
                                                             std::string_view deviceNumber)
{
    const json root = json::parse(lsblkJSON, nullptr, false);
    if (!root.is_object()) return std::nullopt;
    const auto nodes = flatten(root);
    const auto find = [&](std::string_view name) -> const std::pair<std::string, Node>* {
        for (const auto& entry : nodes)
            if (entry.first == name) return &entry;
        return nullptr;
    };

    std::string_view wanted = device;
    if (wanted.starts_with("/dev/")) wanted.remove_prefix(5);
    const std::pair<std::string, Node>* match = nullptr;
    for (const auto& entry : nodes) {
        const json& d = *entry.second.device;
        const auto mounts = mountPoints(d);
        if (entry.first == wanted || text(d, "name") == wanted || text(d, "path") == device ||
            std::find(mounts.begin(), mounts.end(), device) != mounts.end()) {
            match = &entry;
            break;
        }
    }
    if (!match && !deviceNumber.empty()) {
        for (const auto& entry : nodes)
            if (text(*entry.second.device, "maj:min") == deviceNumber) {
                match = &entry;
                break;
            }
    }
    if (!match) return std::nullopt;
    const auto& [name, node] = *match;
    const json& d = *node.device;
    const bool isWhole = text(d, "type") != "part";
    const bool virtualDevice = isVirtual(name, d);

    PlistValue::Dictionary out;
    out["DeviceIdentifier"] = PlistValue::string(name);
    out["DeviceNode"] = PlistValue::string("/dev/" + name);
    out["WholeDisk"] = PlistValue::boolean(isWhole);
    out["ParentWholeDisk"] = PlistValue::string(isWhole || node.parents.empty() ? name : node.parents.front());
    out["VirtualOrPhysical"] = PlistValue::string(virtualDevice ? "Virtual" : "Physical");
    if (std::string model = text(d, "model"); !model.empty()) out["MediaName"] = PlistValue::string(model);
    if (std::string serial = text(d, "serial"); !serial.empty()) out["SerialNumber"] = PlistValue::string(serial);
    const std::string transport = text(d, "tran");
    out["BusProtocol"] = PlistValue::string(busProtocol(transport));
    const bool removable = flag(d, "rm");
    out["RemovableMedia"] = PlistValue::boolean(removable);
    out["Internal"] = PlistValue::boolean(!removable && transport != "usb" && transport != "ieee1394");
    out["SolidState"] = PlistValue::boolean(!flag(d, "rota"));
    if (const auto size = d.find("size"); size != d.end() && size->is_number_unsigned())
        out["TotalSize"] = unsignedValue(size->get<uint64_t>());
    if (const auto mounts = mountPoints(d); !mounts.empty()) out["MountPoint"] = PlistValue::string(mounts.front());
    if (std::string fs = text(d, "fstype"); !fs.empty()) out["FilesystemType"] = PlistValue::string(fs);
    if (std::string label = text(d, "label"); !label.empty()) out["VolumeName"] = PlistValue::string(label);

    if (virtualDevice) {
        // The nearest physical devices beneath, as an APFS container lists its stores.
        PlistValue::Array stores;
        std::vector<std::string> seen, work(node.parents.rbegin(), node.parents.rend());
        while (!work.empty()) {
            const std::string parent = work.back();
            work.pop_back();
            if (std::find(seen.begin(), seen.end(), parent) != seen.end()) continue;
            seen.push_back(parent);
            const auto* p = find(parent);
            if (!p) continue;
            if (!isVirtual(p->first, *p->second.device)) {
                stores.push_back(PlistValue::dictionary({{"APFSPhysicalStore", PlistValue::string(p->first)}}));
                continue;
            }
            work.insert(work.end(), p->second.parents.rbegin(), p->second.parents.rend());
        }
        if (!stores.empty()) out["APFSPhysicalStores"] = PlistValue::array(std::move(stores));
    }
    if (isWhole && !virtualDevice && smartctlJSON) addSmartctl(out, *smartctlJSON);
    return out;
}

}  // namespace zentrol
