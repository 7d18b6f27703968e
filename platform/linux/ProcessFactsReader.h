#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/process/InspectorV3Facts.h"
#include "core/system/MachTimebase.h"

namespace zentrol {

// The inspector's quick facts about a process, from /proc, the executable's
// header and its bundle's Info.plist. Blocks; never fails.
struct ProcessFactsReader {
    static InspectorV3Facts load(int32_t pid, const std::optional<std::string>& path,
                                 const std::string& procRoot = "/proc");
    // What the executable alone tells (its kind and bundle), for a process
    // that has ended, whose pid is not read.
    static InspectorV3Facts ofExecutable(const std::optional<std::string>& path);
    // The pids among these that run Intel code: every one on an Intel
    // machine, the translated ones on an arm64 machine.
    static std::set<int32_t> intelPIDs(const std::vector<int32_t>& pids, const std::string& procRoot = "/proc");

    // From the first 4096 bytes of the file; empty when it can't be read.
    static std::vector<MachOArch> executableArchitectures(const std::string& path);
    // None when the process's record can't be read. A process runs
    // translated when its executable holds no code for this machine.
    static std::optional<ProcessKind> processKind(int32_t pid, const std::vector<MachOArch>& architectures,
                                                  const std::string& procRoot = "/proc");
    static std::optional<CPUTimeSplit> cpuTimeSplit(int32_t pid, const std::string& procRoot = "/proc");

    // This machine runs arm64 code natively (the Mac's "Apple silicon").
    static bool isAppleSilicon();
    // Clock ticks of /proc/PID/stat to nanoseconds.
    static MachTimebase timebase();
};

}  // namespace zentrol
