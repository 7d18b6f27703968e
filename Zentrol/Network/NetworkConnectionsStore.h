#pragma once

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/common/Clock.h"
#include "core/network/ConnectionTracker.h"
#include "core/network/HostTrafficIndex.h"
#include "core/network/NetworkTrafficTable.h"
#include "core/network/ReverseDNSCache.h"
#include "core/process/ProcessRow.h"
#include "services/ConnectionsReader.h"

namespace zentrol {

// The sockets of this machine, their rates and the traffic ledger, and the
// per-app and per-host tables built from them: the model of the Apps and
// Hosts tabs. Refreshes only while its loop runs (the section starts it when
// one of those tabs is on screen and stops it otherwise); the tables keep
// their last data in between. GUI thread only; the tools and the reverse
// lookups run on the thread pool.
class NetworkConnectionsStore : public QObject {
    Q_OBJECT
public:
    // Blocking; called off the GUI thread.
    using Reader = std::function<std::optional<ConnectionsSnapshot>(bool lsofOnly)>;
    using Resolver = std::function<std::optional<std::string>(const std::string& address)>;
    using RowsProvider = std::function<std::vector<ProcessRow>()>;

    static constexpr int64_t ledgerKeys = 4000;
    static constexpr int nettopFailuresBeforeLsofOnly = 3;
    static constexpr double hostsRebuildDelaySeconds = 0.3;

    NetworkConnectionsStore(Reader reader, Resolver resolver, const Clock& clock = SystemClock::shared(),
                            QObject* parent = nullptr);
    // The one store of the app: nettop and lsof through the tool table, the
    // system resolver.
    static NetworkConnectionsStore& shared();

    // The seconds between refreshes for a source: 5 under lsof, else 3.
    static int periodSeconds(std::optional<ConnectionsSource> source);

    const std::vector<TrackedConnection>& connections() const { return connections_; }
    const std::vector<NetworkTrafficRow>& apps() const { return apps_; }
    const std::vector<HostTrafficRow>& hosts() const { return hosts_; }
    const std::unordered_map<std::string, std::string>& hostnames() const { return hostnames_; }
    std::optional<ConnectionsSource> source() const { return source_; }
    std::optional<Date> lastUpdate() const { return lastUpdate_; }
    bool failed() const { return failed_; }
    bool isRefreshing() const { return isRefreshing_; }
    TrafficRange range() const { return range_; }
    int nettopFailures() const { return nettopFailures_; }

    // Runs the refresh loop: a refresh now, then one a period after each
    // refresh ends. Starting a running loop changes nothing; stopping lets a
    // refresh in flight finish (its data is kept) but starts no other. A loop
    // started while a refresh is in flight goes on from that refresh.
    void start(RowsProvider rows);
    void stop();
    bool isRunning() const { return running_; }

    // One refresh; ignored while another is in flight.
    void refresh(std::vector<ProcessRow> rows);
    // Stores the range and rebuilds the tables, even for the same range.
    void setRange(TrafficRange range);
    // Host names the traffic inspector's proxy resolved win over reverse DNS.
    void noteUpstreamResolved(const std::string& host, const std::vector<std::string>& addresses);
    // The connections of these processes, busiest first, then by bytes, then
    // the oldest first.
    std::vector<TrackedConnection> connectionsForPIDs(const std::vector<int32_t>& pids) const;

signals:
    // After a published value changed: the tables, the names, the source,
    // the failure, the range, or the first reading's date. A refresh that
    // finds what the last one found announces nothing.
    void changed();
    // After a refresh ended, with or without a snapshot (so after every
    // new reading date).
    void refreshed();

private:
    // Whether anything published changed.
    bool apply(std::optional<ConnectionsSnapshot> snapshot);
    bool rebuild();
    void resolveNames(Date now);
    void nameArrived(const std::string& address, const std::optional<std::string>& name);
    void updateHostnames();
    void scheduleNext();

    Reader reader_;
    Resolver resolver_;
    const Clock& clock_;

    std::vector<TrackedConnection> connections_;
    std::vector<NetworkTrafficRow> apps_;
    std::vector<HostTrafficRow> hosts_;
    std::unordered_map<std::string, std::string> hostnames_;
    std::optional<ConnectionsSource> source_;
    std::optional<Date> lastUpdate_;
    bool failed_ = false;
    bool isRefreshing_ = false;
    TrafficRange range_ = TrafficRange::sinceStart;

    ConnectionTracker tracker_{TrafficLedger(ledgerKeys)};
    ReverseDNSCache dns_;
    RequestedHostIndex requested_;
    std::vector<ProcessRow> rows_;
    int nettopFailures_ = 0;
    bool hostsRebuildPending_ = false;

    bool running_ = false;
    RowsProvider rowsProvider_;
    QTimer timer_;
};

}  // namespace zentrol
