#include "services/AlertLogFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "core/common/AtomicFile.h"
#include "core/common/ZentrolPaths.h"

namespace zentrol {

namespace {

// Whether the file exists and its last byte is something other than a line feed.
bool endsTorn(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const off_t size = ::lseek(fd, 0, SEEK_END);
    char last = '\n';
    const bool torn = size > 0 && ::pread(fd, &last, 1, size - 1) == 1 && last != '\n';
    ::close(fd);
    return torn;
}

}  // namespace

AlertLogFile::Loaded AlertLogFile::load(const std::string& path, Date now)
{
    auto contents = AtomicFile::read(path);
    const std::string bytes = contents ? std::move(contents->bytes) : std::string();
    auto decoded = AlertLog::decodeLines(bytes);
    Loaded loaded;
    loaded.entries = AlertLog::prune(decoded, now);
    const bool torn = !bytes.empty() && bytes.back() != '\n';
    if (!bytes.empty() && (torn || loaded.entries.size() < decoded.size()))
        loaded.rewritten = AtomicFile::write(path, AlertLog::encode(loaded.entries)).hasValue();
    return loaded;
}

void AlertLogFile::appendLine(const std::string& path, const std::string& line)
{
    if (line.empty()) return;
    if (::access(path.c_str(), F_OK) != 0) (void)AtomicFile::createDirectories(ZentrolPaths::folderOf(path));
    // A torn last line (a crash mid-write) keeps its bytes; the new entry
    // starts on a line of its own so both can be told apart on the next read.
    const std::string bytes = endsTorn(path) ? "\n" + line : line;
    (void)AtomicFile::append(path, bytes, 0600);
}

void AlertLogFile::remove(const std::string& path) { (void)::unlink(path.c_str()); }

}  // namespace zentrol
