#include "core/common/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/common/ZentrolPaths.h"

namespace zentrol {
namespace {

std::string baseName(std::string_view path)
{
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

Unexpected<FileError> makeError(int code, const std::string& path, const char* operation)
{
    return Unexpected{FileError{code, path, operation}};
}

Unexpected<FileError> tooLarge(const std::string& path, uint64_t maxBytes)
{
    return Unexpected{FileError{EFBIG, path, "read", maxBytes}};
}

bool writeAll(int fd, std::string_view bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Hands an open file to `take` in pieces until its end or until `take`
// declines one, and closes it.
Expected<void, FileError> readPieces(int fd, const std::string& path, const std::function<bool(std::string_view)>& take)
{
    char piece[AtomicFile::pieceBytes];
    while (true) {
        const ssize_t n = ::read(fd, piece, sizeof piece);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int code = errno;
            ::close(fd);
            return makeError(code, path, "read");
        }
        if (n == 0 || !take(std::string_view(piece, static_cast<size_t>(n)))) break;
    }
    ::close(fd);
    return {};
}

// Reads an open file to its end or the cap, and closes it.
Expected<FileContents, FileError> readFrom(int fd, const std::string& path, uint64_t maxBytes)
{
    FileContents result;
    std::string& bytes = result.bytes;
    const auto read = readPieces(fd, path, [&](std::string_view piece) {
        const uint64_t room = maxBytes - bytes.size();
        if (piece.size() > room) {
            bytes.append(piece.substr(0, static_cast<size_t>(room)));
            result.truncated = true;
            return false;
        }
        bytes.append(piece);
        return true;
    });
    if (!read) return Unexpected{read.error()};
    return result;
}

}  // namespace

std::string FileError::message() const
{
    std::string text = "Couldn’t " + (operation.empty() ? std::string("use") : operation) + " “" + path + "”";
    if (code == ENOLINK) text += ": it is a link to something that isn’t there";
    else if (code == ENODEV) text += ": it isn’t a regular file";
    else if (code == EFBIG && limit > 0) text += ": it is larger than " + limitText();
    else if (code != 0) text += ": " + std::string(std::strerror(code));
    return text + ".";
}

std::string FileError::limitText() const
{
    if (limit >= (1u << 20)) return std::to_string(limit >> 20) + " MB";
    if (limit >= 1024) return std::to_string(limit >> 10) + " KB";
    return std::to_string(limit) + (limit == 1 ? " byte" : " bytes");
}

Expected<void, FileError> AtomicFile::write(const std::string& path, std::string_view bytes, mode_t mode)
{
    std::string temp = ZentrolPaths::folderOf(path) + "/." + baseName(path) + ".tmp-XXXXXX";
    std::vector<char> buffer(temp.begin(), temp.end());
    buffer.push_back('\0');
    const int fd = ::mkostemp(buffer.data(), O_CLOEXEC);
    if (fd < 0) return makeError(errno, path, "create a temporary file for");
    temp.assign(buffer.data());

    auto fail = [&](const char* operation) {
        const int code = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        return makeError(code, path, operation);
    };
    if (::fchmod(fd, mode) != 0) return fail("set the permissions of");
    if (!writeAll(fd, bytes)) return fail("write");
    if (::fsync(fd) != 0) return fail("flush");
    if (::close(fd) != 0) {
        const int code = errno;
        ::unlink(temp.c_str());
        return makeError(code, path, "write");
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int code = errno;
        ::unlink(temp.c_str());
        return makeError(code, path, "replace");
    }
    // Make the rename itself durable.
    const int dirFd = ::open(ZentrolPaths::folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return {};
}

Expected<void, FileError> AtomicFile::writeThroughOwnLink(const std::string& path, std::string_view bytes, mode_t mode)
{
    if (const auto target = ownLinkTarget(path)) return write(*target, bytes, modeOf(*target).value_or(mode));
    if (auto refused = othersFileBehindOwnLink(path)) return Unexpected{std::move(*refused)};
    return write(path, bytes, mode);
}

std::optional<FileError> AtomicFile::othersFileBehindOwnLink(const std::string& path)
{
    struct stat link{};
    if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode) || link.st_uid != ::geteuid()) return std::nullopt;
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) return std::nullopt;
    const std::string target(resolved);
    std::free(resolved);
    struct stat file{};
    if (::lstat(target.c_str(), &file) != 0 || !S_ISREG(file.st_mode) || file.st_uid == ::geteuid()) return std::nullopt;
    // A replace needs the folder; a user who may write there still may not
    // take another owner's file.
    const bool folderWritable = ::access(ZentrolPaths::folderOf(target).c_str(), W_OK) == 0;
    return FileError{EACCES, target, folderWritable ? std::string(FileError::writeToFile) : std::string("write")};
}

std::optional<std::string> AtomicFile::ownLinkTarget(const std::string& path)
{
    struct stat link{};
    if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode) || link.st_uid != ::geteuid()) return std::nullopt;
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) return std::nullopt;
    std::string target(resolved);
    std::free(resolved);
    struct stat file{};
    if (::lstat(target.c_str(), &file) != 0 || !S_ISREG(file.st_mode) || file.st_uid != ::geteuid())
        return std::nullopt;
    return target;
}

Expected<void, FileError> AtomicFile::append(const std::string& path, std::string_view bytes, mode_t mode)
{
    // Without waiting: a pipe nobody reads fails the open (ENXIO), a device
    // is refused below.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, mode);
    if (fd < 0) return makeError(errno == ENXIO ? ENODEV : errno, path, "open");
    struct stat st{};
    if (::fstat(fd, &st) != 0) {
        const int code = errno;
        ::close(fd);
        return makeError(code, path, "read the size of");
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return makeError(ENODEV, path, "append to");
    }
    if (!writeAll(fd, bytes)) {
        const int code = errno;
        // Keep the valid prefix: drop whatever part of the record landed.
        while (::ftruncate(fd, st.st_size) != 0 && errno == EINTR) {
        }
        ::close(fd);
        return makeError(code, path, "append to");
    }
    if (::close(fd) != 0) return makeError(errno, path, "append to");
    return {};
}

Expected<FileContents, FileError> AtomicFile::read(const std::string& path, uint64_t maxBytes)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return makeError(errno, path, "open");
    return readFrom(fd, path, maxBytes);
}

namespace {

// Opens a stored file without waiting and checks what it is and its size.
Expected<int, FileError> openStored(const std::string& path, uint64_t maxBytes)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        const int code = errno;
        struct stat link{};
        if (code == ENOENT && ::lstat(path.c_str(), &link) == 0) return makeError(ENOLINK, path, "open");
        return makeError(code, path, "open");
    }
    struct stat st{};
    if (::fstat(fd, &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
        ::close(fd);
        return makeError(ENODEV, path, "read");
    }
    // Decided from what was opened, before a byte is read.
    if (S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) > maxBytes) {
        ::close(fd);
        return tooLarge(path, maxBytes);
    }
    return fd;
}

}  // namespace

Expected<uint64_t, FileError> AtomicFile::readStoredInPieces(const std::string& path, uint64_t maxBytes,
                                                            const std::function<bool(std::string_view piece)>& take)
{
    const auto opened = openStored(path, maxBytes);
    if (!opened) return Unexpected{opened.error()};
    uint64_t done = 0;
    bool grown = false;
    const auto read = readPieces(*opened, path, [&](std::string_view piece) {
        // A file that grows while it is read is no smaller for it.
        if (piece.size() > maxBytes - done) {
            grown = true;
            return false;
        }
        done += piece.size();
        return take(piece);
    });
    if (!read) return Unexpected{read.error()};
    if (grown) return tooLarge(path, maxBytes);
    return done;
}

Expected<FileContents, FileError> AtomicFile::readStored(const std::string& path, uint64_t maxBytes)
{
    FileContents result;
    const auto read = readStoredInPieces(path, maxBytes, [&](std::string_view piece) {
        result.bytes.append(piece);
        return true;
    });
    if (!read) return Unexpected{read.error()};
    return result;
}

Expected<void, FileError> AtomicFile::createDirectories(const std::string& path, mode_t mode)
{
    if (path.empty()) return {};
    std::string partial;
    size_t pos = 0;
    while (pos <= path.size()) {
        const size_t next = path.find('/', pos);
        const size_t end = next == std::string::npos ? path.size() : next;
        partial = path.substr(0, end);
        if (!partial.empty() && ::mkdir(partial.c_str(), mode) != 0 && errno != EEXIST)
            return makeError(errno, partial, "create the folder");
        if (next == std::string::npos) break;
        pos = next + 1;
    }
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) return makeError(errno, path, "create the folder");
    if (!S_ISDIR(st.st_mode)) return makeError(ENOTDIR, path, "create the folder");
    return {};
}

std::string AtomicFile::asideName(const std::string& path, int attempt)
{
    return path + ".unreadable" + (attempt > 1 ? "-" + std::to_string(attempt) : std::string());
}

std::vector<std::string> AtomicFile::asideCopies(const std::string& path)
{
    const std::string prefix = baseName(path) + ".unreadable";
    std::vector<std::pair<unsigned long, std::string>> found;
    DIR* d = ::opendir(ZentrolPaths::folderOf(path).c_str());
    if (!d) return {};
    while (const dirent* entry = ::readdir(d)) {
        const std::string_view name(entry->d_name);
        if (!name.starts_with(prefix)) continue;
        const std::string_view rest = name.substr(prefix.size());
        unsigned long attempt = 1;
        if (!rest.empty()) {
            // "-2", "-3", …: the names asideName gives.
            if (rest.size() < 2 || rest[0] != '-' || rest[1] == '0') continue;
            const auto [end, ec] = std::from_chars(rest.data() + 1, rest.data() + rest.size(), attempt);
            if (ec != std::errc() || end != rest.data() + rest.size() || attempt < 2) continue;
        }
        found.emplace_back(attempt, ZentrolPaths::folderOf(path) + "/" + std::string(name));
    }
    ::closedir(d);
    std::sort(found.begin(), found.end());
    std::vector<std::string> copies;
    for (auto& [attempt, copy] : found) copies.push_back(std::move(copy));
    return copies;
}

void AtomicFile::removeAsideCopies(const std::string& path)
{
    for (const std::string& copy : asideCopies(path)) {
        struct stat st{};
        if (::lstat(copy.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) ::unlink(copy.c_str());
    }
}

bool AtomicFile::holdsOtherThanRegularFile(const std::string& path)
{
    struct stat st{};
    return ::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

std::optional<mode_t> AtomicFile::modeOf(const std::string& path)
{
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return st.st_mode & 07777;
}

Expected<std::string, FileError> AtomicFile::keepAside(const std::string& path)
{
    for (int attempt = 1; attempt < 10000; ++attempt) {
        const std::string target = asideName(path, attempt);
        // No-replace, so an earlier kept file is never overwritten, even by
        // another process picking the same name.
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return target;
        if (errno != EEXIST) return makeError(errno, path, "keep aside");
    }
    return makeError(EEXIST, path, "keep aside");
}

Expected<std::string, FileError> AtomicFile::keepCopyAside(const std::string& path)
{
    const int source = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (source < 0) return makeError(errno, path, "keep a copy of");
    struct stat st{};
    if (::fstat(source, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int code = errno != 0 ? errno : EISDIR;
        ::close(source);
        return makeError(code, path, "keep a copy of");
    }
    for (int attempt = 1; attempt < 10000; ++attempt) {
        const std::string target = asideName(path, attempt);
        const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) {
            const int code = errno;
            ::close(source);
            return makeError(code, target, "create");
        }
        bool ok = ::fchmod(fd, st.st_mode & 07777) == 0;
        char chunk[65536];
        while (ok) {
            const ssize_t n = ::read(source, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                ok = n == 0;
                break;
            }
            ok = writeAll(fd, std::string_view(chunk, static_cast<size_t>(n)));
        }
        const int code = errno;
        ok = ok && ::fsync(fd) == 0;
        ok = ::close(fd) == 0 && ok;
        ::close(source);
        if (!ok) {
            ::unlink(target.c_str());
            return makeError(code, target, "write");
        }
        return target;
    }
    ::close(source);
    return makeError(EEXIST, path, "keep a copy of");
}

bool AtomicFile::isTemporarySibling(std::string_view path, std::string_view candidateName)
{
    const std::string prefix = "." + baseName(path) + ".tmp-";
    return candidateName.size() == prefix.size() + 6 && candidateName.substr(0, prefix.size()) == prefix;
}

void AtomicFile::removeStaleTemporaries(const std::string& path)
{
    const std::string dir = ZentrolPaths::folderOf(path);
    DIR* d = ::opendir(dir.c_str());
    if (!d) return;
    while (dirent* entry = ::readdir(d)) {
        if (isTemporarySibling(path, entry->d_name)) ::unlinkat(::dirfd(d), entry->d_name, 0);
    }
    ::closedir(d);
}

}  // namespace zentrol
