#include "zentrol/platform/ProcessIntrospection.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>

#include "core/common/AtomicFile.h"
#include "core/network/diagnostics/ToolOutputLines.h"
#include "core/network/ports/DevProcessList.h"
#include "platform/linux/ProcStat.h"
#include "zentrol/platform/CodeSignatureReader.h"
#include "zentrol/platform/LaunchItemReader.h"
#include "zentrol/platform/ListeningSocketReader.h"
#include "zentrol/platform/ProcessArgumentsReader.h"
#include "zentrol/platform/ProjectFolders.h"

namespace zentrol {
namespace {

std::optional<uint64_t> kilobytes(std::string_view value)
{
    const auto f = ToolOutputLines::fields(value);
    if (f.empty()) return std::nullopt;
    uint64_t kb = 0;
    const auto [end, ec] = std::from_chars(f[0].data(), f[0].data() + f[0].size(), kb);
    if (ec != std::errc() || end != f[0].data() + f[0].size() || kb > UINT64_MAX / 1024) return std::nullopt;
    return kb * 1024;
}

// The boot time in whole seconds since 1970 ("btime" of /proc/stat).
std::optional<double> bootTime(const std::string& procRoot)
{
    const auto stat = AtomicFile::read(procRoot + "/stat", 1 << 20);
    if (!stat.bytes) return std::nullopt;
    for (const auto line : ToolOutputLines::split(*stat.bytes)) {
        if (!line.starts_with("btime ")) continue;
        uint64_t seconds = 0;
        const auto text = line.substr(6);
        if (std::from_chars(text.data(), text.data() + text.size(), seconds).ec == std::errc())
            return static_cast<double>(seconds);
    }
    return std::nullopt;
}

}  // namespace

std::vector<DevProcess> ProcessIntrospection::devProcesses(const std::vector<ProcessRow>& rows,
                                                           const std::vector<ListeningSocket>& sockets)
{
    return DevProcessList::build(rows, sockets, [this](int32_t pid) { return workingDirectory(pid); });
}

std::optional<ProjectMarker> ProcessIntrospection::projectMarker(const std::string& folder)
{
    return ProjectFolders::markerProbe()(folder);
}

LinuxProcessIntrospection::LinuxProcessIntrospection(std::string procRoot) : procRoot_(std::move(procRoot)) {}

LinuxProcessIntrospection& LinuxProcessIntrospection::shared()
{
    static LinuxProcessIntrospection introspection;
    return introspection;
}

std::optional<ProcArgs> LinuxProcessIntrospection::processArguments(int32_t pid)
{
    const auto area = ProcessArgumentsReader::read(pid, procRoot_);
    if (!area) return std::nullopt;
    return ProcArgs::parse(*area);
}

std::optional<std::string> LinuxProcessIntrospection::workingDirectory(int32_t pid)
{
    return ProjectFolders::workingDirectory(pid, procRoot_);
}

std::optional<ResourceUsage> LinuxProcessIntrospection::parseStatus(std::string_view status)
{
    std::optional<uint64_t> anonymous, swap, highWater;
    for (const auto line : ToolOutputLines::split(status)) {
        std::string_view key, value;
        if (!ToolOutputLines::splitKeyValue(line, key, value)) continue;
        if (key == "RssAnon") anonymous = kilobytes(value);
        else if (key == "VmSwap") swap = kilobytes(value);
        else if (key == "VmHWM") highWater = kilobytes(value);
    }
    // Kernel threads have no memory of their own and no such fields.
    if (!anonymous) return std::nullopt;
    ResourceUsage usage;
    usage.footprintBytes = *anonymous + swap.value_or(0);
    usage.peakFootprintBytes = std::max(highWater.value_or(0), usage.footprintBytes);
    return usage;
}

std::optional<ResourceUsage> LinuxProcessIntrospection::resourceUsage(int32_t pid)
{
    if (pid <= 0) return std::nullopt;
    const auto status = AtomicFile::read(procRoot_ + "/" + std::to_string(pid) + "/status", 1 << 20);
    if (!status.bytes) return std::nullopt;
    return parseStatus(*status.bytes);
}

std::optional<Date> LinuxProcessIntrospection::startTime(int32_t pid)
{
    const auto stat = ProcStat::read(pid, procRoot_);
    const auto boot = bootTime(procRoot_);
    const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    if (!stat || !boot || ticksPerSecond <= 0) return std::nullopt;
    return Date::fromTimeIntervalSince1970(*boot + static_cast<double>(stat->startTicks) /
                                                       static_cast<double>(ticksPerSecond));
}

std::vector<ListeningSocket> LinuxProcessIntrospection::listeningSockets(int32_t pid, const std::string& name,
                                                                         bool includeUDP)
{
    return ListeningSocketReader::ofProcess(pid, name, includeUDP, procRoot_);
}

std::optional<OpenFileReader::Listing> LinuxProcessIntrospection::openFiles(int32_t pid, size_t limit)
{
    return OpenFileReader::openFiles(pid, limit, procRoot_);
}

std::optional<int> LinuxProcessIntrospection::openFileCount(int32_t pid)
{
    return OpenFileReader::openFileCount(pid, procRoot_);
}

CodeSignatureSummary LinuxProcessIntrospection::codeSignature(const std::string& path)
{
    return DpkgCodeSignatureReader::shared().read(path);
}

std::vector<LaunchItem> LinuxProcessIntrospection::loadLaunchItems(const std::vector<LaunchItemDomain>& domains,
                                                                   uint32_t uid)
{
    return LaunchItemReader::load(domains, uid);
}

}  // namespace zentrol
