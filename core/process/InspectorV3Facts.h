#pragma once

#include <optional>
#include <string>

#include "core/process/BundleVersionInfo.h"
#include "core/process/CPUTimeSplit.h"
#include "core/process/ProcessKind.h"

namespace zentrol {

// The quick facts the inspector reads about a process: its machine code,
// its CPU time and the app bundle it belongs to.
struct InspectorV3Facts {
    std::optional<ProcessKind> kind;       // absent when the process record can't be read
    std::optional<CPUTimeSplit> cpuTime;   // absent when its counters can't be read
    std::optional<BundleVersionInfo> bundle;
    std::optional<std::string> bundlePath;  // the enclosing ".app", even when it can't be opened

    friend bool operator==(const InspectorV3Facts&, const InspectorV3Facts&) = default;
};

}  // namespace zentrol
