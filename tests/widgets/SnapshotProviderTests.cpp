#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <filesystem>

#include "core/widget/WidgetSnapshotFile.h"
#include "tests/support/PipeWaitWatch.h"
#include "tests/support/TestSupport.h"
#include "widgets/SnapshotProvider.h"

namespace zentrol::widgets {
namespace {

Date at(double seconds) { return Date::fromTimeIntervalSince1970(seconds); }

ZentrolWidgetSnapshot withMetrics(Date generated)
{
    return ZentrolWidgetSnapshot(generated, "All calm.", 0, {{"CPU", "12%", "all cores", 0, 0.12}}, {}, {});
}

std::vector<double> dates(const SnapshotTimeline& t)
{
    std::vector<double> out;
    for (const SnapshotEntry& e : t.entries) out.push_back(e.date.timeIntervalSince1970());
    return out;
}

TEST(SnapshotTimeline, EntriesAndReloadByAgeOfTheSnapshot)
{
    const Date now = at(1'700'000'000);
    struct Case {
        const char* name;
        ZentrolWidgetSnapshot snapshot;
        std::vector<double> entries;
    };
    const double n = now.timeIntervalSince1970();
    const std::vector<Case> cases = {
        // 600 s old is not stale yet: shown now, and again one second after it turns stale.
        {"generated 600 s ago", withMetrics(now + -600), {n, n + 1}},
        {"generated 600.5 s ago", withMetrics(now + -600.5), {n}},
        {"generated just now", withMetrics(now), {n, n + 601}},
        // A clock set back: the stale entry may lie far ahead.
        {"generated in the future", withMetrics(now + 3600), {n, n + 4201}},
        {"no metrics", ZentrolWidgetSnapshot(now, "x", 0, {}, {}, {}), {n}},
        {"the empty snapshot", ZentrolWidgetSnapshot::empty(), {n}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SnapshotTimeline t = SnapshotProvider::timeline(c.snapshot, now);
        EXPECT_EQ(dates(t), c.entries);
        for (const SnapshotEntry& e : t.entries) EXPECT_EQ(e.snapshot, c.snapshot);
        EXPECT_EQ(t.reloadAt, now + 1800);
    }
}

// The container as the app leaves it, and every way it can be unusable.
TEST(SnapshotProvider, ReadsTheContainerAfreshAndFallsBackToEmpty)
{
    test::TempDir dir;
    const std::string container = dir.path() + "/Group/" + std::string(WidgetSnapshotFile::appGroupID);
    const Date now = at(1'700'000'000);
    const SnapshotProvider provider(container);

    EXPECT_EQ(SnapshotProvider(std::nullopt).load(), ZentrolWidgetSnapshot::empty()) << "no container";
    EXPECT_EQ(provider.load(), ZentrolWidgetSnapshot::empty()) << "container folder missing";

    const ZentrolWidgetSnapshot written = withMetrics(now + -30);
    ASSERT_TRUE(WidgetSnapshotFile::write(written, container));
    EXPECT_EQ(provider.load(), written);
    EXPECT_EQ(provider.timeline(now).entries.size(), 2u);

    const std::string file = WidgetSnapshotFile::path(container);
    struct Bad {
        const char* name;
        std::string bytes;
    };
    const std::string good = *WidgetSnapshotFile::encode(written);
    const std::vector<Bad> bad = {
        {"malformed JSON", "{\"version\":1,"},
        {"a missing key", R"({"version":1,"generated":0,"healthLevel":0,"metrics":[],"topApps":[],"cpuHistory":[]})"},
        {"a newer format", std::string(good).replace(good.find("\"version\":1"), 11, "\"version\":2")},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.name);
        test::writeFile(file, b.bytes);
        EXPECT_EQ(provider.load(), ZentrolWidgetSnapshot::empty());
        EXPECT_TRUE(provider.timeline(now).entries.front().snapshot.isEmpty());
    }
    {
        // A pipe in its place is not waited on for a writer.
        SCOPED_TRACE("a pipe");
        std::filesystem::remove(file);
        ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
        const test::PipeWaitWatch pipeWatch({file});
        EXPECT_EQ(provider.load(), ZentrolWidgetSnapshot::empty());
        EXPECT_FALSE(pipeWatch.someoneWaited()) << "it waited on the pipe in the file's place";
        std::filesystem::remove(file);
    }

    // Version 0 is an older format, still shown; a metric without "fraction" has none.
    std::string old = std::string(good).replace(good.find("\"version\":1"), 11, "\"version\":0");
    old.replace(old.find(",\"fraction\":0.12"), 16, "");
    test::writeFile(file, old);
    const ZentrolWidgetSnapshot loaded = provider.load();
    ASSERT_EQ(loaded.metrics.size(), 1u);
    EXPECT_FALSE(loaded.metrics[0].fraction.has_value());
}

TEST(SnapshotProvider, OnlyTheGalleryTurnsAnEmptySnapshotIntoThePreview)
{
    test::TempDir dir;
    const SnapshotProvider provider(dir.path());
    const Date now = at(1'700'000'000);

    EXPECT_EQ(provider.placeholder(now).snapshot, ZentrolWidgetSnapshot::preview(now));
    EXPECT_EQ(provider.snapshot(now, true).snapshot, ZentrolWidgetSnapshot::preview(now));
    EXPECT_TRUE(provider.snapshot(now, false).snapshot.isEmpty());
    EXPECT_TRUE(provider.timeline(now).entries.front().snapshot.isEmpty()) << "the placed widget";

    const ZentrolWidgetSnapshot written = withMetrics(now);
    ASSERT_TRUE(WidgetSnapshotFile::write(written, dir.path()));
    EXPECT_EQ(provider.snapshot(now, true).snapshot, written);
}

}  // namespace
}  // namespace zentrol::widgets
