#include "zentrol/platform/LiveProcessIdentity.h"

#include "core/common/Utf8.h"
#include "platform/linux/ProcFiles.h"
#include "platform/linux/ProcStat.h"
#include "platform/linux/ProcStatus.h"
#include "platform/linux/ProcessStartTime.h"

namespace zentrol {

std::optional<LiveProcessIdentity> LiveProcessIdentity::read(int32_t pid, const std::string& procRoot)
{
    if (pid < 1) return std::nullopt;
    const std::string folder = ProcFiles::pidFolder(procRoot, pid);
    std::string text;
    if (ProcFiles::read(folder + "/stat", text) != 0) return std::nullopt;
    const auto stat = ProcStat::parse(text);
    if (!stat || stat->hasEnded()) return std::nullopt;
    if (ProcFiles::read(folder + "/status", text) != 0) return std::nullopt;
    const auto uid = ProcStatus::parse(text).effectiveUID;
    if (!uid) return std::nullopt;

    LiveProcessIdentity identity;
    identity.startTime = ProcessStartTime::forRoot(procRoot).fromTicks(stat->startTicks);
    identity.name = Utf8::sanitized(stat->name);
    identity.path = ProcFiles::executablePath(folder);
    identity.uid = *uid;
    identity.kernelThread = stat->isKernelThread();
    return identity;
}

bool LiveProcessIdentity::hasEnded(int32_t pid, const std::string& procRoot)
{
    if (pid < 1) return false;
    const auto stat = ProcStat::read(pid, procRoot);
    return stat && stat->hasEnded();
}

}  // namespace zentrol
