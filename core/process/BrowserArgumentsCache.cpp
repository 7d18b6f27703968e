#include "core/process/BrowserArgumentsCache.h"

#include <unordered_set>

namespace zentrol {

size_t BrowserArgumentsCache::KeyHash::operator()(const Key& key) const
{
    size_t h = std::hash<int32_t>()(key.pid);
    const auto mix = [&h](size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    if (!key.start) {
        mix(0);
    } else {
        mix(1);
        mix(std::hash<double>()(key.start->timeIntervalSince1970()));
    }
    return h;
}

std::vector<int32_t> BrowserArgumentsCache::missing(const std::vector<ProcessRow>& rows) const
{
    std::vector<int32_t> pids;
    for (const auto& row : rows)
        if (!cache_.contains(Key::of(row))) pids.push_back(row.sample.pid);
    return pids;
}

BrowserArgumentsCache::Arguments BrowserArgumentsCache::complete(const std::vector<ProcessRow>& rows,
                                                                 const Arguments& read)
{
    std::unordered_set<Key, KeyHash> live;
    for (const auto& row : rows) {
        const Key key = Key::of(row);
        live.insert(key);
        if (cache_.contains(key)) continue;
        const auto it = read.find(key.pid);
        cache_.emplace(key, it == read.end() ? std::vector<std::string>{} : it->second);
    }
    if (cache_.size() > live.size() + staleAllowance) std::erase_if(cache_, [&](const auto& e) {
        return !live.contains(e.first);
    });
    Arguments result;
    for (const auto& row : rows) {
        const auto it = cache_.find(Key::of(row));
        result[row.sample.pid] = it == cache_.end() ? std::vector<std::string>{} : it->second;
    }
    return result;
}

BrowserArgumentsCache::Arguments BrowserArgumentsCache::readArguments(
    const std::vector<int32_t>& pids, const std::function<std::optional<std::vector<std::string>>(int32_t)>& reader)
{
    Arguments out;
    for (const int32_t pid : pids) out[pid] = reader ? reader(pid).value_or(std::vector<std::string>{}) : std::vector<std::string>{};
    return out;
}

}  // namespace zentrol
