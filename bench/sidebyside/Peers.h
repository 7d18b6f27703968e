#pragma once

// What the side-by-side benchmark sets Zentrol beside: btop in a terminal of
// its own, and the CPU time of any process read from /proc.
#include <dirent.h>
#include <pty.h>
#include <spawn.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/linux/ProcStat.h"
#include "platform/linux/ProcessStartTime.h"

extern char** environ;

namespace zentrol::bench {

inline double median(std::vector<double> values)
{
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

inline double ticksToMs(uint64_t ticks)
{
    return static_cast<double>(ticks) * 1e3 / static_cast<double>(ProcessStartTime::ticksPerSecond());
}

// CPU time of another process so far, all its threads, in milliseconds (at
// the kernel's tick, 10 ms here).
inline std::optional<double> processCPU(pid_t pid)
{
    const auto stat = ProcStat::read(pid);
    if (!stat) return std::nullopt;
    return ticksToMs(stat->userTicks + stat->systemTicks);
}

// A process's CPU time both ways: to the nanosecond from each live thread's
// schedstat, and at the tick from stat, which also keeps the time of threads
// that ended.
struct CPUReading {
    double preciseMs = 0;
    double tickMs = 0;
};

inline std::optional<CPUReading> readCPU(pid_t pid)
{
    const auto ticks = processCPU(pid);
    if (!ticks) return std::nullopt;
    CPUReading reading{0, *ticks};
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = ::opendir(tasks.c_str());
    if (!dir) return reading;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
        std::ifstream in(tasks + "/" + entry->d_name + "/schedstat");
        double ns = 0;
        if (in >> ns) reading.preciseMs += ns / 1e6;
    }
    ::closedir(dir);
    return reading;
}

// The CPU milliseconds between two readings: the precise figure, unless a
// thread ended meanwhile and took more than a tick or two with it.
inline double cpuBetween(const CPUReading& before, const CPUReading& after)
{
    const double precise = after.preciseMs - before.preciseMs;
    const double ticks = after.tickMs - before.tickMs;
    return precise + 2 * ticksToMs(1) < ticks ? ticks : precise;
}

// btop in a terminal of its own (200 × 50), refreshing every `updateMs`
// milliseconds with its standard boxes, its screen read and thrown away.
class Btop {
public:
    Btop(const std::string& home, int updateMs) : updateMs_(updateMs)
    {
        const std::string config = home + "/config/btop";
        std::filesystem::create_directories(config);
        std::ofstream(config + "/btop.conf") << "update_ms = " << updateMs
                                              << "\nshown_boxes = \"cpu mem net proc\"\n"
                                                 "proc_sorting = \"cpu lazy\"\n"
                                                 "check_temp = False\n";
        winsize size{};
        size.ws_row = 50;
        size.ws_col = 200;
        int master = -1;
        pid_ = ::forkpty(&master, nullptr, nullptr, &size);
        if (pid_ == 0) {
            ::setenv("HOME", home.c_str(), 1);
            ::setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
            ::setenv("XDG_STATE_HOME", (home + "/state").c_str(), 1);
            ::setenv("TERM", "xterm-256color", 1);
            ::setenv("LANG", "C.UTF-8", 1);
            ::execlp("btop", "btop", "--utf-force", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        master_ = master;
        if (pid_ > 0) drain_ = std::thread([this] {
            // Each refresh is drawn between the terminal's synchronised
            // update marks. So is the clock, on its own every second, in a
            // hundred bytes or so: only an update of more than
            // `refreshBytes` counts as a refresh.
            constexpr std::string_view mark = "\x1b[?2026";  // then 'h' to open, 'l' to close
            constexpr size_t markSize = mark.size() + 1;
            std::string carry;
            uint64_t carryAt = 0;  // where in the stream the carry begins
            std::optional<uint64_t> openedAt;
            char buffer[65536];
            for (ssize_t n; (n = ::read(master_, buffer, sizeof buffer)) > 0;) {
                carry.append(buffer, static_cast<size_t>(n));
                for (size_t at = carry.find(mark); at != std::string::npos && at + markSize <= carry.size();
                     at = carry.find(mark, at + markSize)) {
                    const uint64_t position = carryAt + at;
                    if (carry[at + mark.size()] == 'h') {
                        openedAt = position;
                    } else if (carry[at + mark.size()] == 'l' && openedAt) {
                        if (position - *openedAt > refreshBytes) frames_.fetch_add(1);
                        openedAt.reset();
                    }
                }
                const size_t drop = carry.size() > markSize ? carry.size() - markSize + 1 : 0;
                carry.erase(0, drop);
                carryAt += drop;
            }
        });
    }
    ~Btop()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) ::close(master_);
        if (drain_.joinable()) drain_.join();
    }
    Btop(const Btop&) = delete;
    Btop& operator=(const Btop&) = delete;

    pid_t pid() const { return pid_; }
    int updateMs() const { return updateMs_; }
    bool running() const { return pid_ > 0 && processCPU(pid_).has_value(); }
    uint64_t frames() const { return frames_.load(); }

    // CPU milliseconds per refresh over the next `seconds`: its CPU time over
    // the refreshes it drew (one per interval when it keeps up).
    std::optional<double> refreshCost(double seconds) const
    {
        const auto before = processCPU(pid_);
        const uint64_t framesBefore = frames_.load();
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        const auto after = processCPU(pid_);
        const uint64_t drawn = frames_.load() - framesBefore;
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!before || !after) return std::nullopt;
        // A btop that marks no frames is counted at its set pace.
        const double refreshes = drawn > 0 ? static_cast<double>(drawn) : elapsed * 1000 / updateMs_;
        return (*after - *before) / refreshes;
    }

private:
    static constexpr uint64_t refreshBytes = 1024;
    int updateMs_;
    pid_t pid_ = -1;
    int master_ = -1;
    std::atomic<uint64_t> frames_{0};
    std::thread drain_;
};

// Processes that sleep until they are killed: `sleep` itself, so each is a
// real program with its own executable and arguments.
class Sleepers {
public:
    explicit Sleepers(int count)
    {
        std::vector<char*> args{const_cast<char*>("sleep"), const_cast<char*>("100000"), nullptr};
        for (int i = 0; i < count; ++i) {
            pid_t pid = 0;
            if (posix_spawnp(&pid, "sleep", nullptr, nullptr, args.data(), environ) == 0) pids_.push_back(pid);
        }
    }
    ~Sleepers()
    {
        for (const pid_t pid : pids_) ::kill(pid, SIGKILL);
        for (const pid_t pid : pids_) ::waitpid(pid, nullptr, 0);
    }
    size_t size() const { return pids_.size(); }

private:
    std::vector<pid_t> pids_;
};

}  // namespace zentrol::bench
