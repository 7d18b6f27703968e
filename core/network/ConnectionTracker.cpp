#include "core/network/ConnectionTracker.h"

#include "core/common/HashCombine.h"

namespace zentrol {
namespace {

// The bytes since the previous reading; a counter that went down restarted.
uint64_t delta(uint64_t current, uint64_t previous) { return current >= previous ? current - previous : current; }

}  // namespace

double TrackedConnection::age(Date now) const
{
    const double seconds = now.timeIntervalSince(firstSeen);
    return seconds > 0 ? seconds : 0;
}

size_t TrackedConnectionHash::operator()(const TrackedConnection& t) const
{
    size_t h = NetworkConnectionHash()(t.connection);
    hashCombine(h, hashableDouble(t.firstSeen.timeIntervalSince1970()));
    hashCombine(h, hashableDouble(t.inPerSec));
    hashCombine(h, hashableDouble(t.outPerSec));
    return h;
}

std::vector<TrackedConnection> ConnectionTracker::update(const std::vector<NetworkConnection>& connections, Date now)
{
    const bool first = !lastDate_;
    if (!startedAt_) startedAt_ = now;
    const double elapsed = lastDate_ ? now.timeIntervalSince(*lastDate_) : 0;
    const bool noRate = first || !(elapsed > 0);

    std::unordered_map<ConnectionKey, NetworkConnection, ConnectionKeyHash> nextPrevious;
    std::unordered_map<ConnectionKey, Date, ConnectionKeyHash> nextFirstSeen;
    std::vector<TrackedConnection> result;
    result.reserve(connections.size());

    for (const auto& c : connections) {
        const ConnectionKey key = c.id();
        const auto seenIt = firstSeen_.find(key);
        const Date seen = seenIt != firstSeen_.end() ? seenIt->second : now;
        nextFirstSeen.insert_or_assign(key, seen);
        nextPrevious.insert_or_assign(key, c);

        double inPerSec = 0, outPerSec = 0;
        if (!first) {
            uint64_t bytesIn = c.bytesIn, bytesOut = c.bytesOut;
            const auto p = previous_.find(key);
            if (p != previous_.end() && p->second.processName == c.processName) {
                bytesIn = delta(c.bytesIn, p->second.bytesIn);
                bytesOut = delta(c.bytesOut, p->second.bytesOut);
            }
            ledger_.add({{c.pid, c.processName}, c.remoteAddressKey()}, bytesIn, bytesOut, now);
            if (!noRate) {
                inPerSec = static_cast<double>(bytesIn) / elapsed;
                outPerSec = static_cast<double>(bytesOut) / elapsed;
            }
        }
        result.push_back({c, seen, inPerSec, outPerSec});
    }

    previous_ = std::move(nextPrevious);
    firstSeen_ = std::move(nextFirstSeen);
    lastDate_ = now;
    return result;
}

void ConnectionTracker::reset()
{
    previous_.clear();
    firstSeen_.clear();
    lastDate_.reset();
    startedAt_.reset();
    ledger_.reset();
}

}  // namespace zentrol
