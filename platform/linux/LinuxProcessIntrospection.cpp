#include "platform/linux/LinuxProcessIntrospection.h"

#include <algorithm>

#include "core/common/AtomicFile.h"
#include "core/network/ports/DevProcessList.h"
#include "platform/linux/ProcFiles.h"
#include "platform/linux/ProcStatus.h"
#include "zentrol/platform/CodeSignatureReader.h"
#include "platform/linux/DpkgCodeSignatureReader.h"
#include "platform/linux/LaunchItemReader.h"
#include "platform/linux/ListeningSocketReader.h"
#include "platform/linux/ProcessArgumentsReader.h"
#include "platform/linux/ProcessStartTime.h"
#include "platform/linux/ProjectFolders.h"

namespace zentrol {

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
    return ProcessArgumentsReader::arguments(pid, procRoot_);
}

std::optional<std::string> LinuxProcessIntrospection::workingDirectory(int32_t pid)
{
    return ProjectFolders::workingDirectory(pid, procRoot_);
}

std::optional<ResourceUsage> LinuxProcessIntrospection::parseStatus(std::string_view status)
{
    const ProcStatus fields = ProcStatus::parse(status);
    // Kernel threads have no memory of their own and no such fields.
    const auto footprint = fields.footprintBytes();
    if (!footprint) return std::nullopt;
    ResourceUsage usage;
    usage.footprintBytes = *footprint;
    usage.peakFootprintBytes = std::max(fields.highWaterBytes.value_or(0), usage.footprintBytes);
    return usage;
}

std::optional<ResourceUsage> LinuxProcessIntrospection::resourceUsage(int32_t pid)
{
    if (pid <= 0) return std::nullopt;
    const std::string folder = procRoot_ + "/" + std::to_string(pid);
    const auto status = AtomicFile::read(folder + "/status", 1 << 20);
    if (!status) return std::nullopt;
    if (auto usage = parseStatus(status->bytes)) return usage;
    // A main thread that exited took its memory figures with it.
    const auto thread = ProcFiles::liveThreadFolder(folder);
    if (!thread) return std::nullopt;
    const auto live = AtomicFile::read(*thread + "/status", 1 << 20);
    return live ? parseStatus(live->bytes) : std::nullopt;
}

std::optional<Date> LinuxProcessIntrospection::startTime(int32_t pid)
{
    return ProcessStartTime::forRoot(procRoot_).of(pid);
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
