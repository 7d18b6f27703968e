#include "core/network/ReverseDNSCache.h"

#include <algorithm>
#include <unordered_set>

#include "core/common/UnicodeText.h"
#include "core/network/NetworkEndpoint.h"

namespace zentrol {
namespace {

Date entryDate(const ReverseDNSCache::Entry& entry)
{
    return std::visit(
        [](const auto& e) {
            if constexpr (std::is_same_v<std::decay_t<decltype(e)>, ReverseDNSCache::Pending>) return e.since;
            else return e.at;
        },
        entry);
}

// Keeps the `keep` entries with the newest dates.
template <class Map, class DateOf>
void keepNewest(Map& map, size_t keep, DateOf dateOf)
{
    if (map.size() <= keep) return;
    std::vector<std::pair<Date, typename Map::key_type>> byDate;
    byDate.reserve(map.size());
    for (const auto& [key, value] : map) byDate.emplace_back(dateOf(value), key);
    std::nth_element(byDate.begin(), byDate.begin() + static_cast<ptrdiff_t>(keep), byDate.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    for (size_t i = keep; i < byDate.size(); ++i) map.erase(byDate[i].second);
}

size_t threeQuarters(int64_t maxEntries) { return maxEntries > 0 ? static_cast<size_t>(maxEntries * 3 / 4) : 0; }

}  // namespace

std::vector<std::string> ReverseDNSCache::nextBatch(const std::vector<std::string>& addresses, Date now)
{
    int64_t inFlight = 0;
    for (const auto& [address, entry] : entries_)
        if (const auto* p = std::get_if<Pending>(&entry); p && now.timeIntervalSince(p->since) < pendingTimeout) ++inFlight;

    std::vector<std::string> batch;
    std::unordered_set<std::string> seen;
    for (const auto& address : addresses) {
        if (!seen.insert(address).second) continue;
        if (inFlight >= maxConcurrent) break;
        if (NetworkEndpoint::isWildcardAddress(address) || NetworkEndpoint::isLoopbackAddress(address)) continue;
        if (const auto it = entries_.find(address); it != entries_.end()) {
            const double age = now.timeIntervalSince(entryDate(it->second));
            const double limit = std::holds_alternative<Resolved>(it->second) ? resolvedTTL
                                 : std::holds_alternative<Failed>(it->second) ? failedTTL
                                                                              : pendingTimeout;
            if (limit > age) continue;
        }
        entries_.insert_or_assign(address, Pending{now});
        batch.push_back(address);
        ++inFlight;
    }
    trim();
    return batch;
}

void ReverseDNSCache::record(const std::string& address, const std::optional<std::string>& hostname, Date now)
{
    if (hostname && !hostname->empty() && *hostname != address) {
        std::string_view name = *hostname;
        if (name.ends_with('.')) name.remove_suffix(1);
        entries_.insert_or_assign(address, Resolved{UnicodeText::lowercased(name), now});
    } else {
        entries_.insert_or_assign(address, Failed{now});
    }
}

std::optional<std::string> ReverseDNSCache::hostname(const std::string& address) const
{
    if (NetworkEndpoint::isLoopbackAddress(address)) return "localhost";
    const auto it = entries_.find(address);
    if (it == entries_.end()) return std::nullopt;
    if (const auto* r = std::get_if<Resolved>(&it->second)) return r->hostname;
    return std::nullopt;
}

std::unordered_map<std::string, std::string> ReverseDNSCache::resolvedNames() const
{
    std::unordered_map<std::string, std::string> out;
    for (const auto& [address, entry] : entries_)
        if (const auto* r = std::get_if<Resolved>(&entry)) out.emplace(address, r->hostname);
    return out;
}

void ReverseDNSCache::trim()
{
    if (static_cast<int64_t>(entries_.size()) <= maxEntries) return;
    keepNewest(entries_, threeQuarters(maxEntries), entryDate);
}

void RequestedHostIndex::record(const std::string& host, const std::vector<std::string>& addresses, Date at)
{
    const std::string lower = UnicodeText::lowercased(host);
    for (const auto& address : addresses) hostByAddress_.insert_or_assign(address, Requested{lower, at});
    if (static_cast<int64_t>(hostByAddress_.size()) > maxEntries)
        keepNewest(hostByAddress_, threeQuarters(maxEntries), [](const Requested& r) { return r.at; });
}

std::optional<std::string> RequestedHostIndex::host(const std::string& address) const
{
    const auto it = hostByAddress_.find(address);
    if (it == hostByAddress_.end()) return std::nullopt;
    return it->second.host;
}

std::unordered_map<std::string, std::string> RequestedHostIndex::hostsByAddress() const
{
    std::unordered_map<std::string, std::string> out;
    for (const auto& [address, requested] : hostByAddress_) out.emplace(address, requested.host);
    return out;
}

std::unordered_map<std::string, std::string> RequestedHostIndex::combinedNames(
    const std::unordered_map<std::string, std::string>& requested,
    const std::unordered_map<std::string, std::string>& resolved)
{
    auto out = resolved;
    for (const auto& [address, host] : requested) out.insert_or_assign(address, host);
    return out;
}

}  // namespace zentrol
