#include "platform/linux/LinuxProcessReader.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>

#include "core/common/Utf8.h"
#include "platform/linux/ProcFiles.h"
#include "platform/linux/ProcStatus.h"
#include "platform/linux/ProcessArgumentsReader.h"
#include "platform/linux/ProcessFactsReader.h"
#include "platform/linux/ProcessStartTime.h"

namespace zentrol {
namespace {

// A process of this user whose io the kernel keeps from it all the same:
// one that made itself non-dumpable (Zentrol itself, ssh-agent). Its status
// and stat are still the user's to read; only its disk counters are not.
bool isOwnSealedProcess(uint32_t uid)
{
    const auto own = static_cast<uint32_t>(::geteuid());
    return uid == own && own != 0;
}

// The first numbers of a line of numbers, each after its spaces, taken off
// the front of `text`; false where one is missing or malformed.
template <size_t N>
bool leadingNumbers(std::string_view& text, uint64_t (&values)[N])
{
    for (uint64_t& value : values) {
        const size_t start = text.find_first_not_of(' ');
        if (start == std::string_view::npos) return false;
        text.remove_prefix(start);
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (ec != std::errc()) return false;
        text.remove_prefix(static_cast<size_t>(end - text.data()));
    }
    return true;
}

constexpr const char* fileNames[] = {"stat", "status", "io", "statm", "schedstat", "comm"};

// Descriptors kept open by every reader of the program together: at most
// half of what the program may open, so the rest of it never runs short.
std::atomic<size_t> descriptorsKeptInProgram{0};

size_t descriptorBudget()
{
    static const size_t budget = [] {
        rlimit limit{};
        if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return size_t{0};
        const rlim_t soft = limit.rlim_cur == RLIM_INFINITY ? rlim_t{65536} : limit.rlim_cur;
        return static_cast<size_t>(std::min<rlim_t>(soft / 2, 32768));
    }();
    return budget;
}

std::optional<int32_t> pidName(const char* name)
{
    const std::string_view text(name);
    int32_t pid = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), pid);
    if (ec != std::errc() || end != text.data() + text.size() || pid < 0) return std::nullopt;
    return pid;
}

// The value after "key:" at the start of a line, the first such line's.
// The key is searched for, not each line: a thread's status has some sixty.
std::optional<uint64_t> field(std::string_view text, std::string_view key)
{
    const auto keyed = [&](size_t at) { return at + key.size() < text.size() && text[at + key.size()] == ':'; };
    size_t at = 0;
    if (!text.starts_with(key) || !keyed(0)) {
        do {
            at = text.find(key, at + 1);
            if (at == std::string_view::npos) return std::nullopt;
        } while (text[at - 1] != '\n' || !keyed(at));
    }
    // The number stops at the end of its line.
    return ProcFiles::leadingNumber(text.substr(at + key.size() + 1));
}

}  // namespace

// The whole of a kernel file from its start: 0, or the errno. A file of one
// record (stat, status, io, statm, schedstat) answers whole in the first
// read when there is room, so a short read is its end. The bytes are kept
// between reads and never cleared.
int LinuxProcessReader::Buffer::readFrom(int fd)
{
    if (bytes.size() < 4096) bytes.resize(4096);
    size_t filled = 0;
    size = 0;
    while (true) {
        if (filled == bytes.size()) bytes.resize(bytes.size() * 2);
        const ssize_t n = ::pread(fd, bytes.data() + filled, bytes.size() - filled, static_cast<off_t>(filled));
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        filled += static_cast<size_t>(n);
        if (n == 0 || filled < bytes.size()) break;
    }
    size = filled;
    return 0;
}

LinuxProcessReader::LinuxProcessReader(std::string procRoot)
    : LinuxProcessReader(procRoot, procRoot == "/proc" ? ActivityClock(processCPUClock) : ActivityClock())
{
}

LinuxProcessReader::LinuxProcessReader(std::string procRoot, ActivityClock activity)
    : procRoot_(std::move(procRoot)),
      activity_(std::move(activity)),
      swaps_(procRoot_ + "/swaps", KeptFile::Records::many)
{
    procFolder_ = ::open(procRoot_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct statfs root {};
    kernelProc_ = procFolder_ >= 0 && ::fstatfs(procFolder_, &root) == 0 && root.f_type == PROC_SUPER_MAGIC;
    if (const long page = ::sysconf(_SC_PAGESIZE); page > 0) pageSize_ = static_cast<uint64_t>(page);
    // Only in the first pid namespace does /proc list every task the
    // machine's counts count; and only where this /proc is that
    // namespace's, showing this process by its own pid.
    if (kernelProc_) {
        struct stat ns {};
        char self[16] = {};
        const ssize_t n = ::readlinkat(procFolder_, "self", self, sizeof self - 1);
        const bool ours = n > 0 && std::string_view(self, static_cast<size_t>(n)) == std::to_string(::getpid());
        constexpr ino_t firstPidNamespace = 0xEFFFFFFCu;
        if (ours && ::fstatat(procFolder_, "self/ns/pid", &ns, 0) == 0 && ns.st_ino == firstPidNamespace) {
            loadFile_ = ::openat(procFolder_, "loadavg", O_RDONLY | O_CLOEXEC);
            statFile_ = ::openat(procFolder_, "stat", O_RDONLY | O_CLOEXEC);
        }
    }
    // Read at every listing, so held from the start like the folder.
    swaps_.open();
    // Files are kept open for the passes that skip what didn't change; a
    // reader without that reads each file afresh.
    if (activity_) descriptorBudget_ = descriptorBudget();
    if (activity_) executableWatch_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
}

LinuxProcessReader::~LinuxProcessReader()
{
    for (auto& [pid, known] : known_) close(known);
    if (loadFile_ >= 0) ::close(loadFile_);
    if (statFile_ >= 0) ::close(statFile_);
    if (procFolder_ >= 0) ::close(procFolder_);
    if (executableWatch_ >= 0) ::close(executableWatch_);
}

std::optional<uint64_t> LinuxProcessReader::processCPUClock(int32_t pid)
{
    if (pid <= 0) return std::nullopt;
    // The kernel's clock id of a process's CPU time (all its threads, in
    // nanoseconds): MAKE_PROCESS_CPUCLOCK(pid, CPUCLOCK_SCHED). Any process
    // may be asked, and the answer costs no file.
    const auto clock = static_cast<clockid_t>((~static_cast<uint32_t>(pid) << 3) | 2u);
    timespec time{};
    if (::clock_gettime(clock, &time) != 0) return std::nullopt;
    return static_cast<uint64_t>(time.tv_sec) * 1'000'000'000u + static_cast<uint64_t>(time.tv_nsec);
}

template <class Visit>
void LinuxProcessReader::forEachNumericEntry(int folder, Visit visit)
{
    // The folder's one descriptor, read again from the start: a folder of
    // /proc lists what is there at the time of the reading.
    if (::lseek(folder, 0, SEEK_SET) != 0) return;
    if (entries_.empty()) entries_.resize(32768);
    while (true) {
        const ssize_t n = ::getdents64(folder, entries_.data(), entries_.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        for (ssize_t at = 0; at < n;) {
            const auto* entry = reinterpret_cast<const dirent64*>(entries_.data() + at);
            at += entry->d_reclen;
            if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
            if (const auto id = pidName(entry->d_name)) visit(*id);
        }
    }
}

std::optional<std::pair<uint64_t, uint64_t>> LinuxProcessReader::taskCounts()
{
    if (loadFile_ < 0 || statFile_ < 0 || buffer_.readFrom(loadFile_) != 0) return std::nullopt;
    // "0.20 0.18 0.12 1/80 11206": the tasks there are, after the slash.
    const std::string_view load = buffer_.text();
    const size_t slash = load.find('/');
    const auto tasks = slash == std::string_view::npos ? std::nullopt : ProcFiles::leadingNumber(load.substr(slash + 1));
    if (!tasks) return std::nullopt;
    // "processes 81234": every task made since boot. Not the last pid
    // handed out: a task given the pid it asked for leaves that as it was.
    if (buffer_.readFrom(statFile_) != 0) return std::nullopt;
    const std::string_view stat = buffer_.text();
    const size_t line = stat.find("\nprocesses ");
    if (line == std::string_view::npos) return std::nullopt;
    const auto made = ProcFiles::leadingNumber(stat.substr(line + 11));
    if (!made) return std::nullopt;
    return std::pair{*tasks, *made};
}

std::vector<int32_t> LinuxProcessReader::listAllPIDs()
{
    ++pass_;
    drainExecutableEvents();
    // No task was made since the last listing when the kernel's count of
    // tasks made is as it was, and then none was reaped when as many are
    // there: /proc lists what it listed then. Read before the listing, so
    // that whatever comes after it shows at the next pass.
    const auto tasks = taskCounts();
    if (tasks && tasks == listedTasks_ && pass_ - listedPass_ < slowRefreshPasses) {
        swapInUse_ = swapInUse();
        return listed_;
    }
    listedTasks_ = tasks;
    listedPass_ = pass_;
    std::vector<int32_t> pids;
    if (procFolder_ >= 0) {
        pids.reserve(listed_.size() + 64);
        forEachNumericEntry(procFolder_, [&](int32_t pid) { pids.push_back(pid); });
    }
    listed_ = pids;
    // /proc lists its processes in order already.
    if (!std::is_sorted(listed_.begin(), listed_.end())) std::sort(listed_.begin(), listed_.end());
    // Watches of programs that no longer run pile up: once they far outnumber
    // the processes, all go, and each process's path is read and watched
    // again at its next read.
    if (executableWatch_ >= 0 && watched_.size() > 2 * known_.size() + 512) {
        ::close(executableWatch_);
        executableWatch_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        watched_.clear();
        watchedFiles_.clear();
        ++executableEvents_;
    }
    for (auto it = known_.begin(); it != known_.end();) {
        if (std::binary_search(listed_.begin(), listed_.end(), it->first)) {
            ++it;
            continue;
        }
        close(it->second);
        it = known_.erase(it);
    }
    swapInUse_ = swapInUse();
    return pids;
}

bool LinuxProcessReader::swapInUse()
{
    // Only the header line when no swap area is on (one being turned off is
    // listed until it is off). Unreadable: assume there is swap.
    if (swaps_.read(swapsText_) != 0) return true;
    const std::string& text = swapsText_;
    const size_t header = text.find('\n');
    return header == std::string::npos || text.find_first_not_of(" \t\n", header) != std::string::npos;
}

std::optional<std::pair<uint64_t, uint64_t>> LinuxProcessReader::parseIO(std::string_view text)
{
    const auto read = field(text, "read_bytes");
    const auto written = field(text, "write_bytes");
    if (!read || !written) return std::nullopt;
    return std::pair{*read, *written};
}

std::optional<uint64_t> LinuxProcessReader::voluntarySwitches(std::string_view status)
{
    return field(status, "voluntary_ctxt_switches");
}

std::optional<LinuxProcessReader::Runs> LinuxProcessReader::parseSchedstat(std::string_view text)
{
    // "10243536 8189234 188\n": CPU time, time spent waiting to run, times run.
    uint64_t values[3] = {};
    if (!leadingNumbers(text, values)) return std::nullopt;
    if (!text.empty() && text.front() != '\n') return std::nullopt;
    return Runs{values[0], values[2]};
}

std::optional<std::pair<uint64_t, uint64_t>> LinuxProcessReader::parseStatm(std::string_view text, uint64_t pageSize)
{
    uint64_t values[3] = {};
    if (!leadingNumbers(text, values)) return std::nullopt;
    const uint64_t resident = values[1], shared = values[2];
    if (resident > UINT64_MAX / pageSize) return std::nullopt;
    return std::pair{resident * pageSize, (resident > shared ? resident - shared : 0) * pageSize};
}

uint64_t LinuxProcessReader::threadSwitches(const std::string& pidFolder, int32_t pid, uint64_t leaderSwitches,
                                            std::string& buffer)
{
    const std::string tasks = pidFolder + "/task";
    DIR* dir = ::opendir(tasks.c_str());
    if (!dir) return leaderSwitches;
    uint64_t sum = leaderSwitches;
    std::string path;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
        // The leader's count came with the process's own file.
        if (pidName(entry->d_name) == pid) continue;
        path.assign(tasks).append("/").append(entry->d_name).append("/status");
        // A thread that ended meanwhile adds nothing.
        if (ProcFiles::read(path, buffer) != 0) continue;
        sum += voluntarySwitches(buffer).value_or(0);
    }
    ::closedir(dir);
    return sum;
}

int LinuxProcessReader::openFolder(int32_t pid, Known& known)
{
    if (known.folder >= 0) return 0;
    char name[16];
    const auto [end, ec] = std::to_chars(name, name + sizeof name - 1, pid);
    if (ec != std::errc()) return EINVAL;
    *end = '\0';
    int fd = ::openat(procFolder_, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 && (errno == EMFILE || errno == ENFILE) && descriptorsKept_ > 0) {
        giveBackDescriptors(known);
        fd = ::openat(procFolder_, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    if (fd < 0) return errno;
    known.folder = fd;
    known.folderAtEnd = false;
    known.folderKept = mayKeepDescriptor(descriptorBudget_);
    if (known.folderKept) ++descriptorsKept_;
    return 0;
}

int LinuxProcessReader::readFile(Known& known, File file)
{
    if (known.files[file] >= 0) return buffer_.readFrom(known.files[file]);
    if (known.folder < 0) {
        buffer_.size = 0;
        return ESRCH;
    }
    int fd = ::openat(known.folder, fileNames[file], O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0 && (errno == EMFILE || errno == ENFILE) && descriptorsKept_ > 0) {
        giveBackDescriptors(known);
        fd = ::openat(known.folder, fileNames[file], O_RDONLY | O_CLOEXEC | O_NOCTTY);
    }
    if (fd < 0) {
        buffer_.size = 0;
        return errno;
    }
    const int error = buffer_.readFrom(fd);
    // A file is kept only beside its folder, so that a process with kept
    // files always has the folder that answers for it.
    if (error == 0 && known.folderKept && mayKeepDescriptor(fileShare())) {
        known.files[file] = fd;
        ++descriptorsKept_;
        return 0;
    }
    ::close(fd);
    return error;
}

void LinuxProcessReader::giveBackDescriptors(Known& current)
{
    // The program ran short of descriptors after all: give back every kept
    // one and keep none from now on. The folder being read stays open until
    // its read is over.
    for (auto& [id, other] : known_)
        if (&other != &current) close(other);
    const bool kept = current.folderKept;
    const int folder = std::exchange(current.folder, -1);
    close(current);
    current.folder = folder;
    if (kept && folder >= 0) {
        --descriptorsKept_;
        descriptorsKeptInProgram.fetch_sub(1);
    }
    descriptorBudget_ = 0;
}

void LinuxProcessReader::releaseFolder(Known& known)
{
    if (known.folderKept || known.folder < 0) return;
    ::close(known.folder);
    known.folder = -1;
}

bool LinuxProcessReader::mayKeepDescriptor(size_t share)
{
    if (descriptorsKept_ >= std::min(share, descriptorBudget_)) return false;
    if (descriptorsKeptInProgram.fetch_add(1) < descriptorBudget()) return true;
    descriptorsKeptInProgram.fetch_sub(1);
    return false;
}

void LinuxProcessReader::closeThreads(Known& known)
{
    for (Thread& thread : known.threads) closeThread(thread);
    known.threads.clear();
}

void LinuxProcessReader::close(Known& known)
{
    closeThreads(known);
    known.runs.reset();
    if (known.taskFolder >= 0) {
        ::close(known.taskFolder);
        known.taskFolder = -1;
        --descriptorsKept_;
        descriptorsKeptInProgram.fetch_sub(1);
    }
    for (int& fd : known.files) {
        if (fd < 0) continue;
        ::close(fd);
        fd = -1;
        --descriptorsKept_;
        descriptorsKeptInProgram.fetch_sub(1);
    }
    if (known.folder >= 0) {
        ::close(known.folder);
        known.folder = -1;
        if (known.folderKept) {
            --descriptorsKept_;
            descriptorsKeptInProgram.fetch_sub(1);
        }
    }
    known.folderKept = false;
}

void LinuxProcessReader::closeThread(Thread& thread)
{
    for (int& fd : thread.files) {
        if (fd < 0) continue;
        ::close(fd);
        fd = -1;
        --descriptorsKept_;
        descriptorsKeptInProgram.fetch_sub(1);
    }
}

void LinuxProcessReader::forget(int32_t pid)
{
    const auto it = known_.find(pid);
    if (it == known_.end()) return;
    close(it->second);
    known_.erase(it);
}

std::optional<uint64_t> LinuxProcessReader::standingStart(int32_t pid)
{
    // Read in this pass (lower pids come first), or held through its kept
    // folder, which never shows another process. One that has ended stands
    // for no child: the kernel gives its children another parent as it
    // exits, before it is reaped.
    const auto it = known_.find(pid);
    if (it == known_.end()) {
        // A process this reader isn't asked for: its own stat says.
        const auto stat = ProcStat::read(pid, procRoot_);
        return stat && !stat->hasEnded() ? std::optional<uint64_t>(stat->startTicks) : std::nullopt;
    }
    Known& known = it->second;
    if (known.seenPass == pass_) return known.stat.hasEnded() ? std::nullopt : std::optional(known.stat.startTicks);
    // Not read yet in this pass: it may have ended since, which only its stat tells.
    if (!known.folderKept || known.folder < 0 || readFile(known, statFile) != 0) return std::nullopt;
    const auto stat = ProcStat::parse(buffer_.text());
    if (!stat || stat->hasEnded() || stat->startTicks != known.stat.startTicks) return std::nullopt;
    return known.stat.startTicks;
}

bool LinuxProcessReader::parentStands(Known& known)
{
    // A process whose parent ended has a new one, and nothing of its own
    // had to run for that; another process may take the parent's pid at
    // once, so the pid being there tells nothing. Init and the kernel's
    // first thread never end.
    const int32_t ppid = known.reading.sample.ppid;
    if (ppid <= 1) return true;
    return known.parentStart && standingStart(ppid) == known.parentStart;
}

std::optional<ProcessReading> LinuxProcessReader::read(int32_t pid)
{
    if (pid <= 0) return std::nullopt;
    if (const auto it = known_.find(pid); it != known_.end() && it->second.runs) {
        // A kernel thread, through its kept schedstat (a kept file never shows
        // another task that took the pid since): the times it was scheduled
        // in count every run, one charged no time too, so the same CPU time
        // and count prove that it did not run, and all of it stands as the
        // clock's proof lets a process's stand below. It has no memory. A
        // read taken as it switches out may show a run whose time and
        // switch-out come later; the full read every `slowRefreshPasses`
        // passes bounds that.
        Known& known = it->second;
        const auto runs = readFile(known, schedstatFile) == 0 ? parseSchedstat(buffer_.text()) : std::nullopt;
        if (runs && runs == known.runs && known.complete && known.stat.state != 'R' &&
            pass_ - known.fullReadPass < slowRefreshPasses && parentStands(known)) {
            known.seenPass = pass_;
            return known.reading;
        }
        return fullRead(pid, std::nullopt, runs);
    }
    // Read before any file, so that whatever runs after it shows next time.
    const auto activity = activity_ ? activity_(pid) : std::nullopt;
    if (const auto it = known_.find(pid); it != known_.end() && activity) {
        Known& known = it->second;
        // A process that was running may be running still: the kernel brings
        // a running thread's CPU time up to date at its next tick only.
        // While the clock read just now stands, the last read's CPU time,
        // threads, disk bytes, wake-ups, name and user are kept: each moves
        // only by a thread of the process that runs (threads are made and
        // end on their own, disk bytes count to the thread reading or
        // dirtying, a thread switches out only after running, only the
        // process's own threads may rename it, and a thread changes only its
        // own credentials). Its state too: stopping, continuing and ending
        // all run it. One gap: a run so short that the scheduler charged it
        // no time (the time went to interrupts or to the host) leaves the
        // clock as it was, and its wake-up shows at the next full read (the
        // name a workqueue's worker takes from such work is checked). The
        // parent is kept while it is the one it was, the path while its
        // watch saw nothing, and the memory is read again.
        const bool idle = known.activity == activity && known.complete && known.stat.state != 'R';
        // The clock is asked by pid, which another process may have taken
        // since: only a process whose folder is held open (it answers for
        // the process it was opened for alone) is taken as the same one.
        if (idle && known.folderKept && pass_ - known.fullReadPass < slowRefreshPasses && parentStands(known) &&
            (known.stat.isWorkqueueWorker() ? nameStands(known) : readMemory(known))) {
            // Its path is kept while what it names was not renamed, deleted
            // or replaced, which needs nothing of it to run.
            if (!known.stat.isKernelThread() && !known.stat.isEnding() && !executableStands(known))
                readExecutable(known, known.reading);
            known.seenPass = pass_;
            return known.reading;
        }
    }
    return fullRead(pid, activity);
}

bool LinuxProcessReader::nameStands(Known& known)
{
    // A workqueue's worker is renamed by the work it runs, and work that
    // took less than the scheduler charges leaves its clock as it was. It
    // has no memory, and a kept file of it fails once it is gone. Its stat
    // shows the name as comm does, and is the file kept for it; where it is
    // not kept, comm costs the kernel less to write out than stat.
    if (known.files[statFile] < 0)
        if (const auto stands = nameStandsByComm(known)) return *stands;
    if (readFile(known, statFile) != 0) return false;
    return ProcStat::nameIn(buffer_.text()) == std::string_view(known.stat.name);
}

std::optional<bool> LinuxProcessReader::nameStandsByComm(Known& known)
{
    if (readFile(known, commFile) != 0) return false;
    std::string_view name = buffer_.text();
    if (!name.ends_with('\n')) return std::nullopt;
    name.remove_suffix(1);
    // stat escapes a backslash and a line break in the name; comm doesn't.
    if (name.find_first_of("\\\n") != std::string_view::npos) return std::nullopt;
    return name == std::string_view(known.stat.name);
}

bool LinuxProcessReader::readMemory(Known& known)
{
    // Its main thread's files show no memory: read in full, through a live thread.
    if (known.stat.outlivesItsMainThread()) return false;
    ProcessSample& sample = known.reading.sample;
    // A process whose memory isn't shown (restricted), or who has none (a
    // kernel thread, a zombie), is still checked through the kept folder:
    // that the folder stands tells that the process is still the one it
    // was, without having the kernel write a file out.
    const bool shown = !sample.accessDenied && known.hasMemory;
    if (!shown) return folderStands(known);
    // Never kept: no counter of the machine moves with every way a process's
    // memory changes while it sleeps (written by a debugger, paged out or
    // truncated from outside, reclaimed), so its own is read every pass.
    if (!swapInUse_) {
        const auto memory = readStatm(known);
        if (!memory) return false;
        sample.residentBytes = memory->first;
        sample.footprintBytes = memory->second;
        return true;
    }
    // Only status tells the swapped-out part of the footprint.
    if (readFile(known, statusFile) != 0) return false;
    const ProcStatus status = ProcStatus::parse(buffer_.text());
    if (!status.effectiveUID) return false;
    sample.residentBytes = status.residentBytes.value_or(0);
    sample.footprintBytes = status.footprintBytes().value_or(0);
    return true;
}

std::optional<std::pair<uint64_t, uint64_t>> LinuxProcessReader::readStatm(Known& known)
{
    return readFile(known, statmFile) == 0 ? parseStatm(buffer_.text(), pageSize_) : std::nullopt;
}

bool LinuxProcessReader::folderStands(Known& known)
{
    if (kernelProc_) {
        // Listed from past its end, a folder of /proc lists nothing while its
        // process is there, a zombie included, and fails once it is gone:
        // the kernel checks no more than that, with no file looked up.
        if (!known.folderAtEnd) known.folderAtEnd = ::lseek(known.folder, 1 << 20, SEEK_SET) == 1 << 20;
        if (known.folderAtEnd) {
            alignas(dirent64) char entry[sizeof(dirent64) + 256];
            return ::getdents64(known.folder, entry, sizeof entry) == 0;
        }
    }
    struct stat info {};
    return ::fstatat(known.folder, fileNames[statmFile], &info, 0) == 0;
}

void LinuxProcessReader::readExecutable(Known& known, ProcessReading& reading)
{
    // Events drained before this read say nothing of it; any later one has
    // it read again.
    const uint64_t events = executableEvents_;
    reading.sample.path.reset();
    reading.executableGone = false;
    char target[PATH_MAX];
    const ssize_t n = ::readlinkat(known.folder, "exe", target, sizeof target);
    if (n <= 0 || n >= static_cast<ssize_t>(sizeof target)) {
        // Refused stays refused while the process doesn't run (only its own
        // doing changes its credentials or dumpability).
        known.link = n < 0 && (errno == EACCES || errno == EPERM) ? Link::fixed : Link::unwatched;
        return;
    }
    const ExecutableLink link = ExecutableLink::parse(std::string_view(target, static_cast<size_t>(n)));
    if (link.path) reading.sample.path = Utf8::sanitized(*link.path);
    reading.executableGone = link.gone;
    // A deleted file or a memfd is never found by another path again.
    if (link.gone) known.link = Link::fixed;
    else known.link = link.path && watchExecutable(known, *link.path) ? Link::watched : Link::unwatched;
    known.linkEvents = events;
}

void LinuxProcessReader::readThreadExecutable(int32_t pid, Known& known, ProcessReading& reading)
{
    reading.sample.path.reset();
    reading.executableGone = false;
    // The main thread's link went with it; the program stays the one a
    // live thread runs until one of them runs another, which makes it the
    // main thread again.
    known.link = Link::fixed;
    const auto thread = ProcFiles::liveThreadFolder(ProcFiles::pidFolder(procRoot_, pid));
    const auto target = thread ? ProcFiles::link(*thread + "/exe") : std::nullopt;
    if (!target) return;
    const ExecutableLink link = ExecutableLink::parse(*target);
    if (link.path) reading.sample.path = Utf8::sanitized(*link.path);
    reading.executableGone = link.gone;
}

bool LinuxProcessReader::executableStands(const Known& known) const
{
    return known.link == Link::fixed || (known.link == Link::watched && known.linkEvents == executableEvents_);
}

bool LinuxProcessReader::watchExecutable(const Known& known, std::string_view path)
{
    if (executableWatch_ < 0) return false;
    // The file (renamed, deleted, replaced: its links change) and each
    // folder above it (renamed), so the path the link shows stands while
    // none of them has an event.
    for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        const bool file = end == std::string_view::npos;
        const std::string part(file ? path : path.substr(0, end));
        if (!watched_.contains(part)) {
            const uint32_t mask = (file ? IN_ATTRIB : IN_ONLYDIR) | IN_MOVE_SELF | IN_DELETE_SELF;
            const int watch = ::inotify_add_watch(executableWatch_, part.c_str(), mask);
            if (watch < 0) return false;
            watched_.emplace(part, watch);
        }
        if (file) break;
    }
    // The watch is on the file the process runs, not one put in its place
    // since the link was read. The file a path names is looked up once for
    // all the processes that run it: the watches report any change to it.
    std::string key(path);
    auto named = watchedFiles_.find(key);
    if (named == watchedFiles_.end() || named->second.events != executableEvents_) {
        struct stat watchedFile {};
        if (::stat(key.c_str(), &watchedFile) != 0) return false;
        named = watchedFiles_.insert_or_assign(std::move(key), WatchedFile{watchedFile.st_dev, watchedFile.st_ino, executableEvents_})
                    .first;
    }
    struct stat executable {};
    return ::fstatat(known.folder, "exe", &executable, 0) == 0 && named->second.device == executable.st_dev &&
           named->second.inode == executable.st_ino;
}

void LinuxProcessReader::drainExecutableEvents()
{
    if (executableWatch_ < 0) return;
    alignas(inotify_event) char events[4096];
    while (true) {
        const ssize_t n = ::read(executableWatch_, events, sizeof events);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            // An overflow, too, counts: whatever was lost is read again.
            ++executableEvents_;
            // A watch the kernel dropped (its file gone) is made again when
            // a path needs it.
            if (event->mask & IN_IGNORED)
                std::erase_if(watched_, [&](const auto& entry) { return entry.second == event->wd; });
        }
    }
}

ExecutableLink ExecutableLink::parse(std::string_view target)
{
    ExecutableLink link;
    constexpr std::string_view deleted = " (deleted)";
    if (target.ends_with(deleted)) {
        target.remove_suffix(deleted.size());
        link.gone = true;
    }
    if (!target.starts_with('/') || target.starts_with("/memfd:")) {
        link.gone = true;
        return link;
    }
    link.path = target;
    return link;
}

std::optional<ProcessReading> LinuxProcessReader::fullRead(int32_t pid, std::optional<uint64_t> activity,
                                                           std::optional<Runs> runsBefore)
{
    // Every file of the read comes through one open folder of the process,
    // so that all of them describe the one whose start time stat gives.
    auto [entry, isNew] = known_.try_emplace(pid);
    int error = openFolder(pid, entry->second);
    if (error == 0) error = readFile(entry->second, statFile);
    if (error != 0 && !isNew) {
        // The folder or a kept file of a process that ended; the pid may name
        // another one now.
        forget(pid);
        std::tie(entry, isNew) = known_.try_emplace(pid);
        error = openFolder(pid, entry->second);
        if (error == 0) error = readFile(entry->second, statFile);
    }
    // A process that ran for less than a clock tick, without a page fault,
    // often writes its stat out as it did before: what it says is known.
    bool statAsBefore = error == 0 && !isNew && !entry->second.statText.empty() &&
                        buffer_.text() == std::string_view(entry->second.statText);
    if (error == 0 && !statAsBefore) statText_.assign(buffer_.text());
    auto stat = error != 0 ? std::nullopt
                      : statAsBefore ? std::optional<ProcStat>(entry->second.stat)
                                     : ProcStat::parse(buffer_.text());
    if (!stat) {
        forget(pid);
        return std::nullopt;
    }
    Known& known = entry->second;
    if (!isNew && known.stat.startTicks != stat->startTicks) {
        // Another process under the same pid: nothing of the earlier one
        // holds (a folder of /proc never shows another process, but a tree
        // of files can).
        close(known);
        known = Known{};
        isNew = true;
        if (openFolder(pid, known) != 0) {
            forget(pid);
            return std::nullopt;
        }
    }
    // A kernel thread is shown idle at later passes by its schedstat, which
    // must be read before all that this read keeps of it: read just before
    // this read, or else now, and its stat read again after it.
    std::optional<Runs> runs;
    if (activity_ && kernelThreadProof_ == KernelThreadProof::schedstat && stat->isKernelThread()) {
        if (!isNew && runsBefore) {
            runs = runsBefore;
        } else if (readFile(known, schedstatFile) == 0 && (runs = parseSchedstat(buffer_.text()))) {
            const uint64_t start = stat->startTicks;
            if (readFile(known, statFile) != 0) {
                forget(pid);
                return std::nullopt;
            }
            if (buffer_.text() != std::string_view(statAsBefore ? known.statText : statText_)) {
                statAsBefore = false;
                statText_.assign(buffer_.text());
                stat = ProcStat::parse(statText_);
                if (!stat || stat->startTicks != start) {
                    forget(pid);
                    return std::nullopt;
                }
            }
        }
    }
    const bool refresh = isNew || pass_ - known.fullReadPass >= slowRefreshPasses;

    // A process refused last time (another user's) is most likely refused
    // again, and then status would tell no more than its user: its io is
    // asked first, and on a refusal the user comes from the owner of its
    // folder, which the kernel gives as the effective user of the process
    // (the one ps reads). Looked at before the refusal shows the process
    // still there.
    std::optional<uint32_t> folderUID;
    int ioError = -1;
    if (kernelProc_ && !isNew && known.reading.sample.accessDenied) {
        struct stat info {};
        if (::fstat(known.folder, &info) == 0) {
            const int error = readFile(known, ioFile);
            if ((error == EACCES || error == EPERM) && !isOwnSealedProcess(info.st_uid)) {
                folderUID = info.st_uid;
                ioError = error;
            }
        }
    }
    // A process of several threads whose main thread has not run since its
    // status was read (its own CPU time stands, read first) has the same
    // user and voluntary switches in it as then: only its memory is read,
    // from statm where no swap is in use. Its creds change only by its own
    // doing, and an exec or its end changes its CPU time, name or layout.
    std::optional<uint64_t> leaderRuntime;
    // With swap in use only status tells the footprint: not worth asking then.
    if (kernelProc_ && !fewPasses_ && !folderUID && !swapInUse_ && stat->threads > 1 &&
        readFile(known, schedstatFile) == 0)
        leaderRuntime = ProcFiles::leadingNumber(buffer_.text());
    const bool leaderIdle = leaderRuntime && !isNew && !refresh && !swapInUse_ && known.complete &&
                            !known.reading.sample.accessDenied &&
                            known.hasMemory && known.leaderSwitches && known.leaderRuntimeNs == leaderRuntime &&
                            known.stat.threads > 1 && stat->state != 'R' && stat->state != 'Z' &&
                            known.stat.state != 'R' && !stat->mayHaveExecutedAnotherProgram(known.stat);
    // The folder's owner is the process's effective user, as the kernel
    // gives it at every look (whatever the process's dumpable flag), and
    // statm counts the resident and anonymous pages status shows.
    const bool memoryOnly = !leaderIdle && !wakeUpsWanted_ && kernelProc_ && !folderUID && !swapInUse_;
    ProcStatus status;
    const auto memoryFromStatm = [&] {
        const auto memory = readStatm(known);
        if (!memory) return false;
        status.residentBytes = memory->first;
        status.anonymousBytes = memory->second;
        return true;
    };
    if (memoryOnly) {
        // A kernel thread has no memory of its own to show, as in its status.
        struct stat info {};
        if (::fstat(known.folder, &info) != 0 || (!stat->isKernelThread() && !memoryFromStatm())) {
            forget(pid);
            return std::nullopt;
        }
        status.effectiveUID = info.st_uid;
    } else if (leaderIdle) {
        if (!memoryFromStatm()) {
            forget(pid);
            return std::nullopt;
        }
        status.effectiveUID = known.reading.sample.uid;
        status.voluntarySwitches = known.leaderSwitches;
        ++statusReadsSpared_;
    } else if (!folderUID) {
        if (readFile(known, statusFile) != 0) {
            forget(pid);
            return std::nullopt;
        }
        status = ProcStatus::parse(buffer_.text());
        if (!status.effectiveUID) {
            forget(pid);
            return std::nullopt;
        }
    }
    // A main thread that exited alone took the memory figures of its files
    // with it; a live thread's status has the process's.
    if (stat->outlivesItsMainThread() && !folderUID && status.residentBytes.value_or(0) == 0)
        if (const auto thread = ProcFiles::liveThreadFolder(ProcFiles::pidFolder(procRoot_, pid))) {
            std::string text;
            if (ProcFiles::read(*thread + "/status", text) == 0) {
                const ProcStatus live = ProcStatus::parse(text);
                status.residentBytes = live.residentBytes;
                status.anonymousBytes = live.anonymousBytes;
                status.swapBytes = live.swapBytes;
            }
        }
    known.leaderRuntimeNs = leaderRuntime;
    known.leaderSwitches = folderUID ? std::nullopt : status.voluntarySwitches;

    ProcessReading reading;
    ProcessSample& sample = reading.sample;
    reading.kernelName = !isNew && stat->name == known.stat.name ? known.reading.kernelName : Utf8::sanitized(stat->name);
    sample.pid = pid;
    sample.ppid = stat->ppid;
    sample.exited = stat->hasEnded();
    sample.kernelThread = stat->isKernelThread();
    sample.uid = folderUID ? *folderUID : *status.effectiveUID;
    if (stat->isKernelThread()) {
        // Its exe link never resolves; asking would only cost the lookup.
    } else if (stat->isEnding() && !isNew && (known.reading.sample.path || !stat->outlivesItsMainThread())) {
        // A process that died and waits to be reaped, or is on its way out,
        // has lost its exe link with its memory (or is losing it): it is
        // still the program it was read as running.
        sample.path = known.reading.sample.path;
        reading.executableGone = known.reading.executableGone;
    } else if (stat->outlivesItsMainThread()) {
        readThreadExecutable(pid, known, reading);
    } else if (refresh || stat->mayHaveExecutedAnotherProgram(known.stat) || !executableStands(known)) {
        readExecutable(known, reading);
    } else {
        sample.path = known.reading.sample.path;
        reading.executableGone = known.reading.executableGone;
    }
    sample.startTime = isNew ? ProcessStartTime::forRoot(procRoot_).fromTicks(stat->startTicks)
                             : known.reading.sample.startTime;

    if (!statAsBefore) {
        known.stat = *stat;
        known.statText.swap(statText_);
    }
    known.activity = activity;
    // A thread that never was scheduled in counts no runs here (the kernel
    // keeps no such counts), and a file that isn't kept would be opened again.
    known.runs = runs && runs->scheduledIn > 0 && known.files[schedstatFile] >= 0 ? runs : std::nullopt;
    known.fullReadPass = pass_;
    // Only a process whose memory is shown (not refused) needs to know.
    if (!folderUID && !leaderIdle) known.hasMemory = status.residentBytes.has_value();
    // Each thread's status is read again, through the files kept for it.
    if (refresh)
        for (Thread& thread : known.threads) thread.runtimeNs.reset();

    // The task counters stand or fall with /proc/PID/io, the one file the
    // kernel keeps from other users: refused means restricted, missing means
    // the process ended while it was read.
    if (!folderUID) ioError = readFile(known, ioFile);
    known.complete = ioError == 0 || ioError == EACCES || ioError == EPERM;
    const bool refused = ioError == EACCES || ioError == EPERM;
    if (refused && !isOwnSealedProcess(sample.uid)) {
        sample.accessDenied = true;
    } else if (ioError == 0 || refused) {
        const auto disk = parseIO(buffer_.text());
        uint64_t ticks = 0;
        if (__builtin_add_overflow(stat->userTicks, stat->systemTicks, &ticks)) ticks = UINT64_MAX;
        sample.cpuTimeNs = ProcessFactsReader::timebase().nanoseconds(ticks);
        sample.residentBytes = status.residentBytes.value_or(0);
        sample.footprintBytes = status.footprintBytes().value_or(0);
        sample.threads = stat->threads;
        if (disk) {
            // The process's own file counts its leader thread alone.
            uint64_t wakeups = status.voluntarySwitches.value_or(0);
            if (stat->threads > 1 && wakeUpsWanted_) wakeups += threadSwitches(pid, known);
            else closeThreads(known);
            sample.io = ProcessIOCounters{disk->first, disk->second, wakeups, 0};
        } else {
            // No counters to go with them: its threads' files are of no use.
            closeThreads(known);
        }
    }
    known.reading = reading;
    known.seenPass = pass_;
    known.parentStart = sample.ppid > 1 ? standingStart(sample.ppid) : std::nullopt;
    releaseFolder(known);
    return reading;
}

uint64_t LinuxProcessReader::otherThreadsSwitches(int32_t pid)
{
    if (pid <= 0) return 0;
    auto [entry, isNew] = known_.try_emplace(pid);
    Known& known = entry->second;
    uint64_t switches = 0;
    if (openFolder(pid, known) == 0) switches = threadSwitches(pid, known);
    releaseFolder(known);
    if (isNew && known.threads.empty()) forget(pid);
    return switches;
}

int LinuxProcessReader::readThreadFile(int taskFolder, Thread& thread, ThreadFile file, bool keep)
{
    static constexpr const char* names[] = {"schedstat", "status"};
    int& kept = thread.files[file];
    if (kept >= 0) return buffer_.readFrom(kept);
    char path[32];
    const auto [end, ec] = std::to_chars(path, path + 12, thread.tid);
    if (ec != std::errc()) return EINVAL;
    *end = '/';
    std::strcpy(end + 1, names[file]);
    const int fd = ::openat(taskFolder, path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        buffer_.size = 0;
        return errno;
    }
    const int error = buffer_.readFrom(fd);
    if (error == 0 && keep && !fewPasses_ && mayKeepDescriptor(threadShare())) {
        kept = fd;
        ++descriptorsKept_;
        return 0;
    }
    ::close(fd);
    return error;
}

uint64_t LinuxProcessReader::threadSwitches(int32_t pid, Known& known)
{
    // The task folder and the threads' files are kept beside a kept folder
    // only, like the process's own files.
    int folder = known.taskFolder;
    if (folder < 0) {
        folder = ::openat(known.folder, "task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0) return 0;
        if (known.folderKept && mayKeepDescriptor(threadShare())) {
            known.taskFolder = folder;
            ++descriptorsKept_;
        }
    }
    const bool keep = known.taskFolder >= 0;
    tids_.clear();
    forEachNumericEntry(folder, [&](int32_t tid) {
        // The leader's count came with the process's own file.
        if (tid != pid) tids_.push_back(tid);
    });
    std::vector<Thread> threads;
    threads.reserve(tids_.size());
    uint64_t sum = 0;
    for (const int32_t tid : tids_) {
        Thread thread;
        thread.tid = tid;
        const auto cached = std::lower_bound(known.threads.begin(), known.threads.end(), tid,
                                             [](const Thread& t, int32_t id) { return t.tid < id; });
        Thread* const earlier = cached != known.threads.end() && cached->tid == tid ? &*cached : nullptr;
        if (earlier) thread.files = std::exchange(earlier->files, {-1, -1});
        bool same = earlier != nullptr;
        if (!fewPasses_) {
            int error = readThreadFile(folder, thread, threadSchedstat, keep);
            if (error != 0 && thread.files[threadSchedstat] >= 0) {
                // A kept file of a thread that ended: the tid may name another one now.
                closeThread(thread);
                same = false;
                error = readThreadFile(folder, thread, threadSchedstat, keep);
            }
            if (error == 0) thread.runtimeNs = ProcFiles::leadingNumber(buffer_.text());
        }
        // A thread that has not run since it was read has switched no more.
        if (same && thread.runtimeNs && earlier->runtimeNs == thread.runtimeNs) {
            thread.switches = earlier->switches;
        } else {
            // A thread that ended meanwhile adds nothing.
            if (readThreadFile(folder, thread, threadStatus, keep) != 0) {
                closeThread(thread);
                continue;
            }
            thread.switches = voluntarySwitches(buffer_.text()).value_or(0);
        }
        sum += thread.switches;
        threads.push_back(thread);
    }
    if (!keep) ::close(folder);
    // The files of threads that ended.
    closeThreads(known);
    std::sort(threads.begin(), threads.end(), [](const Thread& a, const Thread& b) { return a.tid < b.tid; });
    known.threads = std::move(threads);
    return sum;
}

void LinuxProcessReader::raiseDescriptorLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
    const rlim_t wanted = limit.rlim_max == RLIM_INFINITY ? rlim_t{65536} : std::min<rlim_t>(limit.rlim_max, 65536);
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= wanted) return;
    limit.rlim_cur = wanted;
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

std::optional<ProcArgs> LinuxProcessReader::arguments(int32_t pid)
{
    return ProcessArgumentsReader::arguments(pid, procRoot_);
}

std::optional<std::string> LinuxProcessReader::userName(uint32_t uid)
{
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(4096);
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_name)
        return std::nullopt;
    return std::string(found->pw_name);
}

}  // namespace zentrol
