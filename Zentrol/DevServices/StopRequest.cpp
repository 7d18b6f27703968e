#include "Zentrol/DevServices/StopRequest.h"

#include "Zentrol/Live/ProcessMonitor.h"
#include "Zentrol/DevServices/DevModels.h"
#include "core/process/ProcessTarget.h"

namespace zentrol {

PendingSignal stopRequest(const ProcessMonitor& monitor, const PortScanner& scanner, int32_t pid,
                          const std::string& name)
{
    const auto seen = scanner.identity(pid);
    const ProcessTarget target{pid, seen ? seen->startTime : std::nullopt, name, {}, monitor.runningApps().contains(pid),
                               ProcessSafety::runs(seen && seen->kernelThread)};
    return target.request(PendingSignal::Kind::quit);
}

}  // namespace zentrol
