#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/common/Clock.h"
#include "core/common/Date.h"
#include "Zentrol/Inspector/InspectorDetails.h"
#include "zentrol/platform/ProcessIntrospection.h"

namespace zentrol {

// Which process the inspector shows, and what it asks about it.
struct InspectorDetailsRequest {
    int32_t pid = 0;
    std::optional<Date> startTime;  // the identity the user saw
    std::string name;
    std::optional<std::string> path;
    std::optional<std::string> bundleID;  // of the running app with this pid
    bool showFiles = false;
    // It has ended: its pid may name another process now, so nothing is
    // read of it, only what its executable's path tells.
    bool ended = false;

    // The same process: the pid and the start time both agree.
    bool sameProcess(const InspectorDetailsRequest& other) const
    {
        return pid == other.pid && startTime == other.startTime;
    }
};

// Gathers the inspector's slow details one process at a time, and keeps the
// two costliest answers across gatherings: code signatures by executable
// path and the launch-item list for two minutes. Every call holds the
// loader for its whole length, so gatherings never overlap. Blocks: call
// off the GUI thread.
class InspectorDetailsLoader {
public:
    static constexpr size_t maxCachedSignatures = 200;
    static constexpr double launchItemsLifetimeSeconds = 120;
    static constexpr size_t openFileLimit = 400;

    InspectorDetailsLoader(ProcessIntrospection& introspection, const Clock& clock, uint32_t uid, std::string home);
    static InspectorDetailsLoader& shared();

    CodeSignatureSummary signature(const std::string& path);
    std::vector<LaunchItem> launchItems();

    // The first gathering for a shown process. Readings of a live process
    // are dropped when the pid no longer names the process asked for; the
    // path-based ones (signature, launch item) stay, and are all an ended
    // one gets.
    InspectorDetails load(const InspectorDetailsRequest& request);
    // The light refresh on every sample: memory, ports and open files (or
    // their count); the rest stays as loaded. Unchanged when the pid now
    // names another process.
    InspectorDetails refresh(InspectorDetails previous, const InspectorDetailsRequest& request);

private:
    CodeSignatureSummary signatureLocked(const std::string& path);
    std::vector<LaunchItem> launchItemsLocked();
    bool stillTheProcess(const InspectorDetailsRequest& request);
    void readLive(InspectorDetails& details, const InspectorDetailsRequest& request);

    ProcessIntrospection& introspection_;
    const Clock& clock_;
    uint32_t uid_;
    std::string home_;

    std::mutex mutex_;
    std::unordered_map<std::string, CodeSignatureSummary> signatures_;
    std::optional<std::vector<LaunchItem>> launchItems_;
    uint64_t launchItemsLoadedNs_ = 0;
};

}  // namespace zentrol
