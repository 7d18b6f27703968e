#include "core/process/SuspendLedger.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "core/process/ProcessSample.h"

namespace zentrol {
namespace {

std::optional<int32_t> pidValue(const nlohmann::json& value)
{
    if (value.is_number_integer()) {
        if (value.is_number_unsigned()) {
            const auto v = value.get<uint64_t>();
            if (v > static_cast<uint64_t>(INT32_MAX)) return std::nullopt;
            return static_cast<int32_t>(v);
        }
        const auto v = value.get<int64_t>();
        if (v < INT32_MIN || v > INT32_MAX) return std::nullopt;
        return static_cast<int32_t>(v);
    }
    return std::nullopt;
}

std::optional<SuspendLedgerEntry> entryFrom(const nlohmann::json& element)
{
    if (!element.is_object()) return std::nullopt;
    const auto pid = element.find("pid");
    const auto start = element.find("startTime");
    if (pid == element.end() || start == element.end() || !start->is_number()) return std::nullopt;
    const auto value = pidValue(*pid);
    if (!value) return std::nullopt;
    return SuspendLedgerEntry{*value, start->get<double>()};
}

}  // namespace

std::vector<SuspendLedgerEntry> SuspendLedger::entries(std::vector<int32_t> pausedPIDs, const StartTimeOf& startTimeOf)
{
    std::sort(pausedPIDs.begin(), pausedPIDs.end());
    pausedPIDs.erase(std::unique(pausedPIDs.begin(), pausedPIDs.end()), pausedPIDs.end());
    std::vector<SuspendLedgerEntry> result;
    result.reserve(pausedPIDs.size());
    for (int32_t pid : pausedPIDs)
        if (const auto start = startTimeOf(pid)) result.push_back({pid, *start});
    return result;
}

std::optional<std::string> SuspendLedger::encode(const std::vector<SuspendLedgerEntry>& entries)
{
    std::vector<SuspendLedgerEntry> sorted = entries;
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.pid < b.pid; });
    auto array = nlohmann::json::array();
    for (const auto& entry : sorted) {
        if (!std::isfinite(entry.startTime)) continue;
        array.push_back({{"pid", entry.pid}, {"startTime", entry.startTime}});
    }
    if (array.empty() && !entries.empty()) return std::nullopt;
    return array.dump();
}

std::vector<SuspendLedgerEntry> SuspendLedger::decode(const std::optional<std::string>& data)
{
    if (!data) return {};
    const auto json = nlohmann::json::parse(*data, nullptr, false);
    if (json.is_discarded() || !json.is_array()) return {};
    std::vector<SuspendLedgerEntry> result;
    result.reserve(json.size());
    for (const auto& element : json)
        if (auto entry = entryFrom(element)) result.push_back(*entry);
    return result;
}

bool SuspendLedger::readsInFull(const std::optional<std::string>& data)
{
    if (!data) return true;
    const auto json = nlohmann::json::parse(*data, nullptr, false);
    if (json.is_discarded() || !json.is_array()) return false;
    return std::all_of(json.begin(), json.end(), [](const auto& element) { return entryFrom(element).has_value(); });
}

std::vector<int32_t> SuspendLedger::resumable(const std::vector<SuspendLedgerEntry>& entries,
                                              const StartTimeOf& startTimeOf)
{
    std::vector<int32_t> result;
    for (const auto& entry : entries) {
        // pid 0 and init are never signalled.
        if (entry.pid < 2) continue;
        const auto current = startTimeOf(entry.pid);
        if (!current) continue;
        if (std::fabs(*current - entry.startTime) < sameProcessStartTolerance) result.push_back(entry.pid);
    }
    return result;
}

SuspendLedger::Restored SuspendLedger::restore(const std::optional<std::string>& stored, const StartTimeOf& startTimeOf,
                                               const std::function<bool(int32_t pid)>& resume)
{
    const auto ledger = decode(stored);
    if (ledger.empty()) return {};
    Restored result;
    for (int32_t pid : resumable(ledger, startTimeOf))
        if (resume(pid)) ++result.resumed;
    result.removeStored = true;
    return result;
}

}  // namespace zentrol
