#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zentrol::test {

// Tens of gigabytes: far past what any stored file may hold, and more than
// the machine's memory, yet no disk is taken for it.
inline constexpr uint64_t hugeFileBytes = 32ull << 30;

// Extends the file at `path` (made empty when missing) to `size` bytes with
// a hole: what it held stays first, and the rest reads as zeros.
void extendSparsely(const std::string& path, uint64_t size = hugeFileBytes);

// What such a file is: its size, its blocks before the hole, and whether
// any byte was written after them; two are compared without reading the hole.
struct SparseFile {
    uint64_t size = 0;
    std::string head;
    bool writtenPastHead = false;

    static SparseFile of(const std::string& path);
    friend bool operator==(const SparseFile&, const SparseFile&) = default;
};

// Whether this build runs with AddressSanitizer.
bool sanitized();

// A program's run held to a bound on its memory, so that reading a huge file
// whole makes it fail rather than take the machine: its address space is
// limited (through prlimit), or, in a sanitizer build, whose shadow memory
// takes terabytes of address space, its resident memory is (the sanitizer's
// own limit, which ends the program past it).
struct MemoryBound {
    // Far above what a launch or a command uses, far below a huge file.
    uint64_t bytes = 4ull << 30;

    // The command line that runs `command` under the bound.
    std::vector<std::string> command(const std::vector<std::string>& command) const;
    // Adds what the bound needs to an environment the program will have.
    void adjust(std::vector<std::string>& environment) const;
};

// Runs the current test again in a child of this program, alone and under
// `bound`, with `environment` added to this one's, so that a case whose
// program would read a huge file whole fails there rather than take this
// program or the machine. Whatever failed there fails the test here, with
// what the child printed.
void runThisTestAgainBounded(const std::vector<std::string>& environment, const MemoryBound& bound = {});

}  // namespace zentrol::test
