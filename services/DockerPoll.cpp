#include "services/DockerPoll.h"

#include <unordered_set>

#include "platform/linux/DockerEngineClient.h"

namespace zentrol {

DockerPollResult DockerPoll::run(const std::optional<DockerSocketCandidate>& candidate, int maxStats)
{
    if (!candidate) return {DockerAvailability::noSocket(), std::vector<DockerContainer>{}, {}};
    const DockerEngineClient client(candidate->path);
    auto answer = client.exchange("GET", DockerAPI::containersPath, listTimeout);
    if (!answer) {
        if (answer.error().kind == DockerEngineError::Kind::notRunning)
            return {DockerAvailability::notRunning(*candidate), std::vector<DockerContainer>{}, {}};
        return {DockerAvailability::failed(*candidate, answer.error().message), std::nullopt, {}};
    }
    if (auto status = DockerAPI::checkStatus(answer->status, answer->body); !status)
        return {DockerAvailability::failed(*candidate, status.error()), std::nullopt, {}};
    auto list = DockerParser::containers(answer->body);
    if (!list)
        return {DockerAvailability::failed(*candidate, "Docker sent a list Zentrol couldn\xE2\x80\x99t read."),
                std::nullopt,
                {}};

    DockerPollResult result{DockerAvailability::running(*candidate), std::move(*list), {}};
    int asked = 0;
    for (const auto& container : *result.containers) {
        if (asked >= maxStats) break;
        if (container.state != DockerContainerState::running) continue;
        ++asked;
        // A missing reading never changes the availability.
        if (auto raw = client.stats(container.id)) result.stats.emplace(container.id, *raw);
    }
    return result;
}

std::optional<std::string> DockerPoll::perform(const std::string& socketPath, const std::string& containerID,
                                               DockerContainerAction action)
{
    const auto done = DockerEngineClient(socketPath).perform(containerID, action);
    if (done) return std::nullopt;
    return done.error().message;
}

bool DockerMonitorModel::apply(const DockerPollResult& result, bool includeStats)
{
    bool changed = false;
    if (availability_ != result.availability) {
        availability_ = result.availability;
        changed = true;
    }
    if (result.containers && containers_ != *result.containers) {
        containers_ = *result.containers;
        changed = true;
    }
    // A poll that listed nothing (no socket, engine gone) clears the figures too.
    const bool cleared = result.containers && result.containers->empty();
    if (!includeStats && !cleared) return changed;

    std::unordered_set<std::string> ids;
    for (const auto& c : containers_) ids.insert(c.id);
    calculator_.prune(ids);
    std::map<std::string, DockerContainerStats> next;
    for (const auto& [id, raw] : result.stats) next[id] = calculator_.stats(id, raw);
    for (const auto& [id, figures] : stats_) {
        if (next.contains(id) || !ids.contains(id)) continue;
        for (const auto& c : containers_) {
            if (c.id != id) continue;
            if (isRunningOrRestarting(c.state)) next[id] = figures;
            break;
        }
    }
    if (next != stats_) {
        stats_ = std::move(next);
        changed = true;
    }
    return changed;
}

}  // namespace zentrol
