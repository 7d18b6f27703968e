#include "services/PortScan.h"

#include <csignal>
#include <set>
#include <utility>

#include "core/network/ports/DevProcessList.h"
#include "core/process/ProcessSafety.h"
#include "platform/linux/ListeningSocketReader.h"
#include "platform/linux/ProjectFolders.h"
#include "platform/linux/SignalDelivery.h"

namespace zentrol {

PortScanResult PortScan::run(const std::vector<ProcessRow>& rows, uint32_t uid, bool includeUDP,
                             const std::string& procRoot)
{
    std::vector<std::pair<int32_t, std::string>> own;
    for (const auto& row : rows)
        if (row.sample.pid > 0 && row.sample.uid == uid) own.emplace_back(row.sample.pid, row.sample.name);

    PortScanResult result;
    result.sockets = ListeningSocketReader::ofProcesses(own, includeUDP, procRoot);
    result.devProcesses = DevProcessList::build(rows, result.sockets, [&procRoot](int32_t pid) {
        return ProjectFolders::workingDirectory(pid, procRoot);
    });

    std::set<int32_t> named;
    for (const auto& socket : result.sockets) named.insert(socket.pid);
    for (const auto& process : result.devProcesses) named.insert(process.pid);
    for (const int32_t pid : named)
        if (auto identity = LiveProcessIdentity::read(pid, procRoot)) result.identities.emplace(pid, std::move(*identity));
    return result;
}

Expected<void, std::string> ProcessStop::terminate(const StopTarget& target, int32_t ownPID)
{
    const std::string name = target.identity ? target.identity->name : target.name;
    const auto runs = ProcessSafety::runs(target.identity && target.identity->kernelThread);
    if (auto refusal = ProcessSafety::quitRefusal(target.pid, name, runs, ownPID)) return Unexpected{*refusal};
    if (!target.identity || !target.identity->startTime)
        return Unexpected{std::string("Zentrol couldn\xE2\x80\x99t tell which process this is, so nothing was sent.")};
    return sendSignal(SIGTERM, SignalTarget::of(target.pid, *target.identity));
}

}  // namespace zentrol

#include <algorithm>

#include "core/network/ports/DevIdleTracker.h"

namespace zentrol {

std::string IdleStopOutcome::resultText() const { return IdleDevSummary::freedText(freedBytes, ports); }

IdleStopOutcome IdleStop::run(const std::vector<DevProcess>& servers,
                              const std::map<int32_t, LiveProcessIdentity>& recorded, uint32_t uid, int32_t ownPID,
                              const std::string& procRoot)
{
    IdleStopOutcome outcome;
    for (const auto& server : servers) {
        const auto live = LiveProcessIdentity::read(server.pid, procRoot);
        const auto kept = recorded.find(server.pid);
        const auto skip = [&] {
            if (!live || live->uid != uid) return true;
            // Without a start time read when it was listed, nothing tells this
            // pid's process from a later one.
            if (kept == recorded.end() || !kept->second.startTime) return true;
            if (ProcessSafety::identityRefusal(true, kept->second.startTime, live->startTime)) return true;
            if (ProcessSafety::quitRefusal(server.pid, live->name, ProcessSafety::runs(live->kernelThread), ownPID))
                return true;
            return !DevServerClassifier::classify(live->name, live->path, {}) &&
                   !DevServerClassifier::classify(server.name, live->path, {});
        };
        if (skip()) {
            outcome.notStopped.push_back(server.name);
            continue;
        }
        // The signal re-checks the identity through a pidfd, so a pid reused
        // since the checks above is still refused.
        const auto sent = sendSignal(SIGTERM, SignalTarget::of(server.pid, kept->second));
        if (!sent) {
            outcome.notStopped.push_back(server.name + ": " + sent.error());
            continue;
        }
        outcome.freedBytes += server.memoryBytes.value_or(0);
        outcome.ports.insert(outcome.ports.end(), server.ports.begin(), server.ports.end());
    }
    std::sort(outcome.ports.begin(), outcome.ports.end());
    outcome.ports.erase(std::unique(outcome.ports.begin(), outcome.ports.end()), outcome.ports.end());
    return outcome;
}

}  // namespace zentrol
