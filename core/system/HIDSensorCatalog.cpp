#include "core/system/HIDSensorCatalog.h"

#include <charconv>
#include <map>
#include <set>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "core/common/AsciiText.h"

namespace zentrol {

namespace {

std::string_view trimmed(std::string_view s) { return AsciiText::trimmed(s); }

std::string lowercased(std::string_view s)
{
    auto text = icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
    std::string out;
    text.toLower(icu::Locale::getRoot()).toUTF8String(out);
    return out;
}

}  // namespace

std::optional<int64_t> HIDSensorCatalog::lastNumber(std::string_view text)
{
    std::string_view current, last;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] >= '0' && text[i] <= '9') {
            current = current.empty() ? text.substr(i, 1) : std::string_view(current.data(), current.size() + 1);
        } else if (!current.empty()) {
            last = current;
            current = {};
        }
    }
    const std::string_view run = current.empty() ? last : current;
    if (run.empty()) return std::nullopt;
    int64_t value = 0;
    const auto [end, ec] = std::from_chars(run.data(), run.data() + run.size(), value);
    if (ec != std::errc() || end != run.data() + run.size()) return std::nullopt;
    return value;
}

std::optional<HIDSensorCatalog::Classification> HIDSensorCatalog::classify(std::string_view rawName)
{
    const std::string_view name = trimmed(rawName);
    if (name.empty()) return std::nullopt;
    const std::string lower = lowercased(name);
    const std::string_view l = lower;
    if (l.find("tcal") != std::string_view::npos) return std::nullopt;

    const auto n = lastNumber(name);
    const std::string suffix = n ? " " + std::to_string(*n) : "";
    const std::string second = l.starts_with("pmu2") ? " (2)" : "";
    auto has = [&](std::string_view part) { return l.find(part) != std::string_view::npos; };
    using G = SensorGroup;

    if (l.starts_with("pacc")) return Classification{G::cpu, "Performance core" + suffix};
    if (l.starts_with("eacc")) return Classification{G::cpu, "Efficiency core" + suffix};
    if (has("tdie")) return Classification{G::cpu, "CPU die" + suffix + second};
    if (l.starts_with("gpu")) return Classification{G::gpu, "GPU" + suffix};
    if (has("nand") || has("ssd")) return Classification{G::storage, n ? "SSD channel " + std::to_string(*n) : "SSD"};
    if (has("battery") || has("gas gauge")) return Classification{G::battery, "Battery"};
    if (has("dram") || l.starts_with("mem")) return Classification{G::memory, "Memory" + suffix};
    if (has("ambient") || has("airflow") || has("inlet")) return Classification{G::airflow, "Airflow" + suffix};
    if (l.starts_with("ane")) return Classification{G::system, "Neural Engine" + suffix};
    if (l.starts_with("isp")) return Classification{G::system, "Image processor" + suffix};
    if (has("tdev")) return Classification{G::system, "Power manager" + suffix + second};
    if (l.starts_with("soc") || has("pmgr")) return Classification{G::system, "SoC" + suffix};
    return Classification{G::system, std::string(name)};
}

std::vector<TemperatureReading> HIDSensorCatalog::readings(const std::vector<std::pair<std::string, double>>& raw)
{
    std::vector<TemperatureReading> out;
    std::set<std::string, std::less<>> accepted;
    std::map<std::string, int, std::less<>> labelCounts;
    for (const auto& [name, value] : raw) {
        if (accepted.contains(name)) continue;
        const auto celsius = TemperatureValidation::validated(value);
        if (!celsius) continue;
        auto kind = classify(name);
        if (!kind) continue;
        accepted.insert(name);
        const int k = ++labelCounts[kind->label];
        if (k >= 2) kind->label += " (" + std::to_string(k) + ")";
        out.push_back({name, std::move(kind->label), kind->group, *celsius});
    }
    return out;
}

}  // namespace zentrol
