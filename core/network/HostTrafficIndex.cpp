#include "core/network/HostTrafficIndex.h"

#include <algorithm>
#include <set>

#include "core/common/UnicodeText.h"
#include "core/network/NetworkNaming.h"

namespace zentrol {
namespace {

struct Acc {
    std::set<std::string> hostnames;
    std::set<std::string> addresses;
    uint64_t bytesIn = 0;
    uint64_t bytesOut = 0;
    double inRate = 0;
    double outRate = 0;
    int64_t connections = 0;
    std::unordered_map<std::string, HostTrafficRow::App> apps;
};

HostTrafficRow hostRow(const std::string& site, const Acc& acc)
{
    HostTrafficRow row;
    row.id = site;
    row.hostnames.assign(acc.hostnames.begin(), acc.hostnames.end());
    row.addresses.assign(acc.addresses.begin(), acc.addresses.end());
    row.bytesIn = acc.bytesIn;
    row.bytesOut = acc.bytesOut;
    row.inPerSec = acc.inRate;
    row.outPerSec = acc.outRate;
    row.connectionCount = acc.connections;
    for (const auto& [name, app] : acc.apps) row.apps.push_back(app);
    std::sort(row.apps.begin(), row.apps.end(), [](const HostTrafficRow::App& a, const HostTrafficRow::App& b) {
        if (a.bytes != b.bytes) return a.bytes > b.bytes;
        return a.name < b.name;
    });
    return row;
}

bool contains(std::string_view text, std::string_view q) { return text.find(q) != std::string_view::npos; }

}  // namespace

std::vector<HostTrafficRow> HostTrafficIndex::build(const std::vector<TrackedConnection>& connections,
                                                    const TrafficLedger::Totals& totals,
                                                    const std::unordered_map<std::string, std::string>& hostnames,
                                                    const AppName& appName)
{
    std::unordered_map<std::string, Acc> sites;
    // The site of an address, with the address and its host name noted there.
    const auto siteOf = [&](const std::string& address) -> Acc& {
        const auto name = hostnames.find(address);
        Acc& acc = sites[NetworkNaming::siteKey(name != hostnames.end() ? name->second : address)];
        acc.addresses.insert(address);
        if (name != hostnames.end()) acc.hostnames.insert(name->second);
        return acc;
    };

    for (const auto& [key, bytes] : totals) {
        if (key.remote.empty()) continue;
        Acc& acc = siteOf(key.remote);
        acc.bytesIn += bytes.bytesIn;
        acc.bytesOut += bytes.bytesOut;
        const std::string app = appName(key.process.pid, key.process.name);
        const auto [it, inserted] = acc.apps.try_emplace(app, HostTrafficRow::App{app, key.process.pid, 0});
        it->second.bytes += bytes.bytesIn + bytes.bytesOut;
    }
    for (const auto& tracked : connections) {
        const auto& c = tracked.connection;
        if (!c.hasRemotePeer()) continue;
        Acc& acc = siteOf(c.remoteAddressKey());
        acc.inRate += tracked.inPerSec;
        acc.outRate += tracked.outPerSec;
        ++acc.connections;
        const std::string app = appName(c.pid, c.processName);
        acc.apps.try_emplace(app, HostTrafficRow::App{app, c.pid, 0});
    }

    std::vector<HostTrafficRow> rows;
    rows.reserve(sites.size());
    for (const auto& [site, acc] : sites) rows.push_back(hostRow(site, acc));
    std::sort(rows.begin(), rows.end(), [](const HostTrafficRow& a, const HostTrafficRow& b) {
        if (a.totalBytes() != b.totalBytes()) return a.totalBytes() > b.totalBytes();
        if (a.connectionCount != b.connectionCount) return a.connectionCount > b.connectionCount;
        return a.id < b.id;
    });
    return rows;
}

std::vector<HostTrafficRow> HostTrafficIndex::filter(const std::vector<HostTrafficRow>& rows, std::string_view query)
{
    const std::string q = UnicodeText::lowercased(UnicodeText::trimmingHorizontalSpace(query));
    if (q.empty()) return rows;
    std::vector<HostTrafficRow> out;
    for (const auto& row : rows) {
        const bool pass =
            contains(row.id, q) ||
            std::any_of(row.hostnames.begin(), row.hostnames.end(),
                        [&](const std::string& h) { return contains(UnicodeText::lowercased(h), q); }) ||
            std::any_of(row.addresses.begin(), row.addresses.end(), [&](const std::string& a) { return contains(a, q); }) ||
            std::any_of(row.apps.begin(), row.apps.end(),
                        [&](const HostTrafficRow::App& app) { return contains(UnicodeText::lowercased(app.name), q); });
        if (pass) out.push_back(row);
    }
    return out;
}

}  // namespace zentrol
