#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "core/common/Date.h"

namespace zentrol {

// The outcome of reverse lookups of remote addresses: which addresses to look
// up now, with lifetimes for answers and failures, a cap on lookups in
// flight and a bound on its size. Stepped with the current date.
class ReverseDNSCache {
public:
    struct Pending {
        Date since;
        friend bool operator==(const Pending&, const Pending&) = default;
    };
    struct Resolved {
        std::string hostname;
        Date at;
        friend bool operator==(const Resolved&, const Resolved&) = default;
    };
    struct Failed {
        Date at;
        friend bool operator==(const Failed&, const Failed&) = default;
    };
    using Entry = std::variant<Pending, Resolved, Failed>;

    double resolvedTTL = 1800;
    double failedTTL = 300;
    double pendingTimeout = 20;
    int64_t maxEntries = 4096;
    int64_t maxConcurrent = 8;

    // The addresses to look up now, in the order given, each marked pending.
    // Wildcards, loopback, repeats and addresses whose entry is still fresh
    // are left out; no more than the free lookup slots are handed out.
    std::vector<std::string> nextBatch(const std::vector<std::string>& addresses, Date now);
    // A usable name becomes "resolved" (one trailing "." dropped, lower-cased);
    // none, an empty name or the address itself becomes "failed".
    void record(const std::string& address, const std::optional<std::string>& hostname, Date now);
    // "localhost" for loopback; the resolved name whatever its age; else none.
    std::optional<std::string> hostname(const std::string& address) const;
    std::unordered_map<std::string, std::string> resolvedNames() const;
    // Above `maxEntries`, keeps the newest three quarters.
    void trim();

    const std::unordered_map<std::string, Entry>& entries() const { return entries_; }

private:
    std::unordered_map<std::string, Entry> entries_;
};

// The host names clients asked for through the traffic inspector, per address
// they led to.
class RequestedHostIndex {
public:
    struct Requested {
        std::string host;
        Date at;
        friend bool operator==(const Requested&, const Requested&) = default;
    };

    int64_t maxEntries = 2048;

    // The lower-cased host for every address; above `maxEntries`, keeps the
    // newest three quarters.
    void record(const std::string& host, const std::vector<std::string>& addresses, Date at);
    std::optional<std::string> host(const std::string& address) const;
    std::unordered_map<std::string, std::string> hostsByAddress() const;

    // The resolved names with the requested ones laid over them.
    static std::unordered_map<std::string, std::string> combinedNames(
        const std::unordered_map<std::string, std::string>& requested,
        const std::unordered_map<std::string, std::string>& resolved);

    const std::unordered_map<std::string, Requested>& entries() const { return hostByAddress_; }

private:
    std::unordered_map<std::string, Requested> hostByAddress_;
};

}  // namespace zentrol
