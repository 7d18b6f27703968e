#include "services/AlertLogFile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/common/AtomicFile.h"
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

    // The next load finds nothing to prune and a whole last line: left alone.
    EXPECT_FALSE(AlertLogFile::load(path, now).rewritten);
    EXPECT_EQ(readAll(path), bytes);
}

TEST(AlertLogFile, LeavesGoodFilesAloneAndCreatesMissingOnes)
{
    test::TempDir folder;
    const auto path = folder.file("Zentrol/sub/alerts.jsonl");
    EXPECT_TRUE(AlertLogFile::load(path, now).entries.empty());
    EXPECT_FALSE(AtomicFile::read(path).hasValue()) << "a missing file is not created by reading";

    AlertLogFile::appendLine(path, line(entry(10, "Mail")));
    EXPECT_EQ(readAll(path), line(entry(10, "Mail")));

    // A bad line in the middle stays until a rewrite is due for another reason.
    const std::string withBad = line(entry(20, "A")) + "{not json}\n" + line(entry(10, "B"));
    writeAll(path, withBad);
    auto loaded = AlertLogFile::load(path, now);
    EXPECT_FALSE(loaded.rewritten);
    EXPECT_EQ(loaded.entries.size(), 2u);
    EXPECT_EQ(readAll(path), withBad);

    writeAll(path, "");
    EXPECT_FALSE(AlertLogFile::load(path, now).rewritten);

    AlertLogFile::remove(path);
    EXPECT_FALSE(AtomicFile::read(path).hasValue());
}

}  // namespace
}  // namespace zentrol
