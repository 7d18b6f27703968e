#include "Zentrol/DevServices/StopRequest.h"

#include "Zentrol/Live/ProcessMonitor.h"
#include "Zentrol/DevServices/DevModels.h"

namespace zentrol {

PendingSignal stopRequest(const ProcessMonitor& monitor, const PortScanner& scanner, int32_t pid,
                          const std::string& name)
{
    const auto seen = scanner.identity(pid);
    PendingSignal request =
        PendingSignal::of(PendingSignal::Kind::quit, pid, name, seen ? seen->startTime : std::nullopt);
    request.isGUIApp = monitor.runningApps().contains(pid);
    return request;
}

}  // namespace zentrol
