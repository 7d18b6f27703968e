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

// This machine through /proc: stat for the parent, state, name, CPU ticks,
// threads and start; status for the effective user and memory (resident =
// VmRSS, footprint = RssAnon + VmSwap); the exe link for the path; io for
// disk bytes, whose refusal (another user's process) marks the process
// restricted with every counter absent, so the privileged helper can fill
// them in; and the voluntary context switches of every thread as its idle
// wake-ups. Interrupt wake-ups and the responsible pid do not exist here.
class LinuxProcessReader final : public ProcessReader {
public:
    explicit LinuxProcessReader(std::string procRoot = "/proc");

    std::vector<int32_t> listAllPIDs() override;
    std::optional<ProcessReading> read(int32_t pid) override;
    std::optional<ProcArgs> arguments(int32_t pid) override;
    std::optional<std::string> userName(uint32_t uid) override;

    // read_bytes and write_bytes of /proc/PID/io; none without both.
    static std::optional<std::pair<uint64_t, uint64_t>> parseIO(std::string_view text);
    // voluntary_ctxt_switches alone, the cheap way (every thread's file is read).
    static std::optional<uint64_t> voluntarySwitches(std::string_view status);

private:
    // The leader's count plus those of the other threads.
    uint64_t threadSwitches(const std::string& pidFolder, int32_t pid, uint64_t leaderSwitches);

    std::string procRoot_;
    std::string buffer_;
};

}  // namespace zentrol
