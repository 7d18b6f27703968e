#include "core/network/NetworkTrafficTable.h"

#include <algorithm>
#include <unordered_set>

#include "core/common/Collation.h"
#include "core/common/UnicodeText.h"
#include "core/network/NetworkNaming.h"
#include "core/process/AppGrouping.h"

namespace zentrol {
namespace {

// One process while the table is built.
struct Acc {
    std::string name;
    std::optional<std::string> path;
    double inRate = 0;
    double outRate = 0;
    uint64_t rangeIn = 0;
    uint64_t rangeOut = 0;
    int64_t connections = 0;
    int64_t listening = 0;
    std::unordered_map<std::string, uint64_t> byRemote;
    std::unordered_map<std::string, double> liveByRemote;
};

NetworkTrafficRow processRow(int32_t pid, const Acc& acc)
{
    NetworkTrafficRow row;
    row.id = pid;
    row.name = NetworkNaming::displayName(acc.name, acc.path);
    row.detail = acc.path;
    row.pids = {pid};
    row.inPerSec = acc.inRate;
    row.outPerSec = acc.outRate;
    row.rangeIn = acc.rangeIn;
    row.rangeOut = acc.rangeOut;
    row.connectionCount = acc.connections;
    row.listeningCount = acc.listening;
    row.topRemote = NetworkTrafficTable::largestEntry(acc.byRemote);
    if (!row.topRemote) row.topRemote = NetworkTrafficTable::largestEntry(acc.liveByRemote);
    return row;
}

std::string zoneFree(const std::string& address) { return address.substr(0, address.find('%')); }

bool contains(std::string_view text, std::string_view q) { return text.find(q) != std::string_view::npos; }

bool matches(const NetworkTrafficRow& row, const std::string& q,
             const std::unordered_map<std::string, std::string>& hostnames,
             const std::unordered_map<int32_t, std::vector<std::string>>& hostsByPid)
{
    if (contains(UnicodeText::lowercased(row.name), q)) return true;
    if (row.detail && contains(UnicodeText::lowercased(*row.detail), q)) return true;
    for (const int32_t pid : row.pids)
        if (std::to_string(pid) == q) return true;
    if (row.topRemote) {
        if (contains(UnicodeText::lowercased(*row.topRemote), q)) return true;
        if (const auto it = hostnames.find(*row.topRemote);
            it != hostnames.end() && contains(UnicodeText::lowercased(it->second), q))
            return true;
    }
    for (const int32_t pid : row.pids)
        if (const auto it = hostsByPid.find(pid); it != hostsByPid.end())
            for (const auto& text : it->second)
                if (contains(text, q)) return true;
    return false;
}

// <0, 0, >0 as a compares with b under the key.
int compare(const NetworkTrafficRow& a, const NetworkTrafficRow& b, NetworkTrafficSortKey key)
{
    const auto three = [](const auto& x, const auto& y) { return x < y ? -1 : (y < x ? 1 : 0); };
    switch (key) {
    case NetworkTrafficSortKey::name: return Collation::localizedCaseInsensitiveCompare(a.name, b.name);
    case NetworkTrafficSortKey::download: return three(a.inPerSec, b.inPerSec);
    case NetworkTrafficSortKey::upload: return three(a.outPerSec, b.outPerSec);
    case NetworkTrafficSortKey::totalIn: return three(a.rangeIn, b.rangeIn);
    case NetworkTrafficSortKey::totalOut: return three(a.rangeOut, b.rangeOut);
    case NetworkTrafficSortKey::total: return three(a.rangeTotal(), b.rangeTotal());
    case NetworkTrafficSortKey::connections: return three(a.connectionCount, b.connectionCount);
    }
    return 0;
}

void sortRows(std::vector<NetworkTrafficRow>& rows, NetworkTrafficSortKey key, bool ascending)
{
    std::sort(rows.begin(), rows.end(), [&](const NetworkTrafficRow& a, const NetworkTrafficRow& b) {
        const int c = compare(a, b, key);
        if (c == 0) return a.id < b.id;
        return ascending ? c < 0 : c > 0;
    });
}

}  // namespace

std::string_view title(NetworkTrafficSortKey k)
{
    switch (k) {
    case NetworkTrafficSortKey::name: return "Name";
    case NetworkTrafficSortKey::download: return "↓ Rate";
    case NetworkTrafficSortKey::upload: return "↑ Rate";
    case NetworkTrafficSortKey::totalIn: return "Received";
    case NetworkTrafficSortKey::totalOut: return "Sent";
    case NetworkTrafficSortKey::total: return "Total";
    case NetworkTrafficSortKey::connections: return "Connections";
    }
    return "Name";
}

std::vector<NetworkTrafficRow> NetworkTrafficTable::build(const std::vector<TrackedConnection>& connections,
                                                          const TrafficLedger::Totals& totals,
                                                          const std::vector<ProcessRow>& rows)
{
    std::unordered_map<int32_t, const ProcessRow*> rowByPid;
    for (const auto& row : rows) rowByPid.try_emplace(row.sample.pid, &row);

    std::unordered_map<int32_t, Acc> accs;
    const auto accFor = [&](int32_t pid, const std::string& reportedName) -> Acc& {
        const auto [it, inserted] = accs.try_emplace(pid);
        if (inserted) {
            if (const auto row = rowByPid.find(pid); row != rowByPid.end()) {
                it->second.name = row->second->sample.name;
                it->second.path = row->second->sample.path;
            } else {
                it->second.name = reportedName;
            }
        }
        return it->second;
    };

    std::unordered_map<int32_t, std::string> liveNames;
    for (const auto& tracked : connections) {
        const auto& c = tracked.connection;
        Acc& acc = accFor(c.pid, c.processName);
        acc.inRate += tracked.inPerSec;
        acc.outRate += tracked.outPerSec;
        if (!c.hasRemotePeer()) {
            ++acc.listening;
        } else {
            ++acc.connections;
            acc.liveByRemote[c.remoteAddressKey()] += static_cast<double>(c.bytesIn + c.bytesOut);
        }
        liveNames.insert_or_assign(c.pid, c.processName);
    }

    for (const auto& [key, bytes] : totals) {
        if (const auto live = liveNames.find(key.process.pid); live != liveNames.end() && live->second != key.process.name)
            continue;
        Acc& acc = accFor(key.process.pid, key.process.name);
        acc.rangeIn += bytes.bytesIn;
        acc.rangeOut += bytes.bytesOut;
        if (!key.remote.empty()) acc.byRemote[key.remote] += bytes.bytesIn + bytes.bytesOut;
    }

    std::vector<NetworkTrafficRow> result;
    std::unordered_set<int32_t> claimed;
    for (const auto& group : AppGrouping::groups(rows).groups) {
        std::vector<NetworkTrafficRow> children;
        std::unordered_map<std::string, uint64_t> merged;
        for (const auto& member : group.members) {
            const int32_t pid = member.sample.pid;
            const auto acc = accs.find(pid);
            if (acc == accs.end()) continue;
            claimed.insert(pid);
            children.push_back(processRow(pid, acc->second));
            for (const auto& [remote, bytes] : acc->second.byRemote) merged[remote] += bytes;
        }
        if (children.empty()) continue;
        if (group.members.size() == 1) {
            result.push_back(std::move(children[0]));
            continue;
        }
        NetworkTrafficRow row;
        row.id = group.id;
        row.name = group.name;
        row.detail = group.bundlePath;
        row.isGroup = true;
        for (const auto& child : children) {
            row.pids.push_back(child.id);
            row.inPerSec += child.inPerSec;
            row.outPerSec += child.outPerSec;
            row.rangeIn += child.rangeIn;
            row.rangeOut += child.rangeOut;
            row.connectionCount += child.connectionCount;
            row.listeningCount += child.listeningCount;
        }
        row.topRemote = largestEntry(merged);
        if (!row.topRemote) {
            const NetworkTrafficRow* busiest = &children[0];
            for (const auto& child : children)
                if (child.totalPerSec() > busiest->totalPerSec()) busiest = &child;
            row.topRemote = busiest->topRemote;
        }
        row.children = std::move(children);
        result.push_back(std::move(row));
    }
    for (const auto& [pid, acc] : accs)
        if (!claimed.contains(pid)) result.push_back(processRow(pid, acc));
    return result;
}

std::vector<NetworkTrafficRow> NetworkTrafficTable::filter(const std::vector<NetworkTrafficRow>& rows,
                                                           std::string_view query,
                                                           const std::vector<TrackedConnection>& connections,
                                                           const std::unordered_map<std::string, std::string>& hostnames)
{
    const std::string q = UnicodeText::lowercased(UnicodeText::trimmingHorizontalSpace(query));
    if (q.empty()) return rows;

    std::unordered_map<int32_t, std::vector<std::string>> hostsByPid;
    for (const auto& tracked : connections) {
        const auto& c = tracked.connection;
        if (!c.remote) continue;
        const std::string address = zoneFree(c.remote->address);
        auto& texts = hostsByPid[c.pid];
        texts.push_back(UnicodeText::lowercased(address));
        if (const auto it = hostnames.find(address); it != hostnames.end())
            texts.push_back(UnicodeText::lowercased(it->second));
    }

    std::vector<NetworkTrafficRow> out;
    for (const auto& row : rows) {
        if (!row.isGroup) {
            if (matches(row, q, hostnames, hostsByPid)) out.push_back(row);
            continue;
        }
        if (contains(UnicodeText::lowercased(row.name), q) ||
            (row.detail && contains(UnicodeText::lowercased(*row.detail), q))) {
            out.push_back(row);
            continue;
        }
        NetworkTrafficRow kept = row;
        std::erase_if(kept.children, [&](const NetworkTrafficRow& child) { return !matches(child, q, hostnames, hostsByPid); });
        if (!kept.children.empty()) out.push_back(std::move(kept));
    }
    return out;
}

std::vector<NetworkTrafficRow> NetworkTrafficTable::sorted(std::vector<NetworkTrafficRow> rows, NetworkTrafficSortKey key,
                                                           bool ascending)
{
    sortRows(rows, key, ascending);
    for (auto& row : rows) sortRows(row.children, key, ascending);
    return rows;
}

}  // namespace zentrol
