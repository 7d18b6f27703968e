#include "platform/linux/TaskCounterReader.h"

#include "platform/linux/LinuxProcessReader.h"
#include "platform/linux/ProcFiles.h"
#include "platform/linux/ProcStat.h"
#include "platform/linux/ProcStatus.h"
#include "platform/linux/ProcessFactsReader.h"

namespace zentrol {

TaskCounterReader::TaskCounterReader(std::string procRoot) : procRoot_(std::move(procRoot)) {}

std::vector<HelperTaskInfo> TaskCounterReader::read(const std::vector<int32_t>& pids)
{
    const std::vector<int32_t> wanted = HelperTaskInfo::sanitizedPIDs(pids);
    std::vector<HelperTaskInfo> tasks;
    tasks.reserve(wanted.size());
    for (int32_t pid : wanted)
        if (auto task = read(pid)) tasks.push_back(*task);
    return tasks;
}

std::optional<HelperTaskInfo> TaskCounterReader::read(int32_t pid)
{
    if (pid < 0) return std::nullopt;
    const std::string folder = ProcFiles::pidFolder(procRoot_, pid);
    if (ProcFiles::read(folder + "/stat", buffer_) != 0) return std::nullopt;
    const auto stat = ProcStat::parse(buffer_);
    if (!stat) return std::nullopt;
    if (ProcFiles::read(folder + "/status", buffer_) != 0) return std::nullopt;
    const ProcStatus status = ProcStatus::parse(buffer_);

    HelperTaskInfo task;
    task.pid = pid;
    uint64_t ticks = 0;
    if (__builtin_add_overflow(stat->userTicks, stat->systemTicks, &ticks)) ticks = UINT64_MAX;
    task.cpuTimeNs = ProcessFactsReader::timebase().nanoseconds(ticks);
    task.residentBytes = status.residentBytes.value_or(0);
    task.threads = stat->threads;

    if (ProcFiles::read(folder + "/io", buffer_) != 0) return task;
    const auto disk = LinuxProcessReader::parseIO(buffer_);
    if (!disk) return task;
    const uint64_t leader = status.voluntarySwitches.value_or(0);
    const uint64_t wakeups =
        stat->threads > 1 ? LinuxProcessReader::threadSwitches(folder, pid, leader, buffer_) : leader;
    task.footprintBytes = status.footprintBytes().value_or(0);
    task.io = ProcessIOCounters{disk->first, disk->second, wakeups, 0};
    return task;
}

}  // namespace zentrol
