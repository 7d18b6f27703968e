// The widget snapshot writer: when it asks the host, when it writes, and
// that a write counts only once the file is there.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <atomic>
#include <filesystem>

#include "Zentrol/Live/WidgetSnapshotWriter.h"
#include "core/widget/WidgetSnapshotFile.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/MonitorFakes.h"

namespace zentrol {
namespace {

struct FakeWidgetHost final : WidgetHost {
    std::atomic<bool> placed{false};
    std::atomic<int> asked{0};
    std::atomic<int> reloads{0};
    // 0: the host can't tell when placements change.
    std::atomic<int> stamp{0};
    Expected<std::vector<WidgetConfiguration>, std::string> currentConfigurations() override
    {
        ++asked;
        if (!placed) return std::vector<WidgetConfiguration>{};
        return std::vector<WidgetConfiguration>{{"com.halvora.zentrol.overview", "small"}};
    }
    void reloadAllTimelines() override { ++reloads; }
    std::optional<std::string> placementsStamp() override
    {
        if (stamp == 0) return std::nullopt;
        return std::to_string(stamp.load());
    }
};

struct WriterRig {
    test::TempDir dir;
    std::string container = dir.file("group");
    FakeWidgetHost* host = nullptr;
    std::unique_ptr<WidgetSnapshotWriter> writer;
    std::unique_ptr<test::MonitorRig> rig;

    WriterRig()
    {
        auto owned = std::make_unique<FakeWidgetHost>();
        host = owned.get();
        writer = std::make_unique<WidgetSnapshotWriter>(std::move(owned), [this] { return std::optional(container); });
        rig = std::make_unique<test::MonitorRig>(std::function<void(InMemorySettingsStore&)>{}, nullptr, writer.get());
    }
    // One tick at the rig's clock, with the queue's answers taken in.
    void tick(double cpu = 0.3)
    {
        rig->monitor->apply(rig->snapshot(cpu));
        settle();
    }
    void settle()
    {
        writer->drain();
        QCoreApplication::processEvents();
    }
    bool written() const { return std::filesystem::exists(WidgetSnapshotFile::path(container)); }
};

TEST(WidgetSnapshotWriter, NothingIsWrittenBeforeTheHostAnswersButTheSeriesFills)
{
    WriterRig w;
    w.rig->monitor->apply(w.rig->snapshot(1.7));
    EXPECT_FALSE(w.writer->hasWidgets());
    EXPECT_FALSE(w.written());
    ASSERT_EQ(w.writer->series().values().size(), 1u);
    EXPECT_DOUBLE_EQ(w.writer->series().values()[0], 1.0) << "user + system above 1 enters as 1";
    w.settle();
    EXPECT_EQ(w.writer->hasWidgets(), false);
    EXPECT_EQ(w.host->asked.load(), 1);
    w.rig->clock.advance(60);
    w.tick();
    EXPECT_EQ(w.host->asked.load(), 1) << "asked again only after 300 s";
    EXPECT_FALSE(w.written());
}

TEST(WidgetSnapshotWriter, APlacedWidgetIsWrittenAndReloadedAtOnce)
{
    WriterRig w;
    w.host->placed = true;
    w.tick();  // the host's answer arrives
    EXPECT_EQ(w.writer->hasWidgets(), true);
    w.rig->clock.advance(1);
    w.tick();
    EXPECT_TRUE(w.written());
    EXPECT_EQ(w.host->reloads.load(), 1);
    ASSERT_TRUE(w.writer->policy().lastWrite);

    w.rig->clock.advance(30);
    w.tick(0.9);
    EXPECT_EQ(w.writer->policy().lastWrite, Date::fromTimeIntervalSince1970(1'750'000'001)) << "at most once a minute";
    w.rig->clock.setWall(Date::fromTimeIntervalSince1970(1'700'000'000));
    w.tick(0.5);
    EXPECT_EQ(w.writer->policy().lastWrite, Date::fromTimeIntervalSince1970(1'700'000'000))
        << "a clock set back writes at once";
}

// The fault: the policy recorded the write before it was made, so a failed
// write counted as done and no retry came for up to eight minutes.
TEST(WidgetSnapshotWriter, AFailedWriteIsNotCountedAndTriggersNoReload)
{
    WriterRig w;
    test::writeFile(w.container, "a file where the folder should be");
    w.host->placed = true;
    w.tick();
    w.rig->clock.advance(1);
    w.tick();
    EXPECT_FALSE(w.writer->policy().lastWrite) << "nothing was written, so nothing is recorded";
    EXPECT_FALSE(w.writer->policy().lastReload);
    EXPECT_EQ(w.host->reloads.load(), 0) << "no reload for a file that is not there";

    std::filesystem::remove(w.container);
    w.rig->clock.advance(5);
    w.tick();
    EXPECT_FALSE(w.written()) << "the retry waits a little";
    w.rig->clock.advance(WidgetSnapshotWriter::retrySeconds);
    w.tick();
    EXPECT_TRUE(w.written());
    EXPECT_EQ(w.host->reloads.load(), 1);
}

// A widget placed between the five-minute questions is seen at the next
// tick, because the host's stamp of its placements changed; one taken away
// stops the writing the same way.
TEST(WidgetSnapshotWriter, AChangeOfPlacementsIsSeenAtTheNextTick)
{
    WriterRig w;
    w.host->stamp = 1;
    w.tick();
    EXPECT_EQ(w.writer->hasWidgets(), false);
    w.rig->clock.advance(2);
    w.tick();
    EXPECT_EQ(w.host->asked.load(), 1) << "nothing changed: the host is not asked again";

    w.host->placed = true;
    w.host->stamp = 2;
    w.rig->clock.advance(2);
    w.tick();
    EXPECT_EQ(w.host->asked.load(), 2);
    EXPECT_EQ(w.writer->hasWidgets(), true);
    w.rig->clock.advance(2);
    w.tick();
    EXPECT_TRUE(w.written()) << "written at the tick after the widget was seen";

    w.host->placed = false;
    w.host->stamp = 3;
    w.rig->clock.advance(2);
    w.tick();
    EXPECT_EQ(w.writer->hasWidgets(), false);
}

}  // namespace
}  // namespace zentrol
