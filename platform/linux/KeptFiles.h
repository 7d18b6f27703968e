#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zentrol {

// A kernel file opened once and read again from its start at every reading:
// /proc and sysfs make a file's contents afresh at a read from offset 0, so
// a reading costs no path lookup. A read that fails on the kept descriptor
// (the device went away) closes it and opens the path afresh once; a file
// that can't be opened is tried again at the next reading.
class KeptFile {
public:
    // How a read finds the file's end. A file of one record (a sysfs
    // attribute, meminfo, stat) answers whole in the first read when there
    // is room; a file of many records (diskstats, swaps) may stop short at
    // the end of a kernel page, so it is read until a read comes back empty.
    enum class Records : uint8_t { one, many };

    KeptFile() = default;
    explicit KeptFile(std::string path, Records records = Records::one);
    ~KeptFile();
    KeptFile(KeptFile&& other) noexcept;
    KeptFile& operator=(KeptFile&& other) noexcept;
    KeptFile(const KeptFile&) = delete;
    KeptFile& operator=(const KeptFile&) = delete;

    // The whole file into `into` (replacing it): 0, or the errno of the
    // failed open or read, with `into` empty.
    int read(std::string& into);
    // Through the descriptor kept from an earlier reading alone: EBADF when
    // none is kept. For a caller that must know its file is the one it
    // opened before; the descriptor is closed when the read fails.
    int reread(std::string& into);
    // Opens the path unless a descriptor is kept, for a reader that holds
    // its files from the start: 0, or the errno.
    int open();

    const std::string& path() const { return path_; }

private:
    // Closes what is kept and opens the path afresh.
    int reopen(std::string& into);
    void close();

    std::string path_;
    int fd_ = -1;
    Records records_ = Records::one;
};

// A folder of /proc or /sys opened once and listed again from its start,
// which shows the entries there at the time of the listing.
class KeptFolder {
public:
    struct Entry {
        std::string name;
        // Tells apart a new entry that took a gone one's name: sysfs numbers
        // every node it makes anew.
        uint64_t inode = 0;
    };

    KeptFolder() = default;
    explicit KeptFolder(std::string path);
    ~KeptFolder();
    KeptFolder(KeptFolder&& other) noexcept;
    KeptFolder& operator=(KeptFolder&& other) noexcept;
    KeptFolder(const KeptFolder&) = delete;
    KeptFolder& operator=(const KeptFolder&) = delete;

    // Every entry but "." and ".." into `into` (replacing it), in the
    // folder's own order: 0, or the errno, with `into` empty. A listing that
    // fails on the kept descriptor opens the folder afresh once.
    int list(std::vector<Entry>& into);

    const std::string& path() const { return path_; }

private:
    int listOpen(std::vector<Entry>& into);
    void close();

    std::string path_;
    int fd_ = -1;
    std::vector<char> buffer_;  // the directory entries of one call
};

}  // namespace zentrol
