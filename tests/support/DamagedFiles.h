#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace zentrol::test {

// Bytes no stored file of Zentrol's holds: every byte value, NULs included.
std::string binaryBytes(size_t size = 4096);

// Every file, folder, link and pipe under `root` by path: its bytes ("/" for
// a folder, "|" for a pipe, "-> TARGET" for a link, the size and the written
// blocks of a huge file, which is never read whole) and its mode.
using FileTree = std::map<std::string, std::pair<std::string, unsigned>>;
FileTree filesUnder(const std::string& root);
// The paths whose bytes or mode differ, or that only one side has; none
// that starts with `except` when one is given.
std::vector<std::string> differences(const FileTree& a, const FileTree& b, const std::string& except = {});

// One way a stored file can be damaged: `apply` damages the sound file at a
// path (`elsewhere`, a path beside it that holds nothing, is there for a
// link to another file), and `keptAsItWas` checks what was kept at another
// path.
struct FileDamage {
    const char* name;
    std::function<void(const std::string& path, const std::string& elsewhere)> apply;
    std::function<bool(const std::string& kept, const std::string& elsewhere)> keptAsItWas;
};
// A folder with a file inside, or a pipe, in the file's place.
FileDamage folderInItsPlace();
FileDamage pipeInItsPlace();
// `bytes`, made from the sound file's, written over it.
FileDamage bytesDamage(const char* name, std::function<std::string(const std::string& sound)> bytes);
// Garbage, half of it, binary bytes, a folder, a link to nothing, a link to
// another file and a pipe in its place, then `extra`.
std::vector<FileDamage> fileDamages(std::vector<FileDamage> extra = {});

}  // namespace zentrol::test
