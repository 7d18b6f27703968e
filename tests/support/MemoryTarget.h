#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace zentrol::test {

// A forked child that waits on a pipe without running, holding three maps of
// `mebibytes` each: anonymous memory it never touched, a file shared and
// read into its pages, and another file mapped privately and read in (its
// pages are the file's until written, then copies of its own). Its memory
// can be changed from outside, without it running, or by the child itself
// on request. Killed and reaped when the value goes.
class MemoryTarget {
public:
    explicit MemoryTarget(size_t mebibytes = 32);
    ~MemoryTarget();
    MemoryTarget(const MemoryTarget&) = delete;
    MemoryTarget& operator=(const MemoryTarget&) = delete;

    pid_t pid() const { return pid_; }
    bool started() const { return pid_ > 0; }
    size_t bytes() const { return bytes_; }

    // From this process, as a debugger does (process_vm_writev): into its
    // untouched anonymous memory, or into its private file map, whose pages
    // become its own copies.
    bool writeIntoIt();
    bool writeIntoItsPrivateFile();
    // process_madvise(MADV_PAGEOUT) through a pidfd over its shared file map.
    bool pageOutItsFile();
    // Truncates the shared file, or the private one (whose copied pages go
    // with it), to nothing.
    bool truncateItsFile();
    bool truncateItsPrivateFile();
    // The child touches its anonymous memory itself, or hands it back
    // (MADV_DONTNEED), then waits again.
    bool touchPages();
    bool releasePages();

    // Resident bytes as its statm says now, and its footprint (RssAnon and
    // VmSwap) as its status does.
    uint64_t residentBytes() const;
    uint64_t footprintBytes() const;
    // Whether it waits (its one thread sleeps).
    bool waiting() const;

private:
    bool ask(char request);
    bool write(uintptr_t at);

    pid_t pid_ = -1;
    size_t bytes_ = 0;
    int requests_ = -1;
    int answers_ = -1;
    uintptr_t anonymous_ = 0;
    uintptr_t shared_ = 0;
    uintptr_t private_ = 0;
    std::string sharedFile_;
    std::string privateFile_;
};

}  // namespace zentrol::test
