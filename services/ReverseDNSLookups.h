#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/common/Date.h"
#include "core/network/ConnectionTracker.h"
#include "core/network/ReverseDNSCache.h"
#include "zentrol/platform/ReverseDNSResolver.h"

namespace zentrol {

// Starts the reverse lookups that the cache hands out, each as one
// background task; the owner records each result back into its cache.
class ReverseDNSLookups {
public:
    using RunInBackground = std::function<void(std::function<void()>)>;
    // Called on the background task; the owner brings it to its own thread.
    using Deliver = std::function<void(const std::string& address, const std::optional<std::string>& hostname)>;

    ReverseDNSLookups(ReverseDNSResolver& resolver, RunInBackground runInBackground);

    // The remote addresses worth a name: zone-free, no wildcards, in order.
    static std::vector<std::string> remoteAddresses(const std::vector<TrackedConnection>& connections);
    // The addresses handed out.
    std::vector<std::string> start(ReverseDNSCache& cache, const std::vector<std::string>& addresses, Date now,
                                   Deliver deliver);

private:
    ReverseDNSResolver& resolver_;
    RunInBackground runInBackground_;
};

}  // namespace zentrol
