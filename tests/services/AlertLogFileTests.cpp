#include "services/AlertLogFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "core/common/AtomicFile.h"
#include "tests/support/DamagedFiles.h"
#include "tests/support/PipeWaitWatch.h"
#include "tests/support/TestSupport.h"

namespace zentrol {
namespace {

const Date now = Date::fromTimeIntervalSince1970(1'750'000'000);

AlertLogEntry entry(double ageSeconds, std::string app)
{
    AlertLogEntry e;
    e.date = now.addingTimeInterval(-ageSeconds);
    e.kind = "cpu";
    e.app = app;
    e.process = app;
    e.pid = 4242;
    e.value = 180;
    e.sustainedSeconds = 300;
    e.title = "High CPU: " + app;
    e.body = app + " used 180% CPU for 5 min.";
    return e;
}

std::string line(const AlertLogEntry& e) { return *AlertLog::encodeLine(e); }

std::string readAll(const std::string& path)
{
    auto contents = AtomicFile::read(path);
    return contents ? contents->bytes : std::string();
}

void writeAll(const std::string& path, const std::string& bytes) { ASSERT_TRUE(AtomicFile::write(path, bytes)); }

TEST(AlertLogFile, LoadRepairsATornLastLineAndDropsStaleAndFutureEntries)
{
    test::TempDir folder;
    const auto path = folder.file("alerts.jsonl");
    const auto kept1 = entry(3600, "Mail");
    const auto old = entry(91 * 86400.0, "Old");
    const auto ahead = entry(-2 * 86400.0, "Ahead");
    const auto kept2 = entry(60, "Safari");
    std::string torn = line(kept2);
    torn.resize(torn.size() / 2);  // a crash mid-write
    writeAll(path, line(old) + line(kept1) + line(ahead) + torn);

    const auto loaded = AlertLogFile::load(path, now);
    EXPECT_TRUE(loaded.rewritten);
    ASSERT_EQ(loaded.entries.size(), 1u);
    EXPECT_EQ(loaded.entries[0], kept1);

    const std::string bytes = readAll(path);
    EXPECT_EQ(bytes, line(kept1));
    EXPECT_EQ(bytes.back(), '\n');
    std::istringstream lines(bytes);
    for (std::string l; std::getline(lines, l);) EXPECT_EQ(AlertLog::decodeLines(l).size(), 1u) << l;
}

TEST(AlertLogFile, AppendAfterATornLineStartsANewLineAndKeepsTheValidPrefix)
{
    test::TempDir folder;
    const auto path = folder.file("alerts.jsonl");
    const auto first = entry(600, "Mail");
    const auto next = entry(30, "Safari");
    std::string torn = line(entry(300, "Xcode"));
    torn.resize(40);
    writeAll(path, line(first) + torn);

    AlertLogFile::appendLine(path, line(next));
    const std::string bytes = readAll(path);
    EXPECT_EQ(bytes, line(first) + torn + "\n" + line(next));
    // Both whole entries read back; the torn line alone is lost.
    EXPECT_EQ(AlertLog::decodeLines(bytes), (std::vector<AlertLogEntry>{first, next}));

    // The next load keeps the whole file aside for the torn line it can't
    // read, and writes back the entries it can.
    const auto loaded = AlertLogFile::load(path, now);
    EXPECT_TRUE(loaded.rewritten);
    EXPECT_EQ(readAll(path + ".unreadable"), bytes);
    EXPECT_EQ(readAll(path), line(first) + line(next));
    EXPECT_EQ(loaded.damage, "Zentrol couldn’t read part of its alert log and is keeping the alerts it could read. "
                             "The whole file was kept as “" + path + ".unreadable”.");
    EXPECT_FALSE(AlertLogFile::load(path, now).damage) << "said once";
}

TEST(AlertLogFile, LeavesGoodFilesAloneAndCreatesMissingOnes)
{
    test::TempDir folder;
    const auto path = folder.file("Zentrol/sub/alerts.jsonl");
    EXPECT_TRUE(AlertLogFile::load(path, now).entries.empty());
    EXPECT_FALSE(AtomicFile::read(path).hasValue()) << "a missing file is not created by reading";

    AlertLogFile::appendLine(path, line(entry(10, "Mail")));
    EXPECT_EQ(readAll(path), line(entry(10, "Mail")));

    // A good file is left as it is.
    auto loaded = AlertLogFile::load(path, now);
    EXPECT_FALSE(loaded.rewritten);
    EXPECT_FALSE(loaded.damage);

    writeAll(path, "");
    EXPECT_FALSE(AlertLogFile::load(path, now).rewritten);

    AlertLogFile::remove(path);
    EXPECT_FALSE(AtomicFile::read(path).hasValue());
}

// Damage of every kind keeps the damaged bytes beside the log, with the
// file's mode, and says so; the readable entries stay.
TEST(AlertLogFile, AFileItCannotReadIsKeptAsideWithItsMode)
{
    const std::string good = line(entry(20, "A"));
    struct Case {
        const char* name;
        std::string bytes;
        size_t readable;
    };
    std::string binary(4096, '\0');
    for (size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>((i * 151 + 7) % 256);
    const std::vector<Case> cases{
        {"garbage", "this is not an alert log\nnor is this\n", 0},
        {"a bad line in the middle", good + "{not json}\n" + line(entry(10, "B")), 2},
        {"half a file", (good + good).substr(0, good.size() + good.size() / 2), 1},
        {"binary bytes", binary, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir folder;
        const auto path = folder.file("alerts.jsonl");
        writeAll(path, c.bytes);
        ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
        // An earlier kept copy is never overwritten.
        writeAll(path + ".unreadable", "kept before");
        const auto loaded = AlertLogFile::load(path, now);
        EXPECT_EQ(readAll(path + ".unreadable"), "kept before");
        EXPECT_EQ(readAll(path + ".unreadable-2"), c.bytes);
        EXPECT_EQ(AtomicFile::modeOf(path + ".unreadable-2"), 0600u);
        EXPECT_EQ(AtomicFile::modeOf(path), 0600u) << "the log keeps its mode";
        EXPECT_EQ(loaded.entries.size(), c.readable);
        EXPECT_EQ(AlertLog::decodeLines(readAll(path)).size(), c.readable);
        ASSERT_TRUE(loaded.damage);
        EXPECT_NE(loaded.damage->find("“" + path + ".unreadable-2”"), std::string::npos) << *loaded.damage;
    }
}

// A folder or a pipe in the log's place: kept as it is, without waiting on
// the pipe for a writer, and a new log started.
TEST(AlertLogFile, AFolderOrAPipeInItsPlaceIsKeptAsideAndANewLogStarted)
{
    for (const test::FileDamage& c : {test::folderInItsPlace(), test::pipeInItsPlace()}) {
        SCOPED_TRACE(c.name);
        test::TempDir folder;
        const auto path = folder.file("alerts.jsonl");
        c.apply(path, folder.file("elsewhere"));
        const test::PipeWaitWatch pipeWatch({path, path + ".unreadable"});
        const auto loaded = AlertLogFile::load(path, now);
        EXPECT_EQ(loaded.damage, "Zentrol couldn’t read its alert log and is starting a new one. It was kept as “" +
                                     path + ".unreadable”.");
        EXPECT_TRUE(c.keptAsItWas(path + ".unreadable", folder.file("elsewhere")));
        AlertLogFile::appendLine(path, line(entry(10, "Mail")));
        EXPECT_EQ(readAll(path), line(entry(10, "Mail")));
        EXPECT_FALSE(pipeWatch.someoneWaited()) << "it waited on the pipe in the log's place";
    }
}

}  // namespace
}  // namespace zentrol
