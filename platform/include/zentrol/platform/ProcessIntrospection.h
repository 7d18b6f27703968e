#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/common/Date.h"
#include "core/network/ports/DevProject.h"
#include "core/network/ports/ListeningSocket.h"
#include "core/process/CodeSignatureSummary.h"
#include "core/process/LaunchItem.h"
#include "core/process/ProcArgs.h"
#include "core/process/ProcessRow.h"
#include "zentrol/platform/OpenFileListing.h"

namespace zentrol {

// A process's memory as the inspector shows it.
struct ResourceUsage {
    uint64_t footprintBytes = 0;
    uint64_t peakFootprintBytes = 0;  // never below the footprint

    friend bool operator==(const ResourceUsage&, const ResourceUsage&) = default;
};

// What the app learns about one process beyond its sampled numbers. None of
// it fails: an unreadable value is absent or empty, a signature says why in
// its status. Every call blocks; call off the GUI thread.
class ProcessIntrospection {
public:
    virtual ~ProcessIntrospection() = default;

    virtual std::optional<ProcArgs> processArguments(int32_t pid) = 0;
    virtual std::optional<std::string> workingDirectory(int32_t pid) = 0;
    virtual std::optional<ResourceUsage> resourceUsage(int32_t pid) = 0;
    // When the process with this pid started; none when it is gone.
    virtual std::optional<Date> startTime(int32_t pid) = 0;
    virtual std::vector<ListeningSocket> listeningSockets(int32_t pid, const std::string& name, bool includeUDP) = 0;
    virtual std::optional<OpenFileListing> openFiles(int32_t pid, size_t limit) = 0;
    virtual std::optional<int> openFileCount(int32_t pid) = 0;
    virtual CodeSignatureSummary codeSignature(const std::string& path) = 0;
    virtual std::vector<LaunchItem> loadLaunchItems(const std::vector<LaunchItemDomain>& domains, uint32_t uid) = 0;

    // The development servers among the rows with their working folders and
    // TCP ports from `sockets`, in row order.
    std::vector<DevProcess> devProcesses(const std::vector<ProcessRow>& rows,
                                         const std::vector<ListeningSocket>& sockets);
    // Whether a folder is the root of a repository or of a project.
    static std::optional<ProjectMarker> projectMarker(const std::string& folder);
};

}  // namespace zentrol
