#include "services/ReverseDNSLookups.h"

namespace zentrol {

ReverseDNSLookups::ReverseDNSLookups(ReverseDNSResolver& resolver, RunInBackground runInBackground)
    : resolver_(resolver), runInBackground_(std::move(runInBackground))
{
}

std::vector<std::string> ReverseDNSLookups::remoteAddresses(const std::vector<TrackedConnection>& connections)
{
    std::vector<std::string> out;
    for (const auto& tracked : connections)
        if (auto address = tracked.connection.remoteAddressKey(); !address.empty()) out.push_back(std::move(address));
    return out;
}

std::vector<std::string> ReverseDNSLookups::start(ReverseDNSCache& cache, const std::vector<std::string>& addresses,
                                                  Date now, Deliver deliver)
{
    auto batch = cache.nextBatch(addresses, now);
    for (const auto& address : batch)
        runInBackground_([resolver = &resolver_, address, deliver] { deliver(address, resolver->hostname(address)); });
    return batch;
}

}  // namespace zentrol
