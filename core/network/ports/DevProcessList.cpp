#include "core/network/ports/DevProcessList.h"

#include <algorithm>
#include <unordered_map>

namespace zentrol {

std::vector<DevProcess> DevProcessList::build(const std::vector<ProcessRow>& rows,
                                              const std::vector<ListeningSocket>& sockets,
                                              const WorkingDirectory& workingDirectory)
{
    std::unordered_map<int32_t, std::vector<uint16_t>> portsByPid;
    for (const auto& s : sockets)
        if (s.proto == SocketProtocol::tcp) portsByPid[s.pid].push_back(s.port);

    std::vector<DevProcess> out;
    for (const auto& row : rows) {
        const ProcessSample& sample = row.sample;
        if (sample.pid <= 0 || !sample.cpuTimeNs) continue;
        const auto kind = DevServerClassifier::classify(sample.name, sample.path, {});
        if (!kind) continue;
        DevProcess p;
        p.pid = sample.pid;
        p.name = sample.name;
        p.kind = *kind;
        if (workingDirectory) p.cwd = workingDirectory(sample.pid);
        if (p.cwd && p.cwd->empty()) p.cwd.reset();
        if (const auto it = portsByPid.find(sample.pid); it != portsByPid.end()) {
            p.ports = it->second;
            std::sort(p.ports.begin(), p.ports.end());
            p.ports.erase(std::unique(p.ports.begin(), p.ports.end()), p.ports.end());
        }
        p.cpuPercent = row.cpuPercent;
        p.memoryBytes = row.memoryBytes();
        p.startTime = sample.startTime;
        out.push_back(std::move(p));
    }
    return out;
}

}  // namespace zentrol
