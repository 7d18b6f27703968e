#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/Expected.h"

namespace zentrol {

// What went wrong with a file, as the error number and a sentence for the user.
struct FileError {
    // The operation of a file the writer may not replace although it could
    // reach it: another owner's file behind the user's own link.
    static constexpr std::string_view writeToFile = "write to";

    int code = 0;
    std::string path;
    std::string operation;  // "open", "write", "rename", ...
    // With EFBIG: the size the file may have, which it is larger than.
    uint64_t limit = 0;

    std::string message() const;
    // The limit as a size: "64 MB", "64 KB", "100 bytes".
    std::string limitText() const;
};

struct FileContents {
    std::string bytes;
    bool truncated = false;  // the file was larger than the cap
};

// Whole-file and append-only writes that never leave a file half written.
struct AtomicFile {
    // Writes to a temporary file in the same folder, flushes it and renames it
    // over `path`, so a reader sees the old file or the new one, never a mix.
    static Expected<void, FileError> write(const std::string& path, std::string_view bytes, mode_t mode = 0644);
    // The same, but when `path` is a link its owner made to a regular file
    // they own, the link's target is what is replaced (a temporary file
    // beside it, then a rename, keeping its mode) and the link stays. Only
    // for files of the user's own choosing: a privileged writer never follows.
    static Expected<void, FileError> writeThroughOwnLink(const std::string& path, std::string_view bytes,
                                                         mode_t mode = 0644);
    // The regular file the user's own link at `path` leads to; none when
    // `path` is no link, or one of another owner, or leads elsewhere.
    static std::optional<std::string> ownLinkTarget(const std::string& path);
    // When `path` is the user's own link to a regular file of another owner,
    // which is never written through nor replaced by a file in the link's
    // place: why not, as a permission error on that file (or its folder,
    // when the user can't write there either).
    static std::optional<FileError> othersFileBehindOwnLink(const std::string& path);

    // Appends `bytes`; when any part fails the file is truncated back to its
    // length before the call, so it stays a valid prefix. Anything but a
    // regular file in its place is refused at once (ENODEV), never waited on.
    static Expected<void, FileError> append(const std::string& path, std::string_view bytes, mode_t mode = 0644);

    static Expected<FileContents, FileError> read(const std::string& path, uint64_t maxBytes = UINT64_MAX);
    // A file this program stores: only a missing one fails with ENOENT. A
    // link to nothing in its place fails with ENOLINK, and a device, pipe or
    // socket with ENODEV (opened without waiting, never read), so neither is
    // taken for a first run and written over. A file larger than `maxBytes`
    // (by the size of what was opened, or as it grows while it is read)
    // fails with EFBIG and that limit, before anything is read or held.
    static Expected<FileContents, FileError> readStored(const std::string& path, uint64_t maxBytes);
    // The same, handing the file to `take` in pieces of at most
    // `pieceBytes`, none of them kept: memory stays the same whatever the
    // file holds. `take` answers whether to read on. The bytes read.
    static constexpr size_t pieceBytes = 64 * 1024;
    static Expected<uint64_t, FileError> readStoredInPieces(const std::string& path, uint64_t maxBytes,
                                                           const std::function<bool(std::string_view piece)>& take);

    // mkdir -p; existing folders are fine.
    static Expected<void, FileError> createDirectories(const std::string& path, mode_t mode = 0755);

    // Keeps a file (or folder) that could not be read by renaming it to a
    // fresh sibling "NAME.unreadable", then "-2", "-3", …, never over an
    // earlier one; its bytes and mode stay as they were. Answers the new path.
    static Expected<std::string, FileError> keepAside(const std::string& path);
    // The same name, but as a copy of the file's bytes with its mode, so the
    // caller can then replace the original with the part it could read.
    static Expected<std::string, FileError> keepCopyAside(const std::string& path);
    static std::string asideName(const std::string& path, int attempt);
    // What was set aside of `path` so far (its "NAME.unreadable", "-2", …),
    // in the order they were kept.
    static std::vector<std::string> asideCopies(const std::string& path);
    // Deletes those copies, all but folders: a folder kept in a file's place
    // holds what someone put there, not a copy of the file.
    static void removeAsideCopies(const std::string& path);
    // Whether something other than a regular file stands at `path` itself
    // (a link of any kind, a folder, a pipe, a device); false when nothing does.
    static bool holdsOtherThanRegularFile(const std::string& path);
    // The permission bits of an existing file.
    static std::optional<mode_t> modeOf(const std::string& path);

    // The temporary names `write` uses for `path`, for clean-up after a crash.
    static bool isTemporarySibling(std::string_view path, std::string_view candidateName);
    static void removeStaleTemporaries(const std::string& path);
};

}  // namespace zentrol
