#include "core/network/docker/DockerGrouping.h"

#include <algorithm>
#include <map>

#include "core/common/Collation.h"

namespace zentrol {
namespace {

void sortContainers(std::vector<DockerContainer>& list)
{
    std::stable_sort(list.begin(), list.end(), [](const DockerContainer& a, const DockerContainer& b) {
        const bool aActive = isRunningOrRestarting(a.state), bActive = isRunningOrRestarting(b.state);
        if (aActive != bActive) return aActive;
        return Collation::localizedStandardLess(a.displayName(), b.displayName());
    });
}

}  // namespace

std::string DockerProject::id() const { return name ? *name : std::string("\x1Fstandalone"); }

std::string DockerProject::title() const { return name ? *name : std::string("Standalone"); }

int64_t DockerProject::runningCount() const
{
    return std::count_if(containers.begin(), containers.end(),
                         [](const DockerContainer& c) { return isRunningOrRestarting(c.state); });
}

std::vector<DockerProject> DockerGrouping::projects(const std::vector<DockerContainer>& containers)
{
    std::map<std::string, std::vector<DockerContainer>> byName;
    std::vector<DockerContainer> standalone;
    for (const auto& c : containers) {
        if (c.composeProject)
            byName[*c.composeProject].push_back(c);
        else
            standalone.push_back(c);
    }
    std::vector<std::string> names;
    for (const auto& entry : byName) names.push_back(entry.first);
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return Collation::localizedStandardLess(a, b);
    });

    std::vector<DockerProject> out;
    for (const auto& name : names) {
        auto& list = byName[name];
        sortContainers(list);
        out.push_back(DockerProject{name, std::move(list)});
    }
    if (!standalone.empty()) {
        sortContainers(standalone);
        out.push_back(DockerProject{std::nullopt, std::move(standalone)});
    }
    return out;
}

std::optional<DockerContainer> DockerGrouping::container(uint16_t publishing, const std::vector<DockerContainer>& in)
{
    for (const auto& c : in) {
        if (!isRunningOrRestarting(c.state)) continue;
        for (const auto& port : c.ports)
            if (port.publicPort == publishing) return c;
    }
    return std::nullopt;
}

}  // namespace zentrol
