#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zentrol {

struct FileError;

// The sentences that tell the user about stored data Zentrol could not read:
// what it was, what is used in its place, and where its bytes are now.
// `what` follows "its" ("settings file", "history"); `instead` follows "is"
// ("using the default settings").
struct StoredDamage {
    // "Zentrol couldn’t read its history and is recording a new one. It was kept as “…”."
    // A `reason` ("The file is too large to read.") comes before where it is.
    static std::string kept(std::string_view what, std::string_view instead, std::string_view keptAs,
                            std::string_view reason = {});
    // More than one file: "… It was kept as “…” and “…”."
    static std::string kept(std::string_view what, std::string_view instead, const std::vector<std::string>& keptAs);
    // "Zentrol couldn’t read part of its history and is using the part it could read. The whole file was kept as “…”."
    static std::string partlyKept(std::string_view what, std::string_view instead, std::string_view keptAs);
    // "Zentrol couldn’t read its settings file “…” and is using the default settings. It was left as it is."
    static std::string left(std::string_view what, std::string_view path, std::string_view instead, bool plural = false,
                            std::string_view reason = {});
    // "Zentrol couldn’t read part of its history “…” and is showing the part it could read. It was left as it is."
    static std::string partlyLeft(std::string_view what, std::string_view path, std::string_view instead);
    // A value of the settings with a format of its own, copied to another key.
    // "Zentrol couldn’t read its alert rules and is …. They were kept in the settings as “….unreadable”."
    static std::string keptInSettings(std::string_view what, std::string_view instead, std::string_view key,
                                      bool plural, bool partly = false);
    // A write that failed, what it means meanwhile:
    // "Zentrol couldn’t save its settings: the disk that holds “…” is full. Your changes apply until Zentrol quits."
    static std::string notSaved(std::string_view what, const FileError& error, std::string_view meanwhile);
    // Why a write failed, as the middle of that sentence.
    static std::string whyNotWritten(const FileError& error);
    // Why a read failed, where the user is told more than that it failed:
    // "The file is too large to read (over 64 MB)." for a file past its
    // limit; empty for any other failure.
    static std::string reason(const FileError& error);
    static std::string reason(const std::optional<FileError>& error);
};

}  // namespace zentrol
