#include "tests/support/MemoryTarget.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

namespace zentrol::test {
namespace {

#ifndef MADV_PAGEOUT
constexpr int MADV_PAGEOUT = 21;
#endif

// A file of `bytes` real blocks, written out, so that reading it fills the
// page cache with clean pages that reclaim may take as they are.
std::string filledFile(size_t bytes)
{
    char name[] = "/tmp/zentrol-memory-target-XXXXXX";
    const int fd = ::mkstemp(name);
    if (fd < 0) return {};
    std::vector<char> chunk(1 << 20, 'z');
    bool ok = true;
    for (size_t at = 0; ok && at < bytes; at += chunk.size())
        ok = ::write(fd, chunk.data(), chunk.size()) == static_cast<ssize_t>(chunk.size());
    ok = ok && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok) ::unlink(name);
    return ok ? std::string(name) : std::string();
}

void* mapFile(const std::string& path, size_t bytes, int protection, int flags)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return MAP_FAILED;
    void* map = ::mmap(nullptr, bytes, protection, flags, fd, 0);
    ::close(fd);
    return map;
}

bool waitUntil(const MemoryTarget& target)
{
    for (int i = 0; i < 800; ++i) {
        if (target.waiting()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
}

}  // namespace

MemoryTarget::MemoryTarget(size_t mebibytes) : bytes_(mebibytes << 20)
{
    sharedFile_ = filledFile(bytes_);
    privateFile_ = filledFile(bytes_);
    if (sharedFile_.empty() || privateFile_.empty()) return;
    void* anonymous = ::mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    void* shared = mapFile(sharedFile_, bytes_, PROT_READ, MAP_SHARED);
    void* mapped = mapFile(privateFile_, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE);
    if (anonymous == MAP_FAILED || shared == MAP_FAILED || mapped == MAP_FAILED) return;
    // Untouched huge pages would be filled in by khugepaged on its own.
    ::madvise(anonymous, bytes_, MADV_NOHUGEPAGE);
    ::madvise(mapped, bytes_, MADV_NOHUGEPAGE);
    anonymous_ = reinterpret_cast<uintptr_t>(anonymous);
    shared_ = reinterpret_cast<uintptr_t>(shared);
    private_ = reinterpret_cast<uintptr_t>(mapped);
    int requests[2], answers[2];
    if (::pipe(requests) != 0 || ::pipe(answers) != 0) return;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(requests[1]);
        ::close(answers[0]);
        const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
        volatile char sum = 0;
        for (size_t at = 0; at < bytes_; at += page)
            sum = sum + static_cast<char*>(shared)[at] + static_cast<char*>(mapped)[at];
        char c = 'r';
        [[maybe_unused]] auto w = ::write(answers[1], &c, 1);
        while (::read(requests[0], &c, 1) == 1) {
            if (c == 't')
                for (size_t at = 0; at < bytes_; at += page) static_cast<char*>(anonymous)[at] = 1;
            if (c == 'd') ::madvise(anonymous, bytes_, MADV_DONTNEED);
            w = ::write(answers[1], &c, 1);
        }
        ::_exit(0);
    }
    ::close(requests[0]);
    ::close(answers[1]);
    requests_ = requests[1];
    answers_ = answers[0];
    // This process's own maps go; the child's stay.
    ::munmap(anonymous, bytes_);
    ::munmap(shared, bytes_);
    ::munmap(mapped, bytes_);
    if (child < 0) return;
    pid_ = child;
    char c = 0;
    if (::read(answers_, &c, 1) != 1) return;
    waitUntil(*this);
}

MemoryTarget::~MemoryTarget()
{
    if (requests_ >= 0) ::close(requests_);
    if (answers_ >= 0) ::close(answers_);
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    for (const std::string& file : {sharedFile_, privateFile_})
        if (!file.empty()) ::unlink(file.c_str());
}

bool MemoryTarget::write(uintptr_t start)
{
    std::vector<char> chunk(1 << 20, 'w');
    for (size_t at = 0; at < bytes_; at += chunk.size()) {
        iovec local{chunk.data(), chunk.size()};
        iovec remote{reinterpret_cast<void*>(start + at), chunk.size()};
        if (::process_vm_writev(pid_, &local, 1, &remote, 1, 0) != static_cast<ssize_t>(chunk.size())) return false;
    }
    return true;
}

bool MemoryTarget::writeIntoIt() { return write(anonymous_); }
bool MemoryTarget::writeIntoItsPrivateFile() { return write(private_); }

bool MemoryTarget::pageOutItsFile()
{
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
    if (pidfd < 0) return false;
    iovec range{reinterpret_cast<void*>(shared_), bytes_};
    const long done = ::syscall(SYS_process_madvise, pidfd, &range, 1, MADV_PAGEOUT, 0);
    ::close(pidfd);
    return done == static_cast<long>(bytes_);
}

bool MemoryTarget::truncateItsFile() { return ::truncate(sharedFile_.c_str(), 0) == 0; }
bool MemoryTarget::truncateItsPrivateFile() { return ::truncate(privateFile_.c_str(), 0) == 0; }

bool MemoryTarget::ask(char request)
{
    char c = 0;
    if (::write(requests_, &request, 1) != 1 || ::read(answers_, &c, 1) != 1 || c != request) return false;
    return waitUntil(*this);
}

bool MemoryTarget::touchPages() { return ask('t'); }
bool MemoryTarget::releasePages() { return ask('d'); }

uint64_t MemoryTarget::residentBytes() const
{
    std::ifstream in("/proc/" + std::to_string(pid_) + "/statm");
    uint64_t size = 0, resident = 0;
    in >> size >> resident;
    return resident * static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
}

uint64_t MemoryTarget::footprintBytes() const
{
    std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
    uint64_t kilobytes = 0;
    for (std::string line; std::getline(in, line);)
        if (line.starts_with("RssAnon:") || line.starts_with("VmSwap:")) kilobytes += std::stoull(line.substr(line.find(':') + 1));
    return kilobytes * 1024;
}

bool MemoryTarget::waiting() const
{
    std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
    std::string text;
    std::getline(in, text);
    const auto close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'S';
}

}  // namespace zentrol::test
