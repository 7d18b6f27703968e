#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/common/AtomicFile.h"
#include "tests/support/TestSupport.h"

namespace zentrol {
namespace {

using test::readFile;
using test::TempDir;

TEST(AtomicFile, WriteReplacesTheWholeFileAndLeavesNoTemporary)
{
    TempDir dir;
    const auto path = dir.file("a.json");
    ASSERT_TRUE(AtomicFile::write(path, "first"));
    ASSERT_TRUE(AtomicFile::write(path, "second", 0600));
    EXPECT_EQ(readFile(path), "second");
    struct stat st{};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);
}

TEST(AtomicFile, WriteIntoAMissingFolderFailsWithASentence)
{
    TempDir dir;
    const auto written = AtomicFile::write(dir.file("missing/a.json"), "x");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().code, ENOENT);
    EXPECT_NE(written.error().message().find("a.json"), std::string::npos);
}

TEST(AtomicFile, AKilledWriterLeavesTheOldFileWhole)
{
    TempDir dir;
    const auto path = dir.file("big.bin");
    const std::string old(1000, 'o');
    ASSERT_TRUE(AtomicFile::write(path, old));
    const std::string fresh(64 << 20, 'n');
    for (int attempt = 0; attempt < 5; ++attempt) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            (void)AtomicFile::write(path, fresh);
            ::_exit(0);
        }
        ::usleep(2000 * (attempt + 1));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        const auto now = readFile(path);
        EXPECT_TRUE(now == old || now == fresh) << "size " << now.size();
        if (now == fresh) {
            ASSERT_TRUE(AtomicFile::write(path, old));
        }
    }
    AtomicFile::removeStaleTemporaries(path);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);
}

TEST(AtomicFile, AFailedAppendTruncatesBackToTheValidPrefix)
{
    TempDir dir;
    const auto path = dir.file("log.jsonl");
    ASSERT_TRUE(AtomicFile::append(path, "one\n"));
    ASSERT_TRUE(AtomicFile::append(path, "two\n"));
    EXPECT_EQ(readFile(path), "one\ntwo\n");

    // A file-size limit makes the write stop part-way, like a full disk.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{12, 12};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const bool failed = !AtomicFile::append(path, std::string(100, 'x'));
        ::_exit(failed ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the append must report its failure";
    EXPECT_EQ(readFile(path), "one\ntwo\n");
}

TEST(AtomicFile, ReadCapsTheSize)
{
    TempDir dir;
    const auto path = dir.file("r");
    test::writeFile(path, "0123456789");
    const auto all = AtomicFile::read(path);
    ASSERT_TRUE(all);
    EXPECT_EQ(all->bytes, "0123456789");
    EXPECT_FALSE(all->truncated);
    const auto capped = AtomicFile::read(path, 4);
    ASSERT_TRUE(capped);
    EXPECT_EQ(capped->bytes, "0123");
    EXPECT_TRUE(capped->truncated);
    EXPECT_EQ(AtomicFile::read(dir.file("none")).error().code, ENOENT);
}

// Only a missing file is missing: what stands in a stored file's place and
// can't be read as one fails otherwise, so no caller takes it for a first
// run and writes over it; a pipe is not waited on.
TEST(AtomicFile, ReadStoredSaysMissingOnlyOfAMissingFile)
{
    TempDir dir;
    test::writeFile(dir.file("file"), "stored");
    std::filesystem::create_symlink(dir.file("file"), dir.file("link to the file"));
    std::filesystem::create_symlink(dir.file("gone"), dir.file("link to nothing"));
    ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/null", dir.file("device"));
    const struct {
        const char* name;
        std::optional<std::string> bytes;  // else the error's code and sentence
        int code;
        const char* sentence;
    } cases[] = {
        {"file", "stored", 0, ""},
        {"link to the file", "stored", 0, ""},
        {"missing", std::nullopt, ENOENT, ": No such file or directory."},
        {"link to nothing", std::nullopt, ENOLINK, ": it is a link to something that isn’t there."},
        {"pipe", std::nullopt, ENODEV, ": it isn’t a regular file."},
        {"device", std::nullopt, ENODEV, ": it isn’t a regular file."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = AtomicFile::readStored(dir.file(c.name));
        if (c.bytes) {
            ASSERT_TRUE(read) << read.error().message();
            EXPECT_EQ(read->bytes, *c.bytes);
            continue;
        }
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().code, c.code);
        EXPECT_TRUE(read.error().message().ends_with(c.sentence)) << read.error().message();
    }
}

// The copies kept of a file are found by the names keepAside gives them, in
// the order they were kept, and only those; deleting them leaves folders.
TEST(AtomicFile, TheCopiesKeptAsideAreFoundByTheirNamesAndDeletedButFolders)
{
    TempDir dir;
    const std::string path = dir.file("timeline.zntl");
    for (int attempt = 0; attempt < 3; ++attempt) {
        test::writeFile(path, "damaged " + std::to_string(attempt));
        ASSERT_TRUE(AtomicFile::keepAside(path));
    }
    std::filesystem::create_directory(path);
    ASSERT_EQ(AtomicFile::keepAside(path).valueOr(""), path + ".unreadable-4");
    for (const char* other : {"timeline.zntl.unreadable-02", "timeline.zntl.unreadable-x", "timeline.zntl.unreadablex",
                              "timeline.zntl.unreadable-1", "other.zntl.unreadable", "timeline.zntl"})
        test::writeFile(dir.file(other), "not a copy of it");
    EXPECT_EQ(AtomicFile::asideCopies(path),
              (std::vector<std::string>{path + ".unreadable", path + ".unreadable-2", path + ".unreadable-3",
                                        path + ".unreadable-4"}));
    AtomicFile::removeAsideCopies(path);
    EXPECT_EQ(AtomicFile::asideCopies(path), std::vector<std::string>{path + ".unreadable-4"}) << "the folder stays";
    EXPECT_EQ(readFile(dir.file("timeline.zntl.unreadable-02")), "not a copy of it");
    EXPECT_EQ(readFile(path), "not a copy of it");
}

TEST(AtomicFile, CreateDirectories)
{
    TempDir dir;
    EXPECT_TRUE(AtomicFile::createDirectories(dir.file("a/b/c")));
    EXPECT_TRUE(AtomicFile::createDirectories(dir.file("a/b/c")));
    test::writeFile(dir.file("f"), "x");
    EXPECT_FALSE(AtomicFile::createDirectories(dir.file("f")));
}

}  // namespace
}  // namespace zentrol
