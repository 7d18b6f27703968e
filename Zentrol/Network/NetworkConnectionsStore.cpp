#include "Zentrol/Network/NetworkConnectionsStore.h"

#include <algorithm>
#include <unordered_set>

#include "Zentrol/Common/OffThread.h"
#include "platform/linux/LinuxToolRunner.h"
#include "platform/linux/SystemReverseDNSResolver.h"
#include "services/ReverseDNSLookups.h"

namespace zentrol {
NetworkConnectionsStore::NetworkConnectionsStore(Reader reader, Resolver resolver, const Clock& clock, QObject* parent)
    : QObject(parent), reader_(std::move(reader)), resolver_(std::move(resolver)), clock_(clock)
{
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (running_ && rowsProvider_) refresh(rowsProvider_());
    });
}

NetworkConnectionsStore& NetworkConnectionsStore::shared()
{
    static NetworkConnectionsStore* store = [] {
        auto reader = std::make_shared<ConnectionsReader>(LinuxToolRunner::shared(), ToolTable::forThisProgram());
        auto resolver = std::make_shared<SystemReverseDNSResolver>();
        return new NetworkConnectionsStore([reader](bool lsofOnly) { return reader->read(lsofOnly); },
                                           [resolver](const std::string& a) { return resolver->hostname(a); });
    }();
    return *store;
}

int NetworkConnectionsStore::periodSeconds(std::optional<ConnectionsSource> source)
{
    return source == ConnectionsSource::lsof ? 5 : 3;
}

void NetworkConnectionsStore::start(RowsProvider rows)
{
    rowsProvider_ = std::move(rows);
    if (running_) return;
    running_ = true;
    // With a refresh in flight, its end schedules the next one.
    if (rowsProvider_ && !isRefreshing_) refresh(rowsProvider_());
}

void NetworkConnectionsStore::stop()
{
    if (!running_) return;
    running_ = false;
    timer_.stop();
}

void NetworkConnectionsStore::scheduleNext()
{
    if (running_ && !timer_.isActive()) timer_.start(periodSeconds(source_) * 1000);
}

void NetworkConnectionsStore::refresh(std::vector<ProcessRow> rows)
{
    if (isRefreshing_) return;
    isRefreshing_ = true;
    rows_ = std::move(rows);
    const bool lsofOnly = nettopFailures_ >= nettopFailuresBeforeLsofOnly;
    runOffThread(
        this, [reader = reader_, lsofOnly] { return reader(lsofOnly); },
        [this](std::optional<ConnectionsSnapshot> snapshot) {
            const bool changedAnything = apply(std::move(snapshot));
            isRefreshing_ = false;
            // Whatever loop runs now goes on from here: one stopped and started
            // again while this refresh ran has no other refresh to wait for.
            scheduleNext();
            if (changedAnything) emit changed();
            emit refreshed();
        });
}

bool NetworkConnectionsStore::apply(std::optional<ConnectionsSnapshot> snapshot)
{
    if (!snapshot) {
        const bool was = failed_;
        failed_ = true;
        return !was;
    }
    const bool askedNettop = nettopFailures_ < nettopFailuresBeforeLsofOnly;
    if (snapshot->source == ConnectionsSource::nettop)
        nettopFailures_ = 0;
    else if (askedNettop)
        ++nettopFailures_;
    bool changedAnything = failed_ || source_ != snapshot->source || !lastUpdate_;
    failed_ = false;
    source_ = snapshot->source;
    const Date now = clock_.now();
    auto tracked = tracker_.update(snapshot->connections, now);
    if (tracked != connections_) {
        connections_ = std::move(tracked);
        changedAnything = true;
    }
    lastUpdate_ = now;
    changedAnything = rebuild() || changedAnything;
    resolveNames(now);
    return changedAnything;
}

bool NetworkConnectionsStore::rebuild()
{
    const Date at = lastUpdate_.value_or(clock_.now());
    const auto totals = tracker_.ledger().totals(seconds(range_), at);
    auto apps = NetworkTrafficTable::build(connections_, totals, rows_);
    std::unordered_map<int32_t, std::string> appNames;
    for (const auto& row : apps)
        for (const int32_t pid : row.pids) appNames[pid] = row.name;
    auto hosts = HostTrafficIndex::build(connections_, totals, hostnames_,
                                         [&appNames](int32_t pid, const std::string& processName) {
                                             const auto it = appNames.find(pid);
                                             return it != appNames.end() ? it->second : processName;
                                         });
    bool changedAnything = false;
    if (apps != apps_) {
        apps_ = std::move(apps);
        changedAnything = true;
    }
    if (hosts != hosts_) {
        hosts_ = std::move(hosts);
        changedAnything = true;
    }
    return changedAnything;
}

void NetworkConnectionsStore::setRange(TrafficRange range)
{
    const bool other = range != range_;
    range_ = range;
    if (rebuild() || other) emit changed();
}

void NetworkConnectionsStore::resolveNames(Date now)
{
    // Lookups can wait long on an unreachable resolver: they get threads of
    // their own, so the socket readings never queue behind them.
    static QThreadPool* lookups = [] {
        auto* pool = new QThreadPool;
        pool->setMaxThreadCount(static_cast<int>(ReverseDNSCache().maxConcurrent));
        return pool;
    }();
    const auto batch = dns_.nextBatch(ReverseDNSLookups::remoteAddresses(connections_), now);
    for (const auto& address : batch)
        runOffThread(
            this, [resolver = resolver_, address] { return resolver(address); },
            [this, address](std::optional<std::string> name) { nameArrived(address, name); }, lookups);
}

void NetworkConnectionsStore::nameArrived(const std::string& address, const std::optional<std::string>& name)
{
    dns_.record(address, name, clock_.now());
    updateHostnames();
    if (hostsRebuildPending_) return;
    hostsRebuildPending_ = true;
    // Names that arrive together cause one rebuild.
    QTimer::singleShot(static_cast<int>(hostsRebuildDelaySeconds * 1000), this, [this] {
        hostsRebuildPending_ = false;
        if (rebuild()) emit changed();
    });
}

void NetworkConnectionsStore::updateHostnames()
{
    auto merged = RequestedHostIndex::combinedNames(requested_.hostsByAddress(), dns_.resolvedNames());
    if (merged == hostnames_) return;
    hostnames_ = std::move(merged);
    emit changed();
}

void NetworkConnectionsStore::noteUpstreamResolved(const std::string& host, const std::vector<std::string>& addresses)
{
    requested_.record(host, addresses, clock_.now());
    updateHostnames();
}

std::vector<TrackedConnection> NetworkConnectionsStore::connectionsForPIDs(const std::vector<int32_t>& pids) const
{
    const std::unordered_set<int32_t> wanted(pids.begin(), pids.end());
    std::vector<TrackedConnection> out;
    for (const auto& c : connections_)
        if (wanted.count(c.connection.pid)) out.push_back(c);
    std::stable_sort(out.begin(), out.end(), [](const TrackedConnection& a, const TrackedConnection& b) {
        const double ra = a.inPerSec + a.outPerSec, rb = b.inPerSec + b.outPerSec;
        if (ra != rb) return ra > rb;
        const uint64_t ba = a.connection.bytesIn + a.connection.bytesOut;
        const uint64_t bb = b.connection.bytesIn + b.connection.bytesOut;
        if (ba != bb) return ba > bb;
        return a.firstSeen < b.firstSeen;
    });
    return out;
}

}  // namespace zentrol
