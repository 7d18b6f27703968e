#include "platform/linux/DpkgCodeSignatureReader.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/capability.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <functional>
#include <map>
#include <span>

#include "core/common/AtomicFile.h"
#include "platform/linux/DpkgDatabase.h"
#include "platform/linux/FileDescriptor.h"
#include "zentrol/platform/CodeSignatureReader.h"

namespace zentrol {

using Digest = std::array<uint8_t, 16>;

// Checksums of every packaged file, by a 64-bit hash of its path: a tenth of
// the memory the paths themselves would take.
struct DpkgCodeSignatureReader::Index {
    struct Entry {
        uint64_t pathHash = 0;
        uint32_t package = 0;
        Digest md5{};
    };
    std::vector<Entry> entries;  // by pathHash
    std::vector<DpkgDatabase::Package> packages;

    static uint64_t hash(std::string_view path) { return std::hash<std::string_view>()(path); }

    std::span<const Entry> find(std::string_view path) const
    {
        const uint64_t h = hash(path);
        const auto range = std::equal_range(entries.begin(), entries.end(), Entry{h},
                                            [](const Entry& a, const Entry& b) { return a.pathHash < b.pathHash; });
        return {range.first, range.second};
    }
};

namespace {

constexpr uint64_t maxListBytes = 64ull << 20;

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

Digest digestFromHex(std::string_view hex)
{
    Digest d{};
    for (size_t i = 0; i < d.size() && 2 * i + 1 < hex.size(); ++i)
        d[i] = static_cast<uint8_t>(hexDigit(hex[2 * i]) * 16 + hexDigit(hex[2 * i + 1]));
    return d;
}

std::optional<Digest> md5OfFile(int fd)
{
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) != 1) return std::nullopt;
    std::array<char, 1 << 16> buffer;
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (n == 0) break;
        EVP_DigestUpdate(context.get(), buffer.data(), static_cast<size_t>(n));
    }
    Digest d{};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), d.data(), &length) != 1 || length != d.size()) return std::nullopt;
    return d;
}

// The capabilities a file grants, by name.
std::optional<PlistValue::Dictionary> fileCapabilities(int fd)
{
    cap_t caps = cap_get_fd(fd);
    if (!caps) return std::nullopt;
    PlistValue::Dictionary names;
    for (cap_value_t value = 0; value < static_cast<cap_value_t>(cap_max_bits()); ++value) {
        cap_flag_value_t permitted = CAP_CLEAR, inheritable = CAP_CLEAR;
        cap_get_flag(caps, value, CAP_PERMITTED, &permitted);
        cap_get_flag(caps, value, CAP_INHERITABLE, &inheritable);
        if (permitted != CAP_SET && inheritable != CAP_SET) continue;
        if (char* name = cap_to_name(value)) {
            names.emplace(name, PlistValue::boolean(true));
            cap_free(name);
        }
    }
    cap_free(caps);
    if (names.empty()) return std::nullopt;
    return names;
}

DpkgCodeSignatureReader::FileStamp stampOf(const struct stat& st)
{
    return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), static_cast<uint64_t>(st.st_size),
            static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec,
            static_cast<int64_t>(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec};
}

bool sameFile(const std::string& a, const struct stat& b)
{
    struct stat st{};
    return ::stat(a.c_str(), &st) == 0 && st.st_dev == b.st_dev && st.st_ino == b.st_ino;
}

// The names under which the package database may list a file: as given,
// with its links resolved, and across the merged-/usr aliases (/bin and
// /usr/bin) when both name the same file.
std::vector<std::string> candidatePaths(const std::string& path, const struct stat& file)
{
    std::vector<std::string> out{path};
    if (char* resolved = ::realpath(path.c_str(), nullptr)) {
        if (path != resolved) out.emplace_back(resolved);
        std::free(resolved);
    }
    static constexpr std::array<std::string_view, 6> merged{"bin/", "sbin/", "lib/", "lib32/", "lib64/", "libx32/"};
    const size_t named = out.size();
    for (size_t i = 0; i < named; ++i) {
        const std::string p = out[i];
        for (const auto dir : merged) {
            std::string alias;
            if (p.starts_with("/usr/") && std::string_view(p).substr(5).starts_with(dir)) alias = p.substr(4);
            else if (std::string_view(p).substr(1).starts_with(dir)) alias = "/usr" + p;
            if (!alias.empty() && std::find(out.begin(), out.end(), alias) == out.end() && sameFile(alias, file))
                out.push_back(std::move(alias));
        }
    }
    return out;
}

}  // namespace

DpkgCodeSignatureReader::DpkgCodeSignatureReader() : DpkgCodeSignatureReader(Options{}) {}
DpkgCodeSignatureReader::DpkgCodeSignatureReader(Options options) : options_(std::move(options)) {}
DpkgCodeSignatureReader::~DpkgCodeSignatureReader() = default;

DpkgCodeSignatureReader& DpkgCodeSignatureReader::shared()
{
    static DpkgCodeSignatureReader reader;
    return reader;
}

uint64_t DpkgCodeSignatureReader::indexBuilds() const
{
    std::lock_guard lock(mutex_);
    return generation_;
}

std::shared_ptr<const DpkgCodeSignatureReader::Index> DpkgCodeSignatureReader::currentIndex(uint64_t& generation)
{
    // dpkg rewrites its status file after every change, so a changed status
    // file means the recorded checksums may have changed too.
    struct stat st{};
    FileStamp stamp;
    if (::stat(options_.statusFile.c_str(), &st) == 0) stamp = stampOf(st);
    std::lock_guard lock(mutex_);
    if (index_ && stamp == statusStamp_) {
        generation = generation_;
        return index_;
    }
    auto index = std::make_shared<Index>();
    std::map<std::string, size_t> packageIndex;
    const auto status = AtomicFile::read(options_.statusFile, maxListBytes);
    const auto installed = status ? DpkgDatabase::parseStatus(status->bytes)
                                        : std::map<std::string, DpkgDatabase::Package>{};
    if (DIR* dir = ::opendir(options_.infoFolder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const auto name = DpkgDatabase::packageName(entry->d_name);
            if (!name) continue;
            const auto list = AtomicFile::read(options_.infoFolder + "/" + entry->d_name, maxListBytes);
            if (!list) continue;
            auto [it, added] = packageIndex.try_emplace(*name, index->packages.size());
            if (added) {
                const auto known = installed.find(*name);
                index->packages.push_back(known != installed.end() ? known->second
                                                                   : DpkgDatabase::Package{*name, {}, false});
            }
            for (const auto& [path, md5] : DpkgDatabase::parseMd5sums(list->bytes))
                index->entries.push_back({Index::hash(path), static_cast<uint32_t>(it->second), digestFromHex(md5)});
        }
        ::closedir(dir);
    }
    std::stable_sort(index->entries.begin(), index->entries.end(),
                     [](const Index::Entry& a, const Index::Entry& b) { return a.pathHash < b.pathHash; });
    index_ = std::move(index);
    statusStamp_ = stamp;
    ++generation_;
    verdicts_.clear();
    generation = generation_;
    return index_;
}

CodeSignatureSummary DpkgCodeSignatureReader::read(const std::string& path)
{
    using Status = CodeSignatureSummary::Status;
    if (path.empty() || path.front() != '/') return {Status::unreadable};
    const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat st{};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return {Status::unreadable};
    const FileStamp stamp = stampOf(st);

    uint64_t generation = 0;
    const auto index = currentIndex(generation);
    {
        std::lock_guard lock(mutex_);
        if (const auto it = verdicts_.find(path);
            it != verdicts_.end() && it->second.stamp == stamp && it->second.indexGeneration == generation)
            return it->second.summary;
    }

    std::vector<Index::Entry> recorded;
    for (const auto& candidate : candidatePaths(path, st))
        for (const auto& entry : index->find(candidate)) recorded.push_back(entry);

    CodeSignatureSummary summary{Status::unsigned_};
    if (!recorded.empty()) {
        const auto digest = md5OfFile(fd.get());
        if (!digest) return {Status::unreadable};
        const auto match = std::find_if(recorded.begin(), recorded.end(),
                                        [&](const Index::Entry& e) { return e.md5 == *digest; });
        const auto& package = index->packages[(match != recorded.end() ? *match : recorded.front()).package];
        const std::string authority =
            "Debian package " + package.name + (package.version.empty() ? "" : " " + package.version);
        if (match != recorded.end()) {
            summary = CodeSignatureSummary::fromSigningInformation(package.name, std::nullopt, std::nullopt,
                                                                   {authority}, fileCapabilities(fd.get()),
                                                                   package.essential);
        } else {
            summary = {Status::invalid, package.name, std::nullopt, authority};
        }
    }

    std::lock_guard lock(mutex_);
    if (generation == generation_) {
        if (verdicts_.size() >= maxCachedVerdicts) verdicts_.clear();
        verdicts_.insert_or_assign(path, Verdict{stamp, generation, summary});
    }
    return summary;
}

}  // namespace zentrol
