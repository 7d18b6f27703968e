#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/network/ports/ListeningSocket.h"
#include "core/process/CodeSignatureSummary.h"
#include "core/process/LaunchItem.h"
#include "core/process/OpenFileEntry.h"

namespace zentrol {

// What the inspector gathers slowly about one process. A fresh value has
// every optional absent and both lists empty.
struct InspectorDetails {
    std::optional<std::string> commandLine;  // quoted, with secrets masked
    std::optional<CodeSignatureSummary> signature;  // absent without an executable path
    std::optional<LaunchItem> launchItem;
    std::optional<uint64_t> footprint;      // bytes
    std::optional<uint64_t> peakFootprint;  // bytes; present exactly when `footprint` is
    std::vector<OpenFileEntry> openFiles;   // only when asked for; at most 400
    std::optional<int> openFileTotal;       // also when the list stops at 400
    std::vector<ListeningSocket> ports;     // deduplicated
    std::optional<std::string> workingDirectory;

    friend bool operator==(const InspectorDetails&, const InspectorDetails&) = default;
};

}  // namespace zentrol
