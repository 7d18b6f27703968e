#include "platform/linux/LinuxProcessReader.h"

#include <dirent.h>
#include <pwd.h>

#include <cerrno>
#include <charconv>
#include <vector>

#include "core/common/Utf8.h"
#include "platform/linux/ProcFiles.h"
#include "platform/linux/ProcStat.h"
#include "platform/linux/ProcStatus.h"
#include "platform/linux/ProcessArgumentsReader.h"
#include "platform/linux/ProcessFactsReader.h"
#include "platform/linux/ProcessStartTime.h"

namespace zentrol {
namespace {

std::optional<int32_t> pidName(const char* name)
{
    const std::string_view text(name);
    int32_t pid = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), pid);
    if (ec != std::errc() || end != text.data() + text.size() || pid < 0) return std::nullopt;
    return pid;
}

// The value after "key:" on its own line.
std::optional<uint64_t> field(std::string_view text, std::string_view key)
{
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        const std::string_view line = text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        if (line.size() > key.size() && line.starts_with(key) && line[key.size()] == ':')
            return ProcFiles::leadingNumber(line.substr(key.size() + 1));
        if (end == std::string_view::npos) break;
        at = end + 1;
    }
    return std::nullopt;
}

}  // namespace

LinuxProcessReader::LinuxProcessReader(std::string procRoot) : procRoot_(std::move(procRoot)) {}

std::vector<int32_t> LinuxProcessReader::listAllPIDs()
{
    std::vector<int32_t> pids;
    DIR* dir = ::opendir(procRoot_.c_str());
    if (!dir) return pids;
    pids.reserve(512);
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
        if (const auto pid = pidName(entry->d_name)) pids.push_back(*pid);
    }
    ::closedir(dir);
    return pids;
}

std::optional<std::pair<uint64_t, uint64_t>> LinuxProcessReader::parseIO(std::string_view text)
{
    const auto read = field(text, "read_bytes");
    const auto written = field(text, "write_bytes");
    if (!read || !written) return std::nullopt;
    return std::pair{*read, *written};
}

std::optional<uint64_t> LinuxProcessReader::voluntarySwitches(std::string_view status)
{
    return field(status, "voluntary_ctxt_switches");
}

uint64_t LinuxProcessReader::threadSwitches(const std::string& pidFolder, int32_t pid, uint64_t leaderSwitches,
                                            std::string& buffer)
{
    const std::string tasks = pidFolder + "/task";
    DIR* dir = ::opendir(tasks.c_str());
    if (!dir) return leaderSwitches;
    uint64_t sum = leaderSwitches;
    std::string path;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
        // The leader's count came with the process's own file.
        if (pidName(entry->d_name) == pid) continue;
        path.assign(tasks).append("/").append(entry->d_name).append("/status");
        // A thread that ended meanwhile adds nothing.
        if (ProcFiles::read(path, buffer) != 0) continue;
        sum += voluntarySwitches(buffer).value_or(0);
    }
    ::closedir(dir);
    return sum;
}

std::optional<ProcessReading> LinuxProcessReader::read(int32_t pid)
{
    if (pid <= 0) return std::nullopt;
    const std::string folder = ProcFiles::pidFolder(procRoot_, pid);
    if (ProcFiles::read(folder + "/stat", buffer_) != 0) return std::nullopt;
    const auto stat = ProcStat::parse(buffer_);
    if (!stat) return std::nullopt;
    if (ProcFiles::read(folder + "/status", buffer_) != 0) return std::nullopt;
    const ProcStatus status = ProcStatus::parse(buffer_);
    if (!status.effectiveUID) return std::nullopt;

    ProcessReading reading;
    reading.kernelName = Utf8::sanitized(stat->name);
    ProcessSample& sample = reading.sample;
    sample.pid = pid;
    sample.ppid = stat->ppid;
    sample.uid = *status.effectiveUID;
    if (auto path = ProcFiles::executablePath(folder)) sample.path = Utf8::sanitized(*path);
    sample.startTime = ProcessStartTime::forRoot(procRoot_).fromTicks(stat->startTicks);

    // The task counters stand or fall with /proc/PID/io, the one file the
    // kernel keeps from other users: refused means restricted, missing means
    // the process ended while it was read.
    const int ioError = ProcFiles::read(folder + "/io", buffer_);
    if (ioError == EACCES || ioError == EPERM) {
        sample.accessDenied = true;
        return reading;
    }
    if (ioError != 0) return reading;
    const auto disk = parseIO(buffer_);

    uint64_t ticks = 0;
    if (__builtin_add_overflow(stat->userTicks, stat->systemTicks, &ticks)) ticks = UINT64_MAX;
    sample.cpuTimeNs = ProcessFactsReader::timebase().nanoseconds(ticks);
    sample.residentBytes = status.residentBytes.value_or(0);
    sample.footprintBytes = status.footprintBytes().value_or(0);
    sample.threads = stat->threads;
    // The process's own file counts its leader thread alone.
    const uint64_t leader = status.voluntarySwitches.value_or(0);
    const uint64_t wakeups = stat->threads > 1 ? threadSwitches(folder, pid, leader, buffer_) : leader;
    if (disk) sample.io = ProcessIOCounters{disk->first, disk->second, wakeups, 0};
    return reading;
}

std::optional<ProcArgs> LinuxProcessReader::arguments(int32_t pid)
{
    return ProcessArgumentsReader::arguments(pid, procRoot_);
}

std::optional<std::string> LinuxProcessReader::userName(uint32_t uid)
{
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(4096);
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_name)
        return std::nullopt;
    return std::string(found->pw_name);
}

}  // namespace zentrol
