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
#include "core/common/StoredDamage.h"
#include "tests/support/HugeFiles.h"
#include "tests/support/PipeWaitWatch.h"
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
    const test::PipeWaitWatch pipeWatch({dir.file("pipe")});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = AtomicFile::readStored(dir.file(c.name), 1u << 20);
        if (c.bytes) {
            ASSERT_TRUE(read) << read.error().message();
            EXPECT_EQ(read->bytes, *c.bytes);
            continue;
        }
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().code, c.code);
        EXPECT_TRUE(read.error().message().ends_with(c.sentence)) << read.error().message();
    }
    EXPECT_FALSE(pipeWatch.someoneWaited()) << "it waited on the pipe for a writer";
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

// The user may put a link to a file of theirs in a stored file's place, and
// the reading path reads through it; what a link leads to is judged as the
// file would be, and a link is never taken for the file Zentrol wrote: a
// caller that rebuilds its own file sets any link in its place aside.
TEST(AtomicFile, TheReadingPathReadsThroughALinkAndTellsItFromTheFile)
{
    TempDir dir;
    test::writeFile(dir.file("file"), "stored");
    std::filesystem::create_symlink(dir.file("file"), dir.file("link"));
    std::filesystem::create_symlink("file", dir.file("relative link"));
    std::filesystem::create_symlink(dir.file("link"), dir.file("chain"));
    std::filesystem::create_symlink(dir.file("gone"), dir.file("link to nothing"));
    std::filesystem::create_symlink(dir.file("link to nothing"), dir.file("chain to nothing"));
    ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
    std::filesystem::create_symlink(dir.file("pipe"), dir.file("link to a pipe"));
    std::filesystem::create_directory(dir.file("folder"));
    std::filesystem::create_symlink(dir.file("folder"), dir.file("link to a folder"));
    test::extendSparsely(dir.file("huge"));
    std::filesystem::create_symlink(dir.file("huge"), dir.file("link to a huge file"));
    const struct {
        const char* name;
        std::optional<std::string> bytes;  // else the error's code
        int code;
        bool other;  // something other than a regular file stands in the place
    } cases[] = {
        {"file", "stored", 0, false},
        {"link", "stored", 0, true},
        {"relative link", "stored", 0, true},
        {"chain", "stored", 0, true},
        {"link to nothing", std::nullopt, ENOLINK, true},
        {"chain to nothing", std::nullopt, ENOLINK, true},
        {"link to a pipe", std::nullopt, ENODEV, true},
        {"link to a folder", std::nullopt, EISDIR, true},
        {"link to a huge file", std::nullopt, EFBIG, true},
        {"missing", std::nullopt, ENOENT, false},
    };
    const test::PipeWaitWatch pipeWatch({dir.file("pipe")});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(c.name);
        EXPECT_EQ(AtomicFile::holdsOtherThanRegularFile(path), c.other);
        const auto read = AtomicFile::readStored(path, 1u << 20);
        if (c.bytes) {
            ASSERT_TRUE(read) << read.error().message();
            EXPECT_EQ(read->bytes, *c.bytes);
        } else {
            ASSERT_FALSE(read);
            EXPECT_EQ(read.error().code, c.code) << read.error().message();
        }
    }
    EXPECT_FALSE(pipeWatch.someoneWaited()) << "it waited on the pipe behind the link for a writer";
}

// A stored file past the size it may have is refused from what was opened,
// before a byte is read, with the limit to say; one that grows past it while
// it is read is refused too, and a file at its limit reads whole.
TEST(AtomicFile, AStoredFileLargerThanItsLimitIsRefusedBeforeItIsRead)
{
    TempDir dir;
    const std::string path = dir.file("timeline.zntl");
    test::writeFile(path, "ZNTLTL01");
    test::extendSparsely(path);
    const auto before = test::SparseFile::of(path);
    uint64_t seen = 0;
    const auto pieces = AtomicFile::readStoredInPieces(path, 48u << 20, [&](std::string_view piece) {
        seen += piece.size();
        return true;
    });
    ASSERT_FALSE(pieces);
    EXPECT_EQ(pieces.error().code, EFBIG);
    EXPECT_EQ(pieces.error().limit, 48u << 20);
    EXPECT_EQ(seen, 0u) << "nothing read";
    EXPECT_EQ(pieces.error().message(), "Couldn’t read “" + path + "”: it is larger than 48 MB.");
    EXPECT_EQ(StoredDamage::reason(pieces.error()), "The file is too large to read (over 48 MB).");
    EXPECT_EQ(test::SparseFile::of(path), before) << "nothing written";
    const auto whole = AtomicFile::readStored(path, 4096);
    ASSERT_FALSE(whole);
    EXPECT_EQ(StoredDamage::reason(whole.error()), "The file is too large to read (over 4 KB).");

    const std::string sized = dir.file("sized");
    test::writeFile(sized, std::string(100, 'x'));
    EXPECT_EQ(AtomicFile::readStored(sized, 100)->bytes, std::string(100, 'x')) << "at its limit";
    EXPECT_EQ(StoredDamage::reason(AtomicFile::readStored(sized, 99).error()),
              "The file is too large to read (over 99 bytes).");

    // Another writer appends while it is read.
    test::writeFile(sized, std::string(AtomicFile::pieceBytes, 'x'));
    const auto growing = AtomicFile::readStoredInPieces(sized, AtomicFile::pieceBytes + 10, [&](std::string_view) {
        EXPECT_TRUE(AtomicFile::append(sized, std::string(AtomicFile::pieceBytes, 'y')));
        return true;
    });
    ASSERT_FALSE(growing);
    EXPECT_EQ(growing.error().code, EFBIG);

    EXPECT_EQ(StoredDamage::reason(FileError{EACCES, path, "open"}), "") << "said for a size only";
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
