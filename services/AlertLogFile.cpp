#include "services/AlertLogFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "core/common/AtomicFile.h"
#include "core/common/StoredDamage.h"
#include "core/common/ZentrolPaths.h"

namespace zentrol {

namespace {

// Whether the file exists and its last byte is something other than a line feed.
bool endsTorn(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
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
    Loaded loaded;
    constexpr std::string_view what = "alert log";
    auto contents = AtomicFile::readStored(path, maxFileBytes);
    if (!contents) {
        // No permission, a folder or a link to nothing in its place, or far
        // more than a log holds: kept, and the next alert starts a fresh log.
        if (contents.error().code == ENOENT) return loaded;
        const std::string reason = StoredDamage::reason(contents.error());
        const auto kept = AtomicFile::keepAside(path);
        loaded.damage = kept ? StoredDamage::kept(what, "starting a new one", *kept, reason)
                             : StoredDamage::left(what, path, "logging no alerts until it is moved", false, reason);
        return loaded;
    }
    const std::string bytes = std::move(contents->bytes);
    auto decoded = AlertLog::decodeLines(bytes);
    loaded.entries = AlertLog::prune(decoded, now);
    size_t lines = 0;
    for (size_t start = 0; start < bytes.size();) {
        const size_t end = std::min(bytes.find('\n', start), bytes.size());
        if (end > start) ++lines;
        start = end + 1;
    }
    const bool torn = !bytes.empty() && bytes.back() != '\n';
    if (lines > decoded.size()) {
        // Lines it can't read are never dropped: the whole file is kept
        // first, then the readable alerts are written back.
        const auto kept = AtomicFile::keepCopyAside(path);
        if (!kept) {
            loaded.damage = StoredDamage::left(what, path, "showing the alerts it could read");
            return loaded;
        }
        loaded.damage = decoded.empty() ? StoredDamage::kept(what, "starting a new one", *kept)
                                        : StoredDamage::partlyKept(what, "keeping the alerts it could read", *kept);
    }
    if (!bytes.empty() && (torn || lines > decoded.size() || loaded.entries.size() < decoded.size()))
        loaded.rewritten =
            AtomicFile::write(path, AlertLog::encode(loaded.entries), AtomicFile::modeOf(path).value_or(0600)).hasValue();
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
