#pragma once

#include <sys/types.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/linux/KeptFiles.h"
#include "platform/linux/ProcStat.h"
#include "zentrol/platform/ProcessReader.h"

namespace zentrol {

// What a process's exe link says: the executable's path, and whether that
// names no file on disk now. A replaced or deleted file keeps its former
// path; a memfd ("/memfd:NAME (deleted)") or an anonymous inode has none.
struct ExecutableLink {
    std::optional<std::string_view> path;
    bool gone = false;

    static ExecutableLink parse(std::string_view target);
};

// This machine through /proc: stat for the parent, state, name, CPU ticks,
// threads and start; status for the effective user and memory (resident =
// VmRSS, footprint = RssAnon + VmSwap); the exe link for the path; io for
// disk bytes, whose refusal (another user's process) marks the process
// restricted with every counter absent, so the privileged helper can fill
// them in; and the voluntary context switches of every thread as its idle
// wake-ups. Interrupt wake-ups and the responsible pid do not exist here.
//
// A pass reads only what may have changed, and a figure is kept from the
// last read only where something read in this pass proves it stands. Each
// process's CPU clock (one system call, no file) tells whether any of its
// threads ran since it was last read; one that didn't has the same CPU time,
// threads, disk counters, wake-ups, name and user as then, as only its own
// threads change those, and its path while the watch below saw nothing. A
// kernel thread is told idle by its schedstat instead, kept open and read
// again in place: its CPU time and the times it was scheduled in, both as
// they were, show it did not run (the count moves even for a run charged no
// time, which the clock misses). Its memory is read again all the same (statm, the
// cheapest file that holds it, or status where swap is in use): another
// process may write into it, page it out, truncate a file it maps, and the
// kernel reclaims under it, none of which runs it. The kernel adds a running
// thread's time at each scheduler tick and when it stops, so a process seen
// running is read in full, and one that woke within the last tick shows
// what it did then at the next pass. A process that ran is read in full,
// but its executable path is looked up again only when its name or the
// place of its code and stack in stat say it may run another program now,
// or when the file or a folder above it was renamed, deleted or replaced
// since (each one read is watched with inotify, and an event of any of them
// has every watched path read again at the next pass), and a thread's
// status only when its own CPU time in schedstat moved: the
// main thread's too, whose status holds the user and memory, so a process
// that ran on other threads alone has its memory read from statm without
// swap in use. Every process is read in full at least every
// `slowRefreshPasses` passes all the same, and when its parent is gone or
// has ended (the kernel gives its children a new one as it exits, before it
// is reaped): the parent it had is the process of that pid read earlier in
// the pass with the start it had then, or one whose kept folder shows it
// still there, and in either case not a zombie nor on its way out.
//
// A process is known by its pid and start time together. Each read goes
// through one open folder of /proc/PID, so every file of it describes the
// process whose start time its stat gives; the folder and the files are
// kept open between passes, within half the descriptors the program may
// have, and read again from the start. A kept folder or file never shows
// another process that later took the same pid (reads fail once its own
// process is gone), so a process is skipped as unchanged only through one.
// Folders come first, as only they let a process be skipped: files are kept
// within three quarters of that share, and a process's task folder and its
// threads' files within half of it; a thread's files are closed at the pass
// that sees it gone. The listing of /proc and of each task
// folder goes through a descriptor kept for it, read again from the start.
class LinuxProcessReader final : public ProcessReader {
public:
    // CPU time used so far by a process, all its threads, in nanoseconds;
    // none when it can't be told (the process is gone).
    using ActivityClock = std::function<std::optional<uint64_t>(int32_t pid)>;

    static constexpr uint32_t slowRefreshPasses = 30;

    // What proves a kernel thread idle from one pass to the next: its
    // schedstat, kept open (read at its first read too, and its stat read
    // again after it), or its CPU clock and, for a workqueue worker, its
    // name, which need nothing more at the first pass. The clock suits a
    // reader made for a pass or two (a command's reading); it misses a run
    // charged no time until the next full read.
    enum class KernelThreadProof : uint8_t { schedstat, clock };

    // "/proc" is read with the processes' own CPU clocks; any other root (a
    // fixture tree) has none, and every process is read in full each time.
    explicit LinuxProcessReader(std::string procRoot = "/proc");
    LinuxProcessReader(std::string procRoot, ActivityClock activity);
    ~LinuxProcessReader() override;
    LinuxProcessReader(const LinuxProcessReader&) = delete;
    LinuxProcessReader& operator=(const LinuxProcessReader&) = delete;

    // Begins a pass: what is kept of processes that are gone is dropped.
    // /proc is listed again only when a task was made or reaped since.
    std::vector<int32_t> listAllPIDs() override;
    std::optional<ProcessReading> read(int32_t pid) override;
    std::optional<ProcArgs> arguments(int32_t pid) override;
    std::optional<std::string> userName(uint32_t uid) override;

    // The voluntary context switches of a process's threads but its main
    // one, summed, as a pass reads them; 0 for a process that is gone.
    uint64_t otherThreadsSwitches(int32_t pid);

    // Descriptors this reader keeps open between passes, and the most it may.
    size_t descriptorsKept() const { return descriptorsKept_; }
    // Full reads that took a process's user, memory and main thread's
    // wake-ups from what was known, as its main thread had not run.
    size_t statusReadsSpared() const { return statusReadsSpared_; }
    void limitDescriptors(size_t budget) { descriptorBudget_ = std::min(descriptorBudget_, budget); }
    // Before the first pass.
    void proveKernelThreadsIdleBy(KernelThreadProof proof) { kernelThreadProof_ = proof; }
    // Before the first pass, for a reader made for a pass or two (a
    // command's reading), whose second pass reads few files again: kernel
    // threads are proved idle by their clock; a thread's files are closed
    // once read (a process's are kept like its folder, so that one that ran
    // is read again in place, with nothing opened twice); and a thread's
    // status, and the main thread's of a process of several, is read without
    // its schedstat first, which would spare a later read of it only at the
    // cost of a read of its own.
    void readForAFewPasses()
    {
        kernelThreadProof_ = KernelThreadProof::clock;
        fewPasses_ = true;
    }
    // Before the first pass, for a reading whose wake-ups nothing shows (a
    // report of the machine's health where there is no battery): a
    // process's voluntary switches, and its threads', are not read, and
    // while no swap is in use its memory comes from statm and its user from
    // its folder, for less than the kernel takes to write its status out.
    void leaveOutWakeUps() { wakeUpsWanted_ = false; }

    // Raises the program's soft limit on open files to its hard limit (at
    // most 65536), so that the readers may keep every process's files: at
    // the usual 1024, a few hundred processes exhaust their share. For a
    // program's start, before any reader is made.
    static void raiseDescriptorLimit();

    // The CPU clock of a process of this machine.
    static std::optional<uint64_t> processCPUClock(int32_t pid);
    // read_bytes and write_bytes of /proc/PID/io; none without both.
    static std::optional<std::pair<uint64_t, uint64_t>> parseIO(std::string_view text);
    // voluntary_ctxt_switches alone, the cheap way (every thread's file is read).
    static std::optional<uint64_t> voluntarySwitches(std::string_view status);
    // Resident and anonymous resident memory in bytes from /proc/PID/statm
    // ("size resident shared …" in pages; shared = file-backed and shmem
    // pages, so resident - shared is status's RssAnon).
    static std::optional<std::pair<uint64_t, uint64_t>> parseStatm(std::string_view text, uint64_t pageSize);
    // What a thread's schedstat says of its runs: its CPU time in
    // nanoseconds (first field) and the times it was scheduled in (third).
    struct Runs {
        uint64_t runtimeNs = 0;
        uint64_t scheduledIn = 0;
        bool operator==(const Runs&) const = default;
    };
    static std::optional<Runs> parseSchedstat(std::string_view text);

    // The leader's count plus those of the process's other threads, every
    // thread's status read afresh (for one-off readers); `buffer` is the
    // caller's, kept between calls.
    static uint64_t threadSwitches(const std::string& pidFolder, int32_t pid, uint64_t leaderSwitches,
                                   std::string& buffer);

private:
    enum File : uint8_t { statFile, statusFile, ioFile, statmFile, schedstatFile, commFile, fileCount };
    enum ThreadFile : uint8_t { threadSchedstat, threadStatus, threadFileCount };
    struct Thread {
        int32_t tid = 0;
        std::optional<uint64_t> runtimeNs;  // its schedstat CPU time when last read
        uint64_t switches = 0;
        std::array<int, threadFileCount> files{-1, -1};  // kept only beside a kept task folder
    };
    // What the last full read of a process found.
    // How the executable path last read stands: `fixed` when nothing done
    // from outside changes it (the link is refused to this reader, or names
    // a deleted file or a memfd), `watched` while no inotify event came
    // since `linkEvents`, `unwatched` (read again each pass) when it could
    // not be watched.
    enum class Link : uint8_t { unread, fixed, watched, unwatched };
    struct Known {
        ProcStat stat;
        std::string statText;  // the stat file it was read from
        ProcessReading reading;
        std::optional<uint64_t> activity;  // the CPU clock before that read
        // A kernel thread's schedstat, read before what that read kept of it
        // and kept open: none where it can't prove the thread idle.
        std::optional<Runs> runs;
        bool hasMemory = false;            // a kernel thread or a zombie has none
        bool complete = false;             // counters read, or refused
        uint32_t fullReadPass = 0;
        int folder = -1;          // /proc/PID, open
        bool folderKept = false;  // between passes; else closed when the read is over
        bool folderAtEnd = false;  // its listing is placed past its end
        std::array<int, fileCount> files{-1, -1, -1, -1, -1, -1};  // kept only beside a kept folder
        int taskFolder = -1;          // /proc/PID/task, kept only beside a kept folder
        std::vector<Thread> threads;  // but the main one, by tid
        // The main thread's CPU time (its schedstat, read before its status)
        // and voluntary context switches at the last read of its status.
        std::optional<uint64_t> leaderRuntimeNs;
        std::optional<uint64_t> leaderSwitches;
        Link link = Link::unread;
        uint64_t linkEvents = 0;
        uint32_t seenPass = 0;  // the last pass that read it, in full or not
        // The parent's start at the last full read, when the parent was read
        // in the same pass.
        std::optional<uint64_t> parentStart;
    };

    // `runs`: a kernel thread's schedstat, read through its kept file just before.
    std::optional<ProcessReading> fullRead(int32_t pid, std::optional<uint64_t> activity,
                                           std::optional<Runs> runs = std::nullopt);
    // The exe link into `reading`, and a watch on what it names.
    void readExecutable(Known& known, ProcessReading& reading);
    // The same through a live thread, for a process whose main thread has exited.
    void readThreadExecutable(int32_t pid, Known& known, ProcessReading& reading);
    bool executableStands(const Known& known) const;
    bool watchExecutable(const Known& known, std::string_view path);
    void drainExecutableEvents();
    // The memory of a process whose threads have not run, read again; false
    // when it can't be read (the process is gone).
    bool readMemory(Known& known);
    // Resident and anonymous memory through the process's statm; none when
    // it can't be read (the process is gone).
    std::optional<std::pair<uint64_t, uint64_t>> readStatm(Known& known);
    // Whether a workqueue worker's name last read is its name still, as its
    // stat gives it; false when it can't be read (it is gone).
    bool nameStands(Known& known);
    // The same through comm, for a worker whose stat is not kept open; none
    // where comm can't tell (a name that stat shows escaped).
    std::optional<bool> nameStandsByComm(Known& known);
    bool parentStands(Known& known);
    // The start of the process known under a pid when it is surely the one
    // there now and has not ended; none otherwise.
    std::optional<uint64_t> standingStart(int32_t pid);
    // Whether the process of the open folder is still there (not yet reaped).
    bool folderStands(Known& known);
    // Opens the process's folder unless it is open: 0, or the errno.
    int openFolder(int32_t pid, Known& known);
    // The whole file, through the open folder, into buffer_: 0, or the errno
    // of the failure. Kept open in `known` when there are descriptors to spare.
    int readFile(Known& known, File file);
    // A thread's file through the task folder, kept in `thread` when `keep`
    // and there are descriptors to spare: 0, or the errno.
    int readThreadFile(int taskFolder, Thread& thread, ThreadFile file, bool keep);
    void closeThread(Thread& thread);
    // Every thread's kept files, and what is known of the threads.
    void closeThreads(Known& known);
    // Each numeric entry of a folder, read again from its start.
    template <class Visit>
    void forEachNumericEntry(int folder, Visit visit);
    void releaseFolder(Known& known);
    void giveBackDescriptors(Known& current);
    // Whether one more descriptor may be kept while fewer than `share` are.
    bool mayKeepDescriptor(size_t share);
    size_t fileShare() const { return descriptorBudget_ / 4 * 3; }
    size_t threadShare() const { return descriptorBudget_ / 2; }
    uint64_t threadSwitches(int32_t pid, Known& known);
    void forget(int32_t pid);
    void close(Known& known);
    bool swapInUse();
    // The number of tasks of the machine and of tasks made since boot.
    std::optional<std::pair<uint64_t, uint64_t>> taskCounts();

    std::string procRoot_;
    ActivityClock activity_;
    int procFolder_ = -1;
    bool kernelProc_ = false;  // the root is the kernel's /proc, not a tree of files
    KernelThreadProof kernelThreadProof_ = KernelThreadProof::schedstat;
    bool fewPasses_ = false;
    bool wakeUpsWanted_ = true;
    uint64_t pageSize_ = 4096;
    size_t descriptorBudget_ = 0;
    size_t descriptorsKept_ = 0;
    uint32_t pass_ = 0;
    size_t statusReadsSpared_ = 0;
    bool swapInUse_ = true;
    std::vector<int32_t> listed_;  // the last listing's pids, sorted
    int loadFile_ = -1;            // /proc/loadavg, where it counts every task there is
    int statFile_ = -1;            // /proc/stat, where it counts every task made
    KeptFile swaps_;
    std::string swapsText_;
    std::optional<std::pair<uint64_t, uint64_t>> listedTasks_;  // tasks there and made before that listing
    uint32_t listedPass_ = 0;
    // Executables read and the folders above them, by path, each with its
    // inotify watch; and the events seen, counted.
    int executableWatch_ = -1;
    std::unordered_map<std::string, int> watched_;
    // The file each watched executable path named when looked up, and the
    // events seen by then: it stands while no event came since.
    struct WatchedFile {
        dev_t device = 0;
        ino_t inode = 0;
        uint64_t events = 0;
    };
    std::unordered_map<std::string, WatchedFile> watchedFiles_;
    uint64_t executableEvents_ = 0;
    std::vector<char> entries_;    // a listing's directory entries
    std::vector<int32_t> tids_;
    std::string statText_;  // a stat file read, until its process keeps it
    std::unordered_map<int32_t, Known> known_;
    struct Buffer {
        std::string bytes;
        size_t size = 0;
        std::string_view text() const { return {bytes.data(), size}; }
        int readFrom(int fd);
    } buffer_;
};

}  // namespace zentrol
