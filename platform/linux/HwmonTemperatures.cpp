#include "platform/linux/HwmonTemperatures.h"

#include <algorithm>
#include <map>

#include "platform/linux/HwmonTree.h"

namespace zentrol {

namespace {

constexpr double milli = 1000.0;

// The text after `prefix` when the label starts with it ("Core 3" → "3").
std::optional<std::string_view> after(std::string_view label, std::string_view prefix)
{
    if (!label.starts_with(prefix)) return std::nullopt;
    label.remove_prefix(prefix.size());
    while (!label.empty() && label.front() == ' ') label.remove_prefix(1);
    return label;
}

std::string numbered(std::string_view word, std::string_view number)
{
    return number.empty() ? std::string(word) : std::string(word) + " " + std::string(number);
}

// The name the classifier reads for one sensor; nothing leaves it out.
std::optional<std::string> classifierName(std::string_view chip, std::string_view label, bool chipHasTdie)
{
    if (chip == "coretemp") {
        if (after(label, "Package id")) return "Tdie";
        if (const auto n = after(label, "Core")) return numbered("PACC", *n);
    } else if (chip == "k10temp") {
        if (label == "Tdie") return "Tdie";
        // Tctl is Tdie plus the fan-control offset: a reading only without Tdie.
        if (label == "Tctl") return chipHasTdie ? std::nullopt : std::optional<std::string>("Tdie");
        if (const auto n = after(label, "Tccd")) return numbered("Tdie", *n);
    } else if (chip == "nvme") {
        if (label == "Composite") return "NAND";
        if (const auto n = after(label, "Sensor")) return numbered("NAND", *n);
    } else if (chip == "amdgpu") {
        if (label == "edge" || label == "junction" || label.empty()) return "GPU";
        if (label == "mem") return "DRAM";
    } else if (chip == "acpitz") {
        return "Ambient";
    }
    return std::string(label.empty() ? chip : label);
}

}  // namespace

std::vector<std::pair<std::string, double>> HwmonTemperatures::translate(std::string_view chip,
                                                                         const std::vector<Sensor>& sensors)
{
    const bool hasTdie =
        std::any_of(sensors.begin(), sensors.end(), [](const Sensor& s) { return s.label == "Tdie"; });
    std::vector<std::pair<std::string, double>> out;
    for (const Sensor& s : sensors)
        if (auto name = classifierName(chip, s.label.value_or(""), hasTdie)) out.emplace_back(std::move(*name), s.celsius);
    return out;
}

std::vector<std::pair<std::string, double>> HwmonTemperatures::read(const std::string& sysRoot)
{
    std::vector<std::pair<std::string, double>> out;
    std::map<std::string, size_t> seen;
    for (const HwmonTree::Chip& chip : HwmonTree::chips(sysRoot)) {
        std::vector<Sensor> sensors;
        for (int n : HwmonTree::indices(chip.path, "temp", "_input")) {
            const std::string base = chip.path + "/temp" + std::to_string(n);
            const auto millidegrees = HwmonTree::readInteger(base + "_input");
            if (!millidegrees) continue;
            sensors.push_back({HwmonTree::readLine(base + "_label"), static_cast<double>(*millidegrees) / milli});
        }
        for (auto& [name, celsius] : translate(chip.name, sensors)) {
            const size_t repeats = seen[name]++;
            out.emplace_back(name + std::string(repeats, ' '), celsius);
        }
    }
    return out;
}

}  // namespace zentrol
