#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "zentrol/platform/CodeSignatureReader.h"

namespace zentrol {

// Signatures as Debian's package database vouches for files: a file that a
// package installed and whose bytes still have the MD5 the package recorded
// is signed, with the package as identifier (an essential package's files
// as platform binaries); one whose bytes changed is invalid; a file no
// package installed is unsigned; a missing or unopenable one unreadable.
// Entitlements are the file's capabilities ("cap_net_raw").
//
// The index of recorded checksums is built on first use and again whenever
// dpkg's status file changes; verdicts are kept by path while the file's
// identity, size, times and the index stay the same.
class DpkgCodeSignatureReader final : public CodeSignatureReader {
public:
    struct Options {
        std::string infoFolder = "/var/lib/dpkg/info";  // the *.md5sums files
        std::string statusFile = "/var/lib/dpkg/status";
    };
    // Verdicts kept before the cache is emptied.
    static constexpr size_t maxCachedVerdicts = 4096;

    DpkgCodeSignatureReader();
    explicit DpkgCodeSignatureReader(Options options);
    ~DpkgCodeSignatureReader() override;

    CodeSignatureSummary read(const std::string& path) override;
    static DpkgCodeSignatureReader& shared();

    // How many times the checksum index was built.
    uint64_t indexBuilds() const;

    // What tells a file's contents changed without reading them.
    struct FileStamp {
        uint64_t device = 0, inode = 0, size = 0;
        int64_t mtimeNs = 0, ctimeNs = 0;
        friend bool operator==(const FileStamp&, const FileStamp&) = default;
    };

private:
    struct Index;
    struct Verdict {
        FileStamp stamp;
        uint64_t indexGeneration = 0;
        CodeSignatureSummary summary;
    };

    std::shared_ptr<const Index> currentIndex(uint64_t& generation);

    Options options_;
    mutable std::mutex mutex_;
    std::shared_ptr<const Index> index_;
    FileStamp statusStamp_;
    uint64_t generation_ = 0;
    std::unordered_map<std::string, Verdict> verdicts_;
};

}  // namespace zentrol
