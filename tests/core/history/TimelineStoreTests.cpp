#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <functional>

#include "core/history/TimelineCodec.h"
#include "core/history/TimelineStore.h"
#include "tests/core/history/HistoryTestSupport.h"
#include "tests/support/HugeFiles.h"
#include "tests/support/TestSupport.h"

namespace zentrol {
namespace {

using test::sampleAt;
using test::utc;

const TimelinePolicy policy = TimelinePolicy::standard(TimelineRetention::week);

off_t fileSize(const std::string& path)
{
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

bool exists(const std::string& path)
{
    return fileSize(path) >= 0;
}

std::vector<Date> dates(const std::vector<TimelineSample>& samples)
{
    std::vector<Date> out;
    for (const auto& s : samples) out.push_back(s.date);
    return out;
}

TEST(TimelineStore, WithoutAFileKeepsHistoryInMemory)
{
    TimelineStore store(policy, std::nullopt);
    store.append(sampleAt(utc(2025, 3, 4), 5));
    store.load();
    EXPECT_TRUE(store.samples().empty()) << "loading a memory-only store empties it";
    store.append(sampleAt(utc(2025, 3, 4), 5));
    EXPECT_EQ(store.samples().size(), 1u);
    EXPECT_TRUE(store.compact(utc(2025, 3, 4)) == false);
}

TEST(TimelineStore, LoadCutsATornTail)
{
    test::TempDir dir;
    const std::string path = dir.file("timeline.zntl");
    test::writeFile(path, test::readFile(test::fixturePath("history/torn_tail.zntl")));
    ASSERT_EQ(TimelineCodec::decode(test::readFile(path)).validLength, 61u);

    TimelineStore store(policy, path);
    store.load();
    EXPECT_EQ(store.samples().size(), 1u);
    EXPECT_EQ(fileSize(path), 61);
    EXPECT_EQ(store.estimatedBytes(), 61);
}

TEST(TimelineStore, NeverAppendsBehindTornBytes)
{
    test::TempDir dir;
    const std::string path = dir.file("timeline.zntl");
    test::writeFile(path, test::readFile(test::fixturePath("history/torn_tail.zntl")));
    TimelineStore store(policy, path);  // not loaded: a second store, or the command line
    store.append(sampleAt(utc(2025, 3, 4, 11), 5));
    const auto decoded = TimelineCodec::decode(test::readFile(path));
    EXPECT_EQ(decoded.samples.size(), 2u);
    EXPECT_EQ(decoded.validLength, 8u + 2 * 53);
    EXPECT_EQ(fileSize(path), 8 + 2 * 53);
}

TEST(TimelineStore, AForeignFileIsKeptAsideAndHistoryStartsAfresh)
{
    test::TempDir dir;
    const std::string path = dir.file("timeline.zntl");
    const std::string foreign = test::readFile(test::fixturePath("history/foreign_header.zntl"));
    test::writeFile(path, foreign);

    TimelineStore store(policy, path);
    store.load();
    EXPECT_TRUE(store.samples().empty());
    EXPECT_EQ(test::readFile(dir.file("timeline.zntl.unreadable")), foreign) << "the old bytes are kept";

    store.append(sampleAt(utc(2025, 3, 4), 5));
    EXPECT_EQ(fileSize(path), 61);
    TimelineStore reopened(policy, path);
    reopened.load();
    EXPECT_EQ(reopened.samples().size(), 1u) << "what was recorded survives the next launch";

    test::writeFile(path, foreign);
    reopened.load();
    EXPECT_EQ(test::readFile(dir.file("timeline.zntl.unreadable-2")), foreign) << "an earlier one is not overwritten";
    EXPECT_EQ(test::readFile(dir.file("timeline.zntl.unreadable")), foreign);
}

TEST(TimelineStore, AForeignFileFoundAtFirstAppendIsAlsoKept)
{
    test::TempDir dir;
    const std::string path = dir.file("timeline.zntl");
    const std::string foreign = test::readFile(test::fixturePath("history/foreign_header.zntl"));
    test::writeFile(path, foreign);
    TimelineStore store(policy, path);
    store.append(sampleAt(utc(2025, 3, 4), 5));
    EXPECT_EQ(test::readFile(dir.file("timeline.zntl.unreadable")), foreign);
    EXPECT_EQ(TimelineCodec::decode(test::readFile(path)).samples.size(), 1u);
}

// A file it can read only in part keeps its records, and the whole file,
// bytes and mode, is kept beside it before the repair; one it can't read at
// all is moved aside. Either way the sentence says where it went.
TEST(TimelineStore, WhatItCannotReadIsKeptBesideTheHistoryAndSaid)
{
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> damage;
        size_t samplesRead;
        std::string sentence;  // with "KEPT" for the kept file's path
    };
    const std::string torn = test::readFile(test::fixturePath("history/torn_tail.zntl"));
    const std::vector<Case> cases{
        {"a torn tail", [&](const std::string& p) { test::writeFile(p, torn); }, 1,
         "Zentrol couldn’t read part of its history and is using the part it could read. The whole file was kept as "
         "“KEPT”."},
        {"a foreign file", [](const std::string& p) { test::writeFile(p, "not a history file at all"); }, 0,
         "Zentrol couldn’t read its history and is recording a new one. It was kept as “KEPT”."},
        {"a folder in its place",
         [](const std::string& p) {
             ASSERT_EQ(::mkdir(p.c_str(), 0700), 0);
             test::writeFile(p + "/inside", "kept");
         },
         0, "Zentrol couldn’t read its history and is recording a new one. It was kept as “KEPT”."},
        {"past the most a history holds",
         [&](const std::string& p) {
             test::writeFile(p, torn.substr(0, 61));
             test::extendSparsely(p, TimelineStore::maxFileBytes + 1);
         },
         0,
         "Zentrol couldn’t read its history and is recording a new one. The file is too large to read (over 48 MB). "
         "It was kept as “KEPT”."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const std::string path = dir.file("timeline.zntl");
        c.damage(path);
        // A folder its owner can still enter, as anyone but root needs.
        const bool folder = std::filesystem::is_directory(path);
        const mode_t mode = folder ? 0700 : 0600;
        ::chmod(path.c_str(), mode);
        const std::string before = folder ? std::string() : test::readFile(path);
        const auto sparse = test::SparseFile::of(path);
        TimelineStore store(policy, path);
        store.load();
        const std::string kept = path + ".unreadable";
        std::string sentence = c.sentence;
        sentence.replace(sentence.find("KEPT"), 4, kept);
        EXPECT_EQ(store.damage(), sentence);
        EXPECT_EQ(store.samples().size(), c.samplesRead);
        if (before.empty()) {
            EXPECT_EQ(test::readFile(kept + "/inside"), "kept");
        } else {
            EXPECT_EQ(test::readFile(kept), before);
            EXPECT_EQ(fileSize(kept), static_cast<off_t>(before.size()));
            EXPECT_EQ(test::SparseFile::of(kept), sparse) << "moved, not copied";
        }
        struct stat st{};
        ASSERT_EQ(::stat(kept.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode) << "kept with its mode";

        store.append(sampleAt(utc(2025, 3, 4, 12), 5));
        EXPECT_EQ(TimelineCodec::decode(test::readFile(path)).samples.size(), c.samplesRead + 1) << "it records on";
        if (c.samplesRead > 0) {
            ASSERT_EQ(::stat(path.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0600u) << "the repaired file keeps its mode";
        }
    }
}

// As large as a history may be: read whole, in pieces, its records as
// they are; and a byte more once it has grown is read as much as it was.
TEST(TimelineStore, AHistoryAsLargeAsItMayBeIsReadWhole)
{
    test::TempDir dir;
    const std::string path = dir.file("timeline.zntl");
    std::string bytes(TimelineCodec::magic);
    const Date start = utc(2025, 1, 1);
    size_t count = 0;
    while (bytes.size() + TimelineCodec::sampleRecordSize <= TimelineStore::maxFileBytes)
        TimelineCodec::appendSample(bytes, sampleAt(start.addingTimeInterval(static_cast<double>(count++)), 1));
    test::writeFile(path, bytes);
    TimelineStore store(TimelinePolicy::standard(TimelineRetention::quarter), path);
    store.load();
    EXPECT_EQ(store.damage(), std::nullopt);
    ASSERT_EQ(store.samples().size(), count);
    EXPECT_EQ(store.samples().back(), sampleAt(start.addingTimeInterval(static_cast<double>(count - 1)), 1));
}

TEST(TimelineStore, AFileCutWhileBeingCreatedIsStartedOver)
{
    test::TempDir dir;
    const std::string path = dir.file("timeline.zntl");
    test::writeFile(path, "ZNT");
    TimelineStore store(policy, path);
    store.load();
    store.append(sampleAt(utc(2025, 3, 4), 5));
    EXPECT_EQ(fileSize(path), 61);
    EXPECT_FALSE(exists(dir.file("timeline.zntl.unreadable"))) << "three bytes of the magic hold nothing to keep";
}

TEST(TimelineStore, FirstAppendCreatesFolderAndMagic)
{
    test::TempDir dir;
    const std::string path = dir.file("a/b/timeline.zntl");
    TimelineStore store(policy, path);
    store.append(sampleAt(utc(2025, 3, 4), 5));
    const std::string bytes = test::readFile(path);
    EXPECT_EQ(bytes.size(), 61u);
    EXPECT_EQ(bytes.substr(0, 8), "ZNTLTL01");

    store.erase();
    EXPECT_FALSE(exists(path));
    EXPECT_TRUE(store.samples().empty());
    store.append(sampleAt(utc(2025, 3, 4), 5));
    EXPECT_EQ(fileSize(path), 61) << "after an erase the next append starts a new file";

    ::unlink(path.c_str());
    store.append(sampleAt(utc(2025, 3, 4, 1), 5));
    EXPECT_EQ(TimelineCodec::decode(test::readFile(path)).samples.size(), 1u) << "a file removed behind our back";
}

TEST(TimelineStore, LateSamplesAreSortedInMemoryAndAppendedInArrivalOrder)
{
    test::TempDir dir;
    const std::string path = dir.file("timeline.zntl");
    TimelineStore store(policy, path);
    const Date t = utc(2025, 3, 4, 10);
    for (double s : {10.0, 20.0, 15.0}) store.append(sampleAt(t + s, 5));
    EXPECT_EQ(dates(store.samples()), (std::vector<Date>{t + 10, t + 15, t + 20}));
    EXPECT_EQ(dates(TimelineCodec::decode(test::readFile(path)).samples), (std::vector<Date>{t + 10, t + 20, t + 15}));

    TimelineStore reopened(policy, path);
    reopened.load();
    EXPECT_EQ(dates(reopened.samples()), (std::vector<Date>{t + 10, t + 15, t + 20}));
    reopened.rewrite();
    EXPECT_EQ(dates(TimelineCodec::decode(test::readFile(path)).samples), (std::vector<Date>{t + 10, t + 15, t + 20}));
}

TEST(TimelineStore, SnapshotsWithoutOffendersAreIgnored)
{
    test::TempDir dir;
    const std::string path = dir.file("timeline.zntl");
    TimelineStore store(policy, path);
    store.append(TimelineOffenderSnapshot{utc(2025, 3, 4), 60, {}});
    EXPECT_TRUE(store.offenderSnapshots().empty());
    EXPECT_FALSE(exists(path));

    const Date t = utc(2025, 3, 4, 10);
    store.append(TimelineOffenderSnapshot{t + 60, 60, {TimelineOffender("A", 1, 1, 0, 0)}});
    store.append(TimelineOffenderSnapshot{t, 60, {TimelineOffender("B", 1, 1, 0, 0)}});
    EXPECT_EQ(store.offenderSnapshots().front().date, t);
}

TEST(TimelineStore, FailedAppendLeavesASoundFile)
{
    test::TempDir dir;
    const std::string path = dir.file("timeline.zntl");
    TimelineStore store(policy, path);
    store.append(sampleAt(utc(2025, 3, 4, 10), 5));
    ASSERT_EQ(fileSize(path), 61);

    // Let only 20 bytes of the next record reach the disk.
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = 61 + 20;
    ::setrlimit(RLIMIT_FSIZE, &limited);
    store.append(sampleAt(utc(2025, 3, 4, 10, 0, 5), 5));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(fileSize(path), 61) << "the torn record is cut back off";
    EXPECT_EQ(store.samples().size(), 2u) << "the history in memory keeps it";
    EXPECT_EQ(store.notSaved(), "Zentrol couldn’t save its history: couldn’t append to “" + path +
                                    "”: File too large. What it records now is kept until Zentrol quits.");
    store.append(sampleAt(utc(2025, 3, 4, 10, 0, 10), 5));
    EXPECT_EQ(TimelineCodec::decode(test::readFile(path)).samples.size(), 3u)
        << "the next write that goes through catches the file up";
    EXPECT_EQ(store.notSaved(), std::nullopt);
    const auto caughtUp = fileSize(path);
    store.append(sampleAt(utc(2025, 3, 4, 10, 0, 15), 5));
    EXPECT_EQ(fileSize(path), caughtUp + (caughtUp - 61) / 2) << "then appended to again, record by record";
}

TEST(TimelineStore, NearestRecords)
{
    TimelineStore store(policy, std::nullopt);
    const Date t = utc(2025, 3, 4, 10);
    store.append(sampleAt(t, 5));
    EXPECT_TRUE(store.sample(t + 20));
    EXPECT_FALSE(store.sample(t + 31));
    store.append(sampleAt(t + 100, 60));
    EXPECT_EQ(store.sample(t + 140)->date, t + 100) << "1.5 × 60 s reaches 90 s";
    EXPECT_FALSE(store.sample(t + 50)) << "halfway picks the earlier one, whose reach is only 30 s";
    TimelineStore even(policy, std::nullopt);
    even.append(sampleAt(t, 60));
    even.append(sampleAt(t + 60, 60));
    ASSERT_TRUE(even.sample(t + 30));
    EXPECT_EQ(even.sample(t + 30)->date, t) << "halfway goes to the earlier one";

    store.append(TimelineOffenderSnapshot{t, 30, {TimelineOffender("A", 1, 1, 0, 0)}});
    EXPECT_TRUE(store.offenderSnapshot(t + 80));
    EXPECT_FALSE(store.offenderSnapshot(t + 100));

    const TimelineMoment moment = store.moment(t + 10);
    EXPECT_EQ(moment.date, t + 10);
    EXPECT_EQ(moment.sample->date, t);
    EXPECT_EQ(moment.offenders->date, t);

    TimelineSample damaged = sampleAt(t + 1000, std::numeric_limits<float>::infinity());
    store.append(damaged);
    EXPECT_FALSE(store.sample(t + 5000)) << "an infinite span does not reach every date";
}

TEST(TimelineStore, EarliestLatestAndSize)
{
    TimelineStore store(policy, std::nullopt);
    EXPECT_FALSE(store.earliest());
    EXPECT_FALSE(store.latest());
    EXPECT_EQ(store.estimatedBytes(), 8);
    store.append(sampleAt(utc(2025, 3, 4, 9), 5));
    store.append(TimelineOffenderSnapshot{utc(2025, 3, 4, 8, 30), 60,
                                          {TimelineOffender("Mail", 1, 1, 0, 0), TimelineOffender("Safari", 1, 1, 0, 0)}});
    EXPECT_EQ(store.earliest(), utc(2025, 3, 4, 8, 30));
    EXPECT_EQ(store.latest(), utc(2025, 3, 4, 9));
    EXPECT_EQ(store.estimatedBytes(), 8 + 53 + 16 + 33 + 35);
}

TEST(TimelineStore, SeriesAndExportSelection)
{
    TimelineStore store(policy, std::nullopt);
    const Date t = utc(2025, 3, 4, 10);
    for (int i = 0; i < 10; ++i) store.append(sampleAt(t + i * 10.0, 10));
    store.append(TimelineOffenderSnapshot{t + 30, 60, {TimelineOffender("A", 1, 1, 0, 0)}});
    store.append(TimelineOffenderSnapshot{t + 200, 60, {TimelineOffender("B", 1, 1, 0, 0)}});
    EXPECT_EQ(store.series(TimelineZoom::hour, t + 100).size(), 10u);

    const TimelineExportData data = store.exportData(t + 10, t + 50);
    EXPECT_EQ(data.start, t + 10);
    EXPECT_EQ(dates(data.samples), (std::vector<Date>{t + 10, t + 20, t + 30, t + 40, t + 50}));
    ASSERT_EQ(data.offenders.size(), 1u);
    EXPECT_EQ(store.exportData(t + 10, t + 49.999).samples.size(), 4u);
}

}  // namespace
}  // namespace zentrol
