#include "core/common/StoredDamage.h"

#include <cerrno>

#include "core/common/AtomicFile.h"
#include "core/common/ZentrolPaths.h"

namespace zentrol {
namespace {

std::string quotedText(std::string_view text) { return "“" + std::string(text) + "”"; }

std::string opening(std::string_view what, std::string_view instead)
{
    return "Zentrol couldn’t read its " + std::string(what) + " and is " + std::string(instead) + ".";
}

std::string because(std::string_view reason) { return reason.empty() ? std::string() : " " + std::string(reason); }

}  // namespace

std::string StoredDamage::kept(std::string_view what, std::string_view instead, std::string_view keptAs,
                               std::string_view reason)
{
    return opening(what, instead) + because(reason) + " It was kept as " + quotedText(keptAs) + ".";
}

std::string StoredDamage::kept(std::string_view what, std::string_view instead, const std::vector<std::string>& keptAs)
{
    std::string places;
    for (size_t i = 0; i < keptAs.size(); ++i)
        places += std::string(i == 0 ? "" : i + 1 == keptAs.size() ? " and " : ", ") + quotedText(keptAs[i]);
    return opening(what, instead) + " It was kept as " + places + ".";
}

std::string StoredDamage::partlyKept(std::string_view what, std::string_view instead, std::string_view keptAs)
{
    return "Zentrol couldn’t read part of its " + std::string(what) + " and is " + std::string(instead) +
           ". The whole file was kept as " + quotedText(keptAs) + ".";
}

std::string StoredDamage::left(std::string_view what, std::string_view path, std::string_view instead, bool plural,
                               std::string_view reason)
{
    return "Zentrol couldn’t read its " + std::string(what) + " " + quotedText(path) + " and is " + std::string(instead) +
           "." + because(reason) + (plural ? " They were left as they are." : " It was left as it is.");
}

std::string StoredDamage::partlyLeft(std::string_view what, std::string_view path, std::string_view instead)
{
    return "Zentrol couldn’t read part of its " + std::string(what) + " " + quotedText(path) + " and is " +
           std::string(instead) + ". It was left as it is.";
}

std::string StoredDamage::keptInSettings(std::string_view what, std::string_view instead, std::string_view key,
                                         bool plural, bool partly)
{
    return (partly ? "Zentrol couldn’t read part of its " + std::string(what) + " and is " + std::string(instead) + "."
                   : opening(what, instead)) +
           (plural ? " They were" : " It was") + " kept in the settings as " + quotedText(key) + ".";
}

std::string StoredDamage::whyNotWritten(const FileError& error)
{
    const std::string folder = quotedText(ZentrolPaths::folderOf(error.path));
    switch (error.code) {
    case ENOSPC:
    case EDQUOT: return "the disk that holds " + folder + " is full";
    case EROFS: return "the disk that holds " + folder + " is read-only";
    case EACCES:
    case EPERM:
        if (error.operation == FileError::writeToFile) return "you don’t have permission to write to " + quotedText(error.path);
        return "you don’t have permission to write in " + folder;
    default: break;
    }
    std::string text = error.message();
    if (!text.empty() && text.back() == '.') text.pop_back();
    // "Couldn’t …" reads on after the colon.
    if (text.starts_with("C")) text[0] = 'c';
    return text;
}

std::string StoredDamage::reason(const FileError& error)
{
    if (error.code != EFBIG || error.limit == 0) return {};
    return "The file is too large to read (over " + error.limitText() + ").";
}

std::string StoredDamage::reason(const std::optional<FileError>& error)
{
    return error ? reason(*error) : std::string();
}

std::string StoredDamage::notSaved(std::string_view what, const FileError& error, std::string_view meanwhile)
{
    return "Zentrol couldn’t save its " + std::string(what) + ": " + whyNotWritten(error) + ". " + std::string(meanwhile);
}

}  // namespace zentrol
