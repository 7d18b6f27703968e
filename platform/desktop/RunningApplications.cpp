#include "zentrol/desktop/RunningApplications.h"

namespace zentrol {

std::unordered_set<int32_t> RunningApplications::windowOwners()
{
    std::unordered_set<int32_t> owners;
    for (const auto& app : list()) owners.insert(app.pid);
    return owners;
}

Expected<void, std::string> NoRunningApplications::terminate(const RunningApplication& app, std::optional<Date>)
{
    return Unexpected{app.localizedName + " didn't accept the request to quit."};
}

}  // namespace zentrol
