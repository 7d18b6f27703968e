#include "platform/linux/SocketOwnerIndex.h"

#include <dirent.h>

#include <algorithm>
#include <charconv>

#include "platform/linux/InetSocketReader.h"

namespace zentrol {
namespace {

uint64_t seconds(double s) { return static_cast<uint64_t>(s * 1e9); }

// When the processes of the first listing appeared: never counted as new.
constexpr uint64_t alwaysThere = UINT64_MAX;

}  // namespace

SocketOwnerIndex::SocketOwnerIndex(const Clock& clock, std::string procRoot, double fullScanSeconds)
    : clock_(clock), procRoot_(std::move(procRoot)), fullScanSeconds_(fullScanSeconds)
{
}

SocketOwnerIndex& SocketOwnerIndex::shared()
{
    static SocketOwnerIndex index(SystemClock::shared());
    return index;
}

int SocketOwnerIndex::fullScans() const
{
    const std::lock_guard lock(mutex_);
    return fullScans_;
}

int SocketOwnerIndex::processScans() const
{
    const std::lock_guard lock(mutex_);
    return processScans_;
}

void SocketOwnerIndex::forget(uint64_t inode)
{
    const std::lock_guard lock(mutex_);
    entries_.erase(inode);
    missedNs_.erase(inode);
}

std::vector<SocketOwnerIndex::Listed> SocketOwnerIndex::listPIDs() const
{
    std::vector<Listed> pids;
    DIR* dir = ::opendir(procRoot_.c_str());
    if (!dir) return pids;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        int32_t pid = 0;
        const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), pid);
        if (ec == std::errc() && end == name.data() + name.size() && pid > 0)
            pids.push_back({pid, static_cast<uint64_t>(entry->d_ino)});
    }
    ::closedir(dir);
    return pids;
}

size_t SocketOwnerIndex::descriptorCount(int32_t pid) const
{
    size_t count = 0;
    DIR* dir = ::opendir((procRoot_ + "/" + std::to_string(pid) + "/fd").c_str());
    if (!dir) return 0;
    while (const dirent* entry = ::readdir(dir))
        if (entry->d_name[0] != '.') ++count;
    ::closedir(dir);
    return count;
}

bool SocketOwnerIndex::scan(int32_t pid, uint64_t now)
{
    ++processScans_;
    const auto inodes = SocketOwners::socketInodes(pid, procRoot_);
    for (const uint64_t inode : inodes) {
        auto [it, added] = entries_.try_emplace(inode);
        if (added) it->second.askedNs = now;
        auto& pids = it->second.pids;
        const auto at = std::lower_bound(pids.begin(), pids.end(), pid);
        if (at == pids.end() || *at != pid) pids.insert(at, pid);
    }
    return !inodes.empty();
}

void SocketOwnerIndex::prune(uint64_t now)
{
    if (now >= lastPruneNs_ && now - lastPruneNs_ < seconds(recentSeconds)) return;
    lastPruneNs_ = now;
    const uint64_t keep = seconds(keepSeconds);
    std::erase_if(entries_, [&](const auto& e) { return now > e.second.askedNs && now - e.second.askedNs > keep; });
    std::erase_if(missedNs_, [&](const auto& e) { return now > e.second && now - e.second > keep; });
}

bool SocketOwnerIndex::relist(const std::vector<Listed>& listed, uint64_t now)
{
    const bool firstListing = firstListed_.empty();
    std::unordered_map<int32_t, FirstListed> first;
    first.reserve(listed.size());
    for (const Listed& process : listed) {
        // A pid whose folder is another than at the last listing names a
        // process that took it since (pids wrap on a busy machine): new.
        const auto known = firstListed_.find(process.pid);
        const bool same = known != firstListed_.end() && known->second.entry == process.entry;
        // The first listing is everything there was: none of it new.
        first.emplace(process.pid, FirstListed{same ? known->second.ns : firstListing ? alwaysThere : now, process.entry});
    }
    firstListed_ = std::move(first);
    return firstListing;
}

void SocketOwnerIndex::notePresent()
{
    const std::lock_guard lock(mutex_);
    relist(listPIDs(), clock_.monotonicNs());
}

std::unordered_map<uint64_t, std::vector<int32_t>> SocketOwnerIndex::owners(const std::vector<uint64_t>& inodes)
{
    const std::lock_guard lock(mutex_);
    const uint64_t now = clock_.monotonicNs();
    prune(now);

    std::unordered_map<uint64_t, std::vector<int32_t>> found;
    // A socket that a pass over every process missed lately (its holder is
    // another user's, or it closed) is not looked for again until it's old.
    std::vector<uint64_t> lookFor;
    for (const uint64_t inode : inodes) {
        if (const auto it = entries_.find(inode); it != entries_.end()) {
            it->second.askedNs = now;
            it->second.asked = true;
            found.emplace(inode, it->second.pids);
        } else if (const auto missed = missedNs_.find(inode);
                   missed == missedNs_.end() || now < missed->second || now - missed->second > seconds(keepSeconds)) {
            lookFor.push_back(inode);
        }
    }
    if (lookFor.empty()) return found;
    const auto settled = [&] {
        return std::all_of(lookFor.begin(), lookFor.end(), [&](uint64_t inode) { return entries_.contains(inode); });
    };

    const std::vector<Listed> listed = listPIDs();
    const bool firstListing = relist(listed, now);

    std::unordered_set<int32_t> scanned;
    const auto scanAll = [&](const std::vector<int32_t>& pids) {
        for (const int32_t pid : pids) {
            if (settled()) return;
            if (scanned.insert(pid).second) scan(pid, now);
        }
    };
    if (!firstListing) {
        // The processes holding sockets somebody asked about, then the
        // processes that appeared lately.
        std::vector<int32_t> holders;
        for (const auto& [inode, entry] : entries_)
            if (entry.asked)
                for (const int32_t pid : entry.pids)
                    if (firstListed_.contains(pid)) holders.push_back(pid);
        std::sort(holders.begin(), holders.end());
        holders.erase(std::unique(holders.begin(), holders.end()), holders.end());
        scanAll(holders);
        // Those with the fewest descriptors first, then the newest: a new
        // connection's client has most often just started and holds a few,
        // while others that started lately may hold thousands each (on a
        // busy machine, seconds of reading). Counting them costs a listing of
        // the folder, not a look at each.
        struct Candidate {
            size_t descriptors;
            uint64_t firstNs;
            int32_t pid;
        };
        std::vector<Candidate> candidates;
        for (const auto& [pid, first] : firstListed_)
            if (now >= first.ns && now - first.ns <= seconds(recentSeconds))
                candidates.push_back({descriptorCount(pid), first.ns, pid});
        std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
            if (a.descriptors != b.descriptors) return a.descriptors < b.descriptors;
            return std::pair(a.firstNs, a.pid) > std::pair(b.firstNs, b.pid);
        });
        std::vector<int32_t> recent;
        recent.reserve(candidates.size());
        for (const Candidate& candidate : candidates) recent.push_back(candidate.pid);
        scanAll(recent);
    }
    const bool fullDue = !lastFullScanNs_ || now < *lastFullScanNs_ || now - *lastFullScanNs_ >= seconds(fullScanSeconds_);
    if (!settled() && (firstListing || fullDue)) {
        // A pass reads every process, so sockets shared by several are known
        // with all their holders.
        for (const Listed& process : listed)
            if (!scanned.contains(process.pid)) scan(process.pid, now);
        lastFullScanNs_ = now;
        ++fullScans_;
        for (const uint64_t inode : lookFor)
            if (!entries_.contains(inode)) missedNs_[inode] = now;
    }

    for (const uint64_t inode : lookFor) {
        const auto it = entries_.find(inode);
        if (it == entries_.end()) continue;
        it->second.askedNs = now;
        it->second.asked = true;
        missedNs_.erase(inode);
        found.emplace(inode, it->second.pids);
    }
    return found;
}

}  // namespace zentrol
