#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zentrol/platform/ProcessReader.h"

namespace zentrol {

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
    // The leader's count plus those of the process's other threads; `buffer`
    // is the caller's, kept between calls.
    static uint64_t threadSwitches(const std::string& pidFolder, int32_t pid, uint64_t leaderSwitches,
                                   std::string& buffer);

private:
    std::string procRoot_;
    std::string buffer_;
};

}  // namespace zentrol
