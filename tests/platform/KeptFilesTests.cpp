// Kernel files and folders kept open and read again from their start.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>

#include "platform/linux/KeptFiles.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

namespace zentrol {
namespace {

namespace fs = std::filesystem;

// A file rewritten where it is reads as it is now, longer or shorter, past a
// page or empty; and one that isn't there yet is read once it is.
TEST(KeptFile, ReadsWhatTheFileHoldsNow)
{
    test::TempDir dir;
    const std::string path = dir.file("value");
    KeptFile one(path, KeptFile::Records::one);
    KeptFile many(path, KeptFile::Records::many);
    std::string text = "left over";
    EXPECT_EQ(one.read(text), ENOENT);
    EXPECT_EQ(text, "");

    for (const std::string& contents : {std::string("first\n"), std::string("a longer second value\n"),
                                        std::string(10000, 'x') + "\n", std::string(), std::string("3\n")}) {
        SCOPED_TRACE(contents.size());
        test::writeFile(path, contents);
        EXPECT_EQ(one.read(text), 0);
        EXPECT_EQ(text, contents);
        EXPECT_EQ(many.read(text), 0);
        EXPECT_EQ(text, contents);
    }
}

// The descriptor stays on the file it opened until a read through it fails
// (its process is gone); then the path is opened afresh, once.
TEST(KeptFile, OpensThePathAfreshWhenTheKeptDescriptorFails)
{
    auto first = std::make_unique<test::ChildProcess>(std::vector<std::string>{"sleep", "60"});
    auto second = std::make_unique<test::ChildProcess>(std::vector<std::string>{"sleep", "60"});
    ASSERT_TRUE(first->started() && second->started());
    const auto statOf = [](pid_t pid) { return "/proc/" + std::to_string(pid) + "/stat"; };
    const auto startsWith = [](const std::string& text, pid_t pid) {
        return text.starts_with(std::to_string(pid) + " (");
    };

    test::TempDir dir;
    const std::string link = dir.file("process");
    fs::create_symlink(statOf(first->pid()), link);
    KeptFile file(link);
    std::string text;
    ASSERT_EQ(file.read(text), 0);
    EXPECT_TRUE(startsWith(text, first->pid())) << text;

    fs::remove(link);
    fs::create_symlink(statOf(second->pid()), link);
    ASSERT_EQ(file.read(text), 0);
    EXPECT_TRUE(startsWith(text, first->pid())) << "still the file it opened: " << text;

    first.reset();
    ASSERT_EQ(file.read(text), 0);
    EXPECT_TRUE(startsWith(text, second->pid())) << text;

    second.reset();
    EXPECT_EQ(file.read(text), ENOENT) << "gone, and not there when looked up again";
    EXPECT_EQ(text, "");
    EXPECT_EQ(file.reread(text), EBADF) << "nothing is kept after a failure";
}

std::vector<std::string> names(const std::vector<KeptFolder::Entry>& entries)
{
    std::vector<std::string> names;
    for (const auto& entry : entries) names.push_back(entry.name);
    std::sort(names.begin(), names.end());
    return names;
}

// Entries that come and go show at the next listing; an entry made anew
// under a name is told apart by its inode; a folder removed and made again
// is listed again.
TEST(KeptFolder, ListsWhatTheFolderHoldsNow)
{
    test::TempDir dir;
    const std::string path = dir.file("folder");
    KeptFolder folder(path);
    std::vector<KeptFolder::Entry> entries{{"left over", 1}};
    EXPECT_EQ(folder.list(entries), ENOENT);
    EXPECT_TRUE(entries.empty());

    fs::create_directories(path + "/a");
    fs::create_directories(path + "/b");
    ASSERT_EQ(folder.list(entries), 0);
    EXPECT_EQ(names(entries), (std::vector<std::string>{"a", "b"}));
    const auto inodeOf = [&](const std::string& name) {
        const auto entry = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.name == name; });
        return entry == entries.end() ? uint64_t{0} : entry->inode;
    };
    const uint64_t oldB = inodeOf("b");

    // The new b is made while the old one still holds its inode.
    fs::create_directories(path + "/b.new");
    fs::remove(path + "/b");
    fs::rename(path + "/b.new", path + "/b");
    fs::remove(path + "/a");
    test::writeFile(path + "/c", "");
    ASSERT_EQ(folder.list(entries), 0);
    EXPECT_EQ(names(entries), (std::vector<std::string>{"b", "c"}));
    EXPECT_NE(inodeOf("b"), oldB);
    EXPECT_NE(inodeOf("b"), 0u);

    fs::remove_all(path);
    EXPECT_EQ(folder.list(entries), ENOENT);
    fs::create_directories(path + "/d");
    ASSERT_EQ(folder.list(entries), 0);
    EXPECT_EQ(names(entries), (std::vector<std::string>{"d"}));
}

}  // namespace
}  // namespace zentrol
