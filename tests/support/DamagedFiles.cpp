#include "tests/support/DamagedFiles.h"

#include <sys/stat.h>

#include <filesystem>
#include <memory>

#include "tests/support/HugeFiles.h"
#include "tests/support/TestSupport.h"

namespace zentrol::test {

namespace fs = std::filesystem;

std::string binaryBytes(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 151 + 7) % 256);
    return bytes;
}

FileTree filesUnder(const std::string& root)
{
    FileTree files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        struct stat st{};
        if (::lstat(entry.path().c_str(), &st) != 0) continue;
        const auto mode = static_cast<unsigned>(st.st_mode & 07777);
        if (S_ISLNK(st.st_mode)) files[entry.path().string()] = {"-> " + fs::read_symlink(entry.path()).string(), mode};
        else if (S_ISFIFO(st.st_mode)) files[entry.path().string()] = {"|", mode};
        else if (S_ISDIR(st.st_mode)) files[entry.path().string()] = {"/", mode};
        else if (static_cast<uint64_t>(st.st_size) > (1u << 30)) {
            // A huge file by its size and written blocks, never read whole.
            const auto sparse = SparseFile::of(entry.path().string());
            files[entry.path().string()] = {"huge: " + std::to_string(sparse.size) + " bytes, " + sparse.head +
                                                (sparse.writtenPastHead ? ", written past its hole" : ""),
                                            mode};
        } else {
            files[entry.path().string()] = {readFile(entry.path().string()), mode};
        }
    }
    return files;
}

std::vector<std::string> differences(const FileTree& a, const FileTree& b, const std::string& except)
{
    std::vector<std::string> paths;
    const auto excepted = [&](const std::string& path) { return !except.empty() && path.starts_with(except); };
    for (const auto& [path, contents] : a)
        if (const auto other = b.find(path); (other == b.end() || other->second != contents) && !excepted(path))
            paths.push_back(path);
    for (const auto& [path, contents] : b)
        if (!a.contains(path) && !excepted(path)) paths.push_back(path);
    return paths;
}

FileDamage bytesDamage(const char* name, std::function<std::string(const std::string& sound)> bytes)
{
    auto written = std::make_shared<std::string>();
    return {name,
            [=](const std::string& path, const std::string&) {
                *written = bytes(readFile(path));
                writeFile(path, *written);
            },
            [=](const std::string& kept, const std::string&) {
                return fs::is_regular_file(fs::symlink_status(kept)) && readFile(kept) == *written;
            }};
}

FileDamage folderInItsPlace()
{
    return {"a folder in its place",
            [](const std::string& path, const std::string&) {
                fs::remove(path);
                fs::create_directory(path);
                writeFile(path + "/inside", "a file of the folder");
            },
            [](const std::string& kept, const std::string&) {
                return fs::is_directory(fs::symlink_status(kept)) && readFile(kept + "/inside") == "a file of the folder";
            }};
}

FileDamage pipeInItsPlace()
{
    return {"a pipe in its place",
            [](const std::string& path, const std::string&) {
                fs::remove(path);
                (void)::mkfifo(path.c_str(), 0600);
            },
            [](const std::string& kept, const std::string&) { return fs::is_fifo(fs::symlink_status(kept)); }};
}

std::vector<FileDamage> fileDamages(std::vector<FileDamage> extra)
{
    std::vector<FileDamage> all{
        bytesDamage("garbage", [](const std::string&) { return std::string("this is not what Zentrol wrote\n"); }),
        bytesDamage("half of it", [](const std::string& sound) { return sound.substr(0, sound.size() / 2); }),
        bytesDamage("binary bytes", [](const std::string&) { return binaryBytes(); }),
        folderInItsPlace(),
        {"a link to nothing",
         [](const std::string& path, const std::string&) {
             fs::remove(path);
             fs::create_symlink("/nowhere/zentrol-stored-file", path);
         },
         [](const std::string& kept, const std::string&) {
             std::error_code error;
             return fs::read_symlink(kept, error) == "/nowhere/zentrol-stored-file";
         }},
        // Another file of the user's, which is never written through the link.
        {"a link to another file",
         [](const std::string& path, const std::string& elsewhere) {
             fs::rename(path, elsewhere);
             fs::create_symlink(elsewhere, path);
         },
         [](const std::string& kept, const std::string& elsewhere) {
             std::error_code error;
             return fs::read_symlink(kept, error) == elsewhere;
         }},
        pipeInItsPlace(),
    };
    for (FileDamage& damage : extra) all.push_back(std::move(damage));
    return all;
}

}  // namespace zentrol::test
