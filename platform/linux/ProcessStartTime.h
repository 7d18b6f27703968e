#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/common/Date.h"

namespace zentrol {

// When a process started, computed one way everywhere (the sampler, process
// identities, signal checks, the pause journal): the machine's boot time plus
// the start ticks of /proc/PID/stat over the clock-tick rate.
//
// The kernel's "btime" is derived from the wall clock and moves by a second
// when the clock is stepped or the machine resumes, which would make one
// process look like two. So the boot time is read once per boot and kept: in
// memory for the life of the program and, where a store file is given, on
// disk under the boot id, so that a start time written down by one run (the
// pause journal) is matched to the microsecond by the next run of the same boot.
class ProcessStartTime {
public:
    explicit ProcessStartTime(std::string procRoot = "/proc");
    ProcessStartTime(const ProcessStartTime&) = delete;
    ProcessStartTime& operator=(const ProcessStartTime&) = delete;

    // This machine's /proc.
    static ProcessStartTime& shared();
    // The shared one for "/proc"; one per other root (a fixture tree) for the
    // life of the program.
    static ProcessStartTime& forRoot(const std::string& procRoot);

    // Keeps the boot time in this file as well, under the boot id of
    // /proc/sys/kernel/random/boot_id. A boot time stored for the current
    // boot wins over the kernel's; one of another boot is replaced. The
    // programs call it once at start-up, before reading any start time; the
    // file is read when the first start time is. A file it can't read, or
    // anything else in its place, is set aside and a new one written; the
    // sentence saying so goes to `said` (on the thread that read it) and
    // stays as storeDamage(). An empty path keeps it in memory only again.
    void keepBootTimeIn(std::string storeFile, std::function<void(const std::string&)> said = {});
    // What was said about the store file, once it has been read.
    std::optional<std::string> storeDamage();

    // Seconds since 1970; none when the kernel's figure can't be read.
    std::optional<double> bootTime();
    std::optional<Date> fromTicks(uint64_t startTicks);
    // None for a pid below 1 or a process that is gone.
    std::optional<Date> of(int32_t pid);

    // sysconf(_SC_CLK_TCK): the unit of the tick fields of /proc/PID/stat.
    static uint64_t ticksPerSecond();
    // "btime" of a /proc/stat text.
    static std::optional<uint64_t> parseBootTime(std::string_view procStat);

private:
    std::optional<std::string> bootID() const;
    std::optional<double> kernelBootTime() const;
    // The stored boot time of this boot; none when there is none or it is of
    // another boot. Damage is noted in storeDamage_.
    std::optional<double> storedBootTime(const std::string& bootID);
    void store(const std::string& bootID, double bootTime) const;
    void consultStore();

    std::string procRoot_;
    std::mutex mutex_;
    std::optional<std::string> storeFile_;
    std::function<void(const std::string&)> said_;
    std::optional<std::string> storeDamage_;
    bool storeKept_ = true;  // false when a damaged store could not be set aside
    bool storeConsulted_ = false;
    std::optional<double> bootTime_;
};

}  // namespace zentrol
