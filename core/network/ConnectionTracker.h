#pragma once

#include <optional>
#include <unordered_map>
#include <vector>

#include "core/common/Date.h"
#include "core/network/NetworkConnection.h"
#include "core/network/TrafficLedger.h"

namespace zentrol {

// A connection of the latest reading with its rates.
struct TrackedConnection {
    NetworkConnection connection;
    Date firstSeen;  // start of the unbroken run of readings with this identity
    double inPerSec = 0;
    double outPerSec = 0;

    ConnectionKey id() const { return connection.id(); }
    // Seconds since first seen, never negative.
    double age(Date now) const;

    friend bool operator==(const TrackedConnection&, const TrackedConnection&) = default;
};

struct TrackedConnectionHash {
    size_t operator()(const TrackedConnection& t) const;
};

// Follows sockets from one reading to the next: rates from the byte deltas
// over the time between readings, and the same deltas into the ledger.
// Stepped with the date of each reading; no timer, no I/O.
class ConnectionTracker {
public:
    explicit ConnectionTracker(TrafficLedger ledger) : ledger_(std::move(ledger)) {}

    // One tracked connection per input, in input order. The first step only
    // sets the baseline. A counter that went down counts from 0.
    std::vector<TrackedConnection> update(const std::vector<NetworkConnection>& connections, Date now);
    void reset();
    bool hasBaseline() const { return lastDate_.has_value(); }

    const TrafficLedger& ledger() const { return ledger_; }
    std::optional<Date> startedAt() const { return startedAt_; }

private:
    std::unordered_map<ConnectionKey, NetworkConnection, ConnectionKeyHash> previous_;
    std::unordered_map<ConnectionKey, Date, ConnectionKeyHash> firstSeen_;
    std::optional<Date> lastDate_;
    TrafficLedger ledger_;
    std::optional<Date> startedAt_;
};

}  // namespace zentrol
