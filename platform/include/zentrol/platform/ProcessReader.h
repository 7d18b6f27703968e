#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/process/ProcArgs.h"
#include "core/process/ProcessSample.h"

namespace zentrol {

// One process as the kernel describes it. The sample's `name` and
// `userName` are left empty: the sampling engine picks the display name and
// looks the user up through its caches.
struct ProcessReading {
    ProcessSample sample;
    std::string kernelName;  // the kernel's own name for it (the Mac's proc_name and BSD name alike)
    // The executable link names no file on disk (a deleted file, a memfd, an
    // anonymous mapping): the process goes by its kernel name, as ps shows it.
    bool executableGone = false;
};

// The per-process readings of a sampling pass. Blocking; one caller at a time.
class ProcessReader {
public:
    virtual ~ProcessReader() = default;

    // Every process id, in the kernel's order.
    virtual std::vector<int32_t> listAllPIDs() = 0;
    // None when the process can't be described (it ended). A process whose
    // task counters are refused is described without them and marked
    // `accessDenied`; one that ended while read has no counters and is not.
    virtual std::optional<ProcessReading> read(int32_t pid) = 0;
    // The arguments it was started with; none when they can't be read.
    virtual std::optional<ProcArgs> arguments(int32_t pid) = 0;
    // The login name of a user id; none without a password entry.
    virtual std::optional<std::string> userName(uint32_t uid) = 0;
};

}  // namespace zentrol
