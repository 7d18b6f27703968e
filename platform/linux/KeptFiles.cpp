#include "platform/linux/KeptFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <utility>

namespace zentrol {
namespace {

int readWhole(int fd, std::string& into, KeptFile::Records records)
{
    into.resize(into.capacity() < 4096 ? 4096 : into.capacity());
    size_t filled = 0;
    while (true) {
        if (filled == into.size()) into.resize(into.size() * 2);
        const ssize_t n = ::pread(fd, into.data() + filled, into.size() - filled, static_cast<off_t>(filled));
        if (n < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            into.clear();
            return error;
        }
        filled += static_cast<size_t>(n);
        if (n == 0 || (records == KeptFile::Records::one && filled < into.size())) break;
    }
    into.resize(filled);
    return 0;
}

}  // namespace

KeptFile::KeptFile(std::string path, Records records) : path_(std::move(path)), records_(records) {}

KeptFile::~KeptFile() { close(); }

KeptFile::KeptFile(KeptFile&& other) noexcept
    : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)), records_(other.records_)
{
}

KeptFile& KeptFile::operator=(KeptFile&& other) noexcept
{
    if (this != &other) {
        close();
        path_ = std::move(other.path_);
        fd_ = std::exchange(other.fd_, -1);
        records_ = other.records_;
    }
    return *this;
}

void KeptFile::close()
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

int KeptFile::read(std::string& into)
{
    if (reread(into) == 0) return 0;
    return reopen(into);
}

int KeptFile::reread(std::string& into)
{
    if (fd_ < 0) {
        into.clear();
        return EBADF;
    }
    const int error = readWhole(fd_, into, records_);
    if (error != 0) close();
    return error;
}

int KeptFile::open()
{
    if (fd_ >= 0) return 0;
    fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    return fd_ < 0 ? errno : 0;
}

int KeptFile::reopen(std::string& into)
{
    close();
    if (const int error = open(); error != 0) {
        into.clear();
        return error;
    }
    // A file that opens but can't be read is opened again next time, as
    // it would be without a kept descriptor.
    return reread(into);
}

KeptFolder::KeptFolder(std::string path) : path_(std::move(path)) {}

KeptFolder::~KeptFolder() { close(); }

KeptFolder::KeptFolder(KeptFolder&& other) noexcept
    : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)), buffer_(std::move(other.buffer_))
{
}

KeptFolder& KeptFolder::operator=(KeptFolder&& other) noexcept
{
    if (this != &other) {
        close();
        path_ = std::move(other.path_);
        fd_ = std::exchange(other.fd_, -1);
        buffer_ = std::move(other.buffer_);
    }
    return *this;
}

void KeptFolder::close()
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

int KeptFolder::list(std::vector<Entry>& into)
{
    if (fd_ >= 0 && listOpen(into) == 0) return 0;
    close();
    fd_ = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) {
        into.clear();
        return errno;
    }
    const int error = listOpen(into);
    if (error != 0) close();
    return error;
}

int KeptFolder::listOpen(std::vector<Entry>& into)
{
    into.clear();
    if (::lseek(fd_, 0, SEEK_SET) != 0) return errno;
    if (buffer_.empty()) buffer_.resize(16384);
    while (true) {
        const ssize_t n = ::getdents64(fd_, buffer_.data(), buffer_.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            into.clear();
            return error;
        }
        if (n == 0) return 0;
        for (ssize_t at = 0; at < n;) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer_.data() + at);
            at += entry->d_reclen;
            const std::string_view name(entry->d_name);
            if (name == "." || name == "..") continue;
            into.push_back(Entry{std::string(name), static_cast<uint64_t>(entry->d_ino)});
        }
    }
}

}  // namespace zentrol
