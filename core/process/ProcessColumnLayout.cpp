#include "core/process/ProcessColumnLayout.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "core/common/Numeric.h"

namespace zentrol {
namespace {

struct ColumnInfo {
    std::string_view raw;
    std::string_view shortTitle;
    std::string_view title;
    std::string_view spokenName;
    std::string_view help;
    double defaultWidth;
    double minimumWidth;
    double maximumWidth;
    std::optional<ProcessSortKey> sortKey;
    bool leading;
};

using K = ProcessSortKey;
// In the order of ProcessColumnID.
const std::array<ColumnInfo, 15> columnInfo{{
    {"pid", "PID", "Process ID", "Process ID", "Process ID", 56, 44, 220, K::pid, false},
    {"cpu", "CPU %", "CPU", "CPU percent", "", 62, 52, 220, K::cpu, false},
    {"memory", "Memory", "Memory", "Memory", "Physical footprint", 78, 52, 220, K::memory, false},
    {"threads", "Threads", "Threads", "Threads", "Thread count", 62, 44, 220, K::threads, false},
    {"wakeups", "Wakeups", "Idle Wake-ups", "Wake-ups per second",
     "Times per second the process woke the CPU (idle + interrupt wake-ups)", 70, 52, 220, K::wakeups, false},
    {"diskRead", "Read", "Disk Read", "Disk read per second", "Disk bytes read per second", 78, 52, 220, K::diskRead, false},
    {"diskWrite", "Write", "Disk Write", "Disk write per second", "Disk bytes written per second", 78, 52, 220, K::diskWrite,
     false},
    {"networkIn", "↓ Net", "Network Received", "Network received per second", "Network data received per second", 78, 52,
     220, K::networkIn, false},
    {"networkOut", "↑ Net", "Network Sent", "Network sent per second", "Network data sent per second", 78, 52, 220,
     K::networkOut, false},
    {"energy", "Energy", "Energy (Estimated)", "Estimated energy impact",
     "Estimated energy impact: CPU % plus a charge per wakeup. Not Apple's Energy Impact.", 58, 44, 220, K::energy, false},
    {"started", "Age", "Start Time / Age", "Age since start", "Time since the process started", 74, 52, 220, K::started, false},
    {"kind", "Kind", "Kind", "Kind", "Apple silicon or Intel (Rosetta)", 60, 44, 220, K::kind, true},
    {"user", "User", "User", "User", "Owner", 82, 52, 220, K::user, false},
    {"path", "Path", "Path", "Executable path", "Executable path", 200, 90, 640, K::path, true},
    {"trend", "Trend", "CPU Trend", "CPU trend", "CPU over the last 60 samples", 64, 40, 220, std::nullopt, false},
}};

const ColumnInfo& info(ProcessColumnID id) { return columnInfo[static_cast<size_t>(id)]; }

}  // namespace

std::string_view rawValue(ProcessColumnID id) { return info(id).raw; }
std::string_view shortTitle(ProcessColumnID id) { return info(id).shortTitle; }
std::string_view title(ProcessColumnID id) { return info(id).title; }
std::string_view spokenName(ProcessColumnID id) { return info(id).spokenName; }
double defaultWidth(ProcessColumnID id) { return info(id).defaultWidth; }
double minimumWidth(ProcessColumnID id) { return info(id).minimumWidth; }
double maximumWidth(ProcessColumnID id) { return info(id).maximumWidth; }
std::optional<ProcessSortKey> sortKey(ProcessColumnID id) { return info(id).sortKey; }
bool isLeadingAligned(ProcessColumnID id) { return info(id).leading; }

std::string_view help(ProcessColumnID id, CPUScale cpuScale)
{
    if (id != ProcessColumnID::cpu) return info(id).help;
    return cpuScale == CPUScale::perMac ? "CPU percent of the whole Mac (all cores = 100)"
                                        : "CPU percent of one core (can exceed 100 on multi-core Macs)";
}

const std::vector<ProcessColumnID>& defaultColumns()
{
    using C = ProcessColumnID;
    static const std::vector<ProcessColumnID> columns{C::pid,       C::cpu,    C::memory, C::diskRead,
                                                      C::diskWrite, C::energy, C::user,   C::trend};
    return columns;
}

double ProcessColumnLayout::normalisedWidth(double width, ProcessColumnID id)
{
    return std::min(std::max(Numeric::nearest(width), minimumWidth(id)), maximumWidth(id));
}

ProcessColumnLayout::ProcessColumnLayout(std::vector<ProcessColumnID> columns, Widths widths)
{
    for (ProcessColumnID id : columns)
        if (!contains(id)) columns_.push_back(id);
    for (const auto& [mode, byColumn] : widths)
        for (const auto& [id, width] : byColumn)
            if (std::isfinite(width)) setWidth(width, id, mode);
}

const ProcessColumnLayout& ProcessColumnLayout::defaultLayout()
{
    static const ProcessColumnLayout layout(defaultColumns());
    return layout;
}

double ProcessColumnLayout::width(ProcessColumnID id, std::string_view mode) const
{
    if (const auto m = widths_.find(std::string(mode)); m != widths_.end())
        if (const auto w = m->second.find(id); w != m->second.end()) return w->second;
    return defaultWidth(id);
}

void ProcessColumnLayout::setWidth(double width, ProcessColumnID id, std::string_view mode)
{
    if (!std::isfinite(width)) return;
    const double stored = normalisedWidth(width, id);
    const std::string key(mode);
    if (stored != defaultWidth(id)) {
        widths_[key][id] = stored;
        return;
    }
    const auto m = widths_.find(key);
    if (m == widths_.end()) return;
    m->second.erase(id);
    if (m->second.empty()) widths_.erase(m);
}

double ProcessColumnLayout::totalWidth(std::string_view mode) const
{
    double total = 0;
    for (ProcessColumnID id : columns_) total += width(id, mode);
    return total;
}

bool ProcessColumnLayout::fits(std::string_view mode, double available, double reserve) const
{
    return available >= totalWidth(mode) + reserve;
}

std::vector<ProcessColumnID> ProcessColumnLayout::visibleColumns(std::string_view mode, double available, double reserve) const
{
    if (!std::isfinite(available) || available <= 0) return columns_;
    double remaining = available - reserve;
    std::vector<ProcessColumnID> visible;
    for (ProcessColumnID id : columns_) {
        const double w = width(id, mode);
        if (w > remaining) break;
        visible.push_back(id);
        remaining -= w;
    }
    return visible;
}

std::optional<size_t> ProcessColumnLayout::indexOf(ProcessColumnID id) const
{
    const auto it = std::find(columns_.begin(), columns_.end(), id);
    if (it == columns_.end()) return std::nullopt;
    return static_cast<size_t>(it - columns_.begin());
}

bool ProcessColumnLayout::contains(ProcessColumnID id) const { return indexOf(id).has_value(); }

void ProcessColumnLayout::setVisible(ProcessColumnID id, bool visible)
{
    if (!visible) {
        std::erase(columns_, id);
        return;
    }
    if (contains(id)) return;
    const auto later = std::find_if(columns_.begin(), columns_.end(), [id](ProcessColumnID c) { return c > id; });
    columns_.insert(later, id);
}

void ProcessColumnLayout::move(ProcessColumnID id, ProcessColumnID before)
{
    if (id == before || !contains(id) || !contains(before)) return;
    std::erase(columns_, id);
    columns_.insert(columns_.begin() + static_cast<std::ptrdiff_t>(*indexOf(before)), id);
}

void ProcessColumnLayout::move(ProcessColumnID id, int64_t offset)
{
    const auto index = indexOf(id);
    if (!index) return;
    const int64_t last = static_cast<int64_t>(columns_.size()) - 1;
    const int64_t target = std::clamp(static_cast<int64_t>(*index) + std::clamp<int64_t>(offset, -last - 1, last + 1), int64_t{0}, last);
    if (target == static_cast<int64_t>(*index)) return;
    columns_.erase(columns_.begin() + static_cast<std::ptrdiff_t>(*index));
    columns_.insert(columns_.begin() + static_cast<std::ptrdiff_t>(target), id);
}

bool ProcessColumnLayout::canMove(ProcessColumnID id, int64_t offset) const
{
    const auto index = indexOf(id);
    if (!index) return false;
    const int64_t count = static_cast<int64_t>(columns_.size());
    const int64_t bounded = std::clamp<int64_t>(offset, -count, count);
    const int64_t target = static_cast<int64_t>(*index) + bounded;
    return bounded == offset && target >= 0 && target < count;
}

void ProcessColumnLayout::moveToEnd(ProcessColumnID id)
{
    if (!contains(id)) return;
    std::erase(columns_, id);
    columns_.push_back(id);
}

bool ProcessColumnLayout::isDefault() const { return columns_ == defaultColumns() && widths_.empty(); }

std::optional<std::string> ProcessColumnLayout::encodedData() const
{
    nlohmann::json stored = nlohmann::json::object();
    nlohmann::json columns = nlohmann::json::array();
    for (ProcessColumnID id : columns_) columns.push_back(std::string(rawValue(id)));
    stored["columns"] = std::move(columns);
    if (!widths_.empty()) {
        nlohmann::json widths = nlohmann::json::object();
        for (const auto& [mode, byColumn] : widths_)
            for (const auto& [id, width] : byColumn)
                widths[mode][std::string(rawValue(id))] = Numeric::saturatingInt64(width);  // whole after normalising
        stored["widths"] = std::move(widths);
    }
    return stored.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<ProcessColumnLayout> ProcessColumnLayout::decoded(std::optional<std::string_view> data)
{
    if (!data) return std::nullopt;
    const nlohmann::json stored = nlohmann::json::parse(data->begin(), data->end(), nullptr, false);
    if (!stored.is_object()) return std::nullopt;
    const auto columnsIt = stored.find("columns");
    if (columnsIt == stored.end() || !columnsIt->is_array()) return std::nullopt;
    std::vector<ProcessColumnID> columns;
    for (const auto& raw : *columnsIt) {
        if (!raw.is_string()) return std::nullopt;
        if (const auto id = fromRawValue<ProcessColumnID>(raw.get_ref<const std::string&>())) columns.push_back(*id);
    }
    Widths widths;
    if (const auto widthsIt = stored.find("widths"); widthsIt != stored.end() && !widthsIt->is_null()) {
        if (!widthsIt->is_object()) return std::nullopt;
        for (const auto& [mode, byColumn] : widthsIt->items()) {
            if (!byColumn.is_object()) return std::nullopt;
            for (const auto& [raw, width] : byColumn.items()) {
                if (!width.is_number()) return std::nullopt;
                if (const auto id = fromRawValue<ProcessColumnID>(raw)) widths[mode][*id] = width.get<double>();
            }
        }
    }
    return ProcessColumnLayout(std::move(columns), std::move(widths));
}

}  // namespace zentrol
