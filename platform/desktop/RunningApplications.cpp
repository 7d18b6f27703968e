#include "zentrol/desktop/RunningApplications.h"

namespace zentrol {

std::unordered_set<int32_t> RunningApplications::windowOwners()
{
    std::unordered_set<int32_t> owners;
    for (const auto& app : list()) owners.insert(app.pid);
    return owners;
}

std::vector<DesktopWindow> RunningApplications::windows()
{
    std::vector<DesktopWindow> windows;
    for (const auto& app : list())
        for (size_t i = 0; i < app.windows.size(); ++i) windows.push_back(DesktopWindow{app.pid, true, {}, {}, true});
    return windows;
}

Expected<void, std::string> NoRunningApplications::terminate(const RunningApplication& app, std::optional<Date>)
{
    return Unexpected{app.localizedName + " didn't accept the request to quit."};
}

}  // namespace zentrol
