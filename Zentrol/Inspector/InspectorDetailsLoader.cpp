#include "Zentrol/Inspector/InspectorDetailsLoader.h"

#include <unistd.h>

#include "core/common/ZentrolPaths.h"
#include "core/process/LaunchItemMatcher.h"
#include "core/process/ProcessSample.h"
#include "core/process/ShellQuote.h"
#include "platform/linux/LinuxProcessIntrospection.h"

namespace zentrol {

InspectorDetailsLoader::InspectorDetailsLoader(ProcessIntrospection& introspection, const Clock& clock, uint32_t uid,
                                               std::string home)
    : introspection_(introspection), clock_(clock), uid_(uid), home_(std::move(home))
{
}

InspectorDetailsLoader& InspectorDetailsLoader::shared()
{
    static InspectorDetailsLoader loader(LinuxProcessIntrospection::shared(), SystemClock::shared(), ::getuid(),
                                         ZentrolPaths::homeFolder());
    return loader;
}

CodeSignatureSummary InspectorDetailsLoader::signature(const std::string& path)
{
    std::lock_guard lock(mutex_);
    return signatureLocked(path);
}

std::vector<LaunchItem> InspectorDetailsLoader::launchItems()
{
    std::lock_guard lock(mutex_);
    return launchItemsLocked();
}

CodeSignatureSummary InspectorDetailsLoader::signatureLocked(const std::string& path)
{
    if (const auto it = signatures_.find(path); it != signatures_.end()) return it->second;
    auto summary = introspection_.codeSignature(path);
    if (signatures_.size() > maxCachedSignatures) signatures_.clear();
    signatures_.emplace(path, summary);
    return summary;
}

std::vector<LaunchItem> InspectorDetailsLoader::launchItemsLocked()
{
    constexpr double nsPerSecond = 1e9;
    if (launchItems_ && static_cast<double>(clock_.monotonicNs() - launchItemsLoadedNs_) / nsPerSecond <
                            launchItemsLifetimeSeconds)
        return *launchItems_;
    const std::vector<LaunchItemDomain> all(EnumCases<LaunchItemDomain>::all.begin(),
                                            EnumCases<LaunchItemDomain>::all.end());
    launchItems_ = introspection_.loadLaunchItems(all, uid_);
    launchItemsLoadedNs_ = clock_.monotonicNs();
    return *launchItems_;
}

bool InspectorDetailsLoader::stillTheProcess(const InspectorDetailsRequest& request)
{
    if (!request.startTime) return true;
    const auto actual = introspection_.startTime(request.pid);
    return actual && isSameProcess(actual, request.startTime);
}

void InspectorDetailsLoader::readLive(InspectorDetails& details, const InspectorDetailsRequest& request)
{
    if (const auto usage = introspection_.resourceUsage(request.pid)) {
        details.footprint = usage->footprintBytes;
        details.peakFootprint = std::max(usage->peakFootprintBytes, usage->footprintBytes);
    }
    details.ports = ListeningSocket::deduplicated(introspection_.listeningSockets(request.pid, request.name, true));
    std::optional<OpenFileListing> files;
    if (request.showFiles) files = introspection_.openFiles(request.pid, openFileLimit);
    if (files) {
        details.openFiles = std::move(files->entries);
        details.openFileTotal = files->total;
    } else {
        // The list shown last stays; only its count follows the process.
        details.openFileTotal = introspection_.openFileCount(request.pid);
    }
}

InspectorDetails InspectorDetailsLoader::load(const InspectorDetailsRequest& request)
{
    std::lock_guard lock(mutex_);
    InspectorDetails pathBased;
    if (request.path) pathBased.signature = signatureLocked(*request.path);
    pathBased.launchItem = LaunchItemMatcher::item(request.path, request.bundleID, launchItemsLocked(), home_);
    if (request.ended) return pathBased;

    InspectorDetails details = pathBased;
    if (const auto args = introspection_.processArguments(request.pid))
        details.commandLine = ShellQuote::commandLine(args->arguments);
    details.workingDirectory = introspection_.workingDirectory(request.pid);
    readLive(details, request);

    // Checked after the readings: a pid reused at any time before this
    // point shows here as another start time.
    if (!stillTheProcess(request)) return pathBased;
    return details;
}

InspectorDetails InspectorDetailsLoader::refresh(InspectorDetails previous, const InspectorDetailsRequest& request)
{
    std::lock_guard lock(mutex_);
    InspectorDetails details = previous;
    details.ports.clear();
    readLive(details, request);
    if (!stillTheProcess(request)) return previous;
    return details;
}

}  // namespace zentrol
