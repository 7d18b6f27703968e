#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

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
