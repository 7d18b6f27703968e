#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zentrol {

// The fields of /proc/PID/stat that the program reads.
struct ProcStat {
    std::string name;          // field 2, the kernel's command name (as /proc/PID/comm)
    char state = '?';          // field 3: R, S, D, T, Z, …
    int32_t ppid = 0;          // field 4
    uint32_t flags = 0;        // field 9, the kernel's PF_* flags
    uint64_t userTicks = 0;    // field 14, in clock ticks
    uint64_t systemTicks = 0;  // field 15
    int64_t threads = 0;       // field 20
    uint64_t startTicks = 0;   // field 22, clock ticks after boot
    // Where the program's code, stack, arguments and environment lie (fields
    // 26-28, 48 and 51): set anew by every exec, and 0 for a process the
    // reader may not trace. 0 where the kernel doesn't show them.
    uint64_t startCode = 0;
    uint64_t endCode = 0;
    uint64_t startStack = 0;
    uint64_t argumentsStart = 0;
    uint64_t environmentEnd = 0;

    // A kernel thread runs no program: it has no executable to read.
    bool isKernelThread() const { return (flags & 0x00200000u) != 0; }  // PF_KTHREAD
    // A kernel workqueue's worker: its name shows the queue it last worked
    // for ("kworker/8:1-events"), which a run too short to be charged any
    // CPU time can change.
    bool isWorkqueueWorker() const { return (flags & 0x00000020u) != 0; }  // PF_WQ_WORKER
    // Its main thread has ended, a zombie (or being reaped), or is on its
    // way out (PF_EXITING): its memory, and with it its exe link and code
    // addresses, may be gone before it is a zombie. It runs no other program
    // again.
    bool isEnding() const { return state == 'Z' || state == 'X' || (flags & 0x00000004u) != 0; }
    // The process has ended: nothing may be asked of it any more. A main
    // thread that ended alone leaves its process running on the others.
    bool hasEnded() const { return isEnding() && threads <= 1; }
    // Its main thread has ended while others run on: the process lives, but
    // the main thread's own files (its exe link, command line, folder, open
    // files, memory) show nothing of it any more; a live thread's do.
    bool outlivesItsMainThread() const { return isEnding() && !hasEnded(); }

    // Whether the two readings may show different programs: the name, or
    // where the program lies, differs. An exec into a program of the same
    // name moves its code and stack (the address space is laid out anew).
    bool mayHaveExecutedAnotherProgram(const ProcStat& earlier) const
    {
        return name != earlier.name || startCode != earlier.startCode || endCode != earlier.endCode ||
               startStack != earlier.startStack || argumentsStart != earlier.argumentsStart ||
               environmentEnd != earlier.environmentEnd;
    }

    // The name in parentheses may hold anything, spaces and parentheses
    // included, so fields are counted after its last closing parenthesis.
    static std::optional<ProcStat> parse(std::string_view line);
    // The name alone, between the first '(' and the last ')'.
    static std::optional<std::string_view> nameIn(std::string_view line);
    static std::optional<ProcStat> read(int32_t pid, const std::string& procRoot = "/proc");
};

}  // namespace zentrol
