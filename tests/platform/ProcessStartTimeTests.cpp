// Start times: one computation everywhere, exact across reads and runs.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "platform/linux/ProcStat.h"
#include "platform/linux/ProcStatus.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/DamagedFiles.h"
#include "tests/support/PipeWaitWatch.h"
#include "tests/support/TestSupport.h"
#include "platform/linux/ProcessStartTime.h"

namespace zentrol {
namespace {

// A /proc with a boot id, a boot time and one process started 1234 ticks after boot.
void writeProc(const test::TempDir& dir, const std::string& bootID, uint64_t btime)
{
    test::writeFile(dir.file("sys/kernel/random/boot_id"), bootID + "\n");
    test::writeFile(dir.file("stat"), "cpu  1 2 3 4\nbtime " + std::to_string(btime) + "\nprocesses 9\n");
    test::writeFile(dir.file("42/stat"),
                    "42 (tool) S 1 0 0 0 0 0 0 0 0 0 7 3 0 0 0 0 1 0 1234 0 0\n");
}

TEST(ProcStat, FieldsCountFromTheLastParenthesis)
{
    const auto stat = ProcStat::parse("4242 (Web (x) y) S 17 0 0 0 0 0 0 0 0 0 250 50 0 0 0 0 3 0 150000 0 0\n");
    ASSERT_TRUE(stat);
    EXPECT_EQ(stat->name, "Web (x) y");
    EXPECT_EQ(stat->state, 'S');
    EXPECT_EQ(stat->ppid, 17);
    EXPECT_EQ(stat->userTicks, 250u);
    EXPECT_EQ(stat->systemTicks, 50u);
    EXPECT_EQ(stat->threads, 3);
    EXPECT_EQ(stat->startTicks, 150000u);
    EXPECT_FALSE(stat->isKernelThread());
    // Flags as the kernel shows them for kthreadd and for a shell.
    EXPECT_TRUE(ProcStat::parse("2 (kthreadd) S 0 0 0 0 -1 2129984 0 0 0 0 0 3 0 0 20 0 1 0 2 0 0")->isKernelThread());
    EXPECT_FALSE(ProcStat::parse("7 (bash) S 1 7 7 0 -1 4194560 0 0 0 0 0 3 0 0 20 0 1 0 2 0 0")->isKernelThread());
    for (const char* bad : {"", "42 tool S 1", "42 (tool) S 1 0 0", "42 (tool) SS 1 0 0 0 0 0 0 0 0 0 1 1 0 0 0 0 1 0 5",
                            "42 (tool) S x 0 0 0 0 0 0 0 0 0 1 1 0 0 0 0 1 0 5"})
        EXPECT_FALSE(ProcStat::parse(bad)) << bad;
    // Tabs and newlines part fields as spaces do; other control characters belong to a field.
    const auto tabbed = ProcStat::parse("9 (a)\tR\t4\n0 0 0 0 0 0 0 0 0 1 2 0 0 0 0 1 0 77");
    ASSERT_TRUE(tabbed);
    EXPECT_EQ(tabbed->state, 'R');
    EXPECT_EQ(tabbed->ppid, 4);
    EXPECT_EQ(tabbed->startTicks, 77u);
    EXPECT_FALSE(ProcStat::parse("9 (a) R\r 4 0 0 0 0 0 0 0 0 0 1 2 0 0 0 0 1 0 77"));
    EXPECT_FALSE(ProcStat::parse("9 )a( R 4 0 0 0 0 0 0 0 0 0 1 2 0 0 0 0 1 0 77"));
}

// The name alone, as a workqueue worker's is checked: from the first '('
// to the last ')', whatever it holds.
TEST(ProcStat, TheNameRunsToTheLastParenthesis)
{
    const struct {
        const char* line;
        std::optional<std::string_view> name;
    } cases[] = {
        {"42 (tool) S 1 0", "tool"},
        {"42 (Web (x) y) S 1 0", "Web (x) y"},
        {"42 (a) b) S 1 0", "a) b"},
        {"42 (two words ) S 1 0", "two words "},
        {"42 (kworker/u8:1-events_unbound) I 2 0", "kworker/u8:1-events_unbound"},
        {"42 () S 1 0", ""},
        {"42 (tool S 1 0", std::nullopt},
        {"42 )tool( S 1 0", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(ProcStat::nameIn(c.line), c.name);
        const auto parsed = ProcStat::parse(std::string(c.line) + " 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1 0 5");
        EXPECT_EQ(parsed ? std::optional<std::string_view>(parsed->name) : std::nullopt, c.name);
    }
}

TEST(ProcStatus, TheFieldsTheSamplerReads)
{
    const auto status = ProcStatus::parse("Name:\tx\nUid:\t1000\t1001\t1002\t1003\nVmHWM:\t   300 kB\nVmRSS:\t   200 kB\n"
                                          "RssAnon:\t  100 kB\nVmSwap:\t   10 kB\nThreads:\t4\n"
                                          "voluntary_ctxt_switches:\t77\nnonvoluntary_ctxt_switches:\t5\n");
    EXPECT_EQ(status.effectiveUID, 1001u) << "the effective user, not the real one";
    EXPECT_EQ(status.residentBytes, 200u * 1024);
    EXPECT_EQ(status.footprintBytes(), 110u * 1024);
    EXPECT_EQ(status.highWaterBytes, 300u * 1024);
    EXPECT_EQ(status.threads, 4);
    EXPECT_EQ(status.voluntarySwitches, 77u);
    EXPECT_EQ(ProcStatus::parse("Name:\tkthreadd\nUid:\t0\t0\t0\t0\n").footprintBytes(), std::nullopt)
        << "a kernel thread has no memory of its own";
    // Blank lines, lines without a key, keys that only begin like the ones
    // read, and a last line without its newline.
    const auto odd = ProcStatus::parse("\nVm\nThreadsX:\t9\nnonvoluntary_ctxt_switches:\t5\nUidx:\t1\t2\n\n"
                                       "Threads:\t3\nvoluntary_ctxt_switches:\t8");
    EXPECT_EQ(odd.threads, 3);
    EXPECT_EQ(odd.voluntarySwitches, 8u);
    EXPECT_EQ(odd.effectiveUID, std::nullopt);
}

TEST(ProcessStartTime, BootTimeFromProcStat)
{
    EXPECT_EQ(ProcessStartTime::parseBootTime("cpu  1 2 3 4\nbtime 1700000000\n"), 1700000000u);
    EXPECT_EQ(ProcessStartTime::parseBootTime("btime 5\nx 1\n"), 5u);
    for (const char* bad : {"", "cpu 1\n", "btime \n", "btime 12x\n", "btime 0\n", "xbtime 12\n"})
        EXPECT_FALSE(ProcessStartTime::parseBootTime(bad)) << bad;
}

TEST(ProcessStartTime, BootTimePlusStartTicks)
{
    test::TempDir dir;
    writeProc(dir, "boot-a", 1'700'000'000);
    ProcessStartTime times(dir.path());
    const double hz = static_cast<double>(ProcessStartTime::ticksPerSecond());
    EXPECT_EQ(times.bootTime(), 1'700'000'000.0);
    EXPECT_EQ(times.of(42), Date::fromTimeIntervalSince1970(1'700'000'000.0 + 1234 / hz));
    EXPECT_EQ(times.of(43), std::nullopt) << "no such process";
    EXPECT_EQ(times.of(0), std::nullopt);
    EXPECT_EQ(ProcessStartTime::forRoot(dir.path()).of(42), times.of(42));
}

TEST(ProcessStartTime, TheKernelsBootTimeIsReadOncePerRun)
{
    test::TempDir dir;
    writeProc(dir, "boot-a", 1'700'000'000);
    ProcessStartTime times(dir.path());
    const auto first = times.of(42);
    writeProc(dir, "boot-a", 1'700'000'001);  // btime moved by a second
    EXPECT_EQ(times.of(42), first);
}

TEST(ProcessStartTime, TheStoreKeepsOneBootTimePerBootAcrossRuns)
{
    test::TempDir store;
    const std::string file = store.file("support/boot-time.json");

    test::TempDir first;
    writeProc(first, "boot-a", 1'700'000'000);
    ProcessStartTime firstRun(first.path());
    firstRun.keepBootTimeIn(file);
    EXPECT_EQ(firstRun.bootTime(), 1'700'000'000.0);

    // A later run of the same boot, after the kernel's figure moved.
    test::TempDir later;
    writeProc(later, "boot-a", 1'700'000'001);
    ProcessStartTime laterRun(later.path());
    laterRun.keepBootTimeIn(file);
    EXPECT_EQ(laterRun.bootTime(), 1'700'000'000.0);
    EXPECT_EQ(laterRun.of(42), firstRun.of(42)) << "to the microsecond and beyond";

    // Another boot replaces what was stored.
    test::TempDir rebooted;
    writeProc(rebooted, "boot-b", 1'800'000'000);
    ProcessStartTime afterReboot(rebooted.path());
    afterReboot.keepBootTimeIn(file);
    EXPECT_EQ(afterReboot.bootTime(), 1'800'000'000.0);
    ProcessStartTime again(later.path());
    again.keepBootTimeIn(file);
    EXPECT_EQ(again.bootTime(), 1'700'000'001.0) << "boot-a's entry was replaced by boot-b's";

    test::writeFile(file, "{\"bootID\": \"boot-b\", \"bootTime\": \"soon\"}");
    ProcessStartTime damaged(rebooted.path());
    damaged.keepBootTimeIn(file);
    EXPECT_EQ(damaged.bootTime(), 1'800'000'000.0) << "a damaged store is rewritten from the kernel";
}

// A record that can't be read is a cache, but not Zentrol's to write over or
// through: whatever stands there (bytes, a link, a pipe, a folder) is kept as
// it was beside the new record, and said once.
TEST(ProcessStartTime, ADamagedRecordIsKeptAndTheBootTimeRecordedAgainBesideIt)
{
    test::TempDir proc;
    writeProc(proc, "boot-a", 1'700'000'000);
    const auto tooLarge = test::bytesDamage("too large to read", [](const std::string& sound) {
        return sound + std::string(8192, ' ');  // still its JSON, past what is read of it
    });
    for (const test::FileDamage& damage : test::fileDamages({tooLarge})) {
        SCOPED_TRACE(damage.name);
        test::TempDir home;
        const std::string file = home.file("support/boot-time.json");
        const std::string elsewhere = home.file("support/elsewhere.json");
        {
            ProcessStartTime firstRun(proc.path());
            firstRun.keepBootTimeIn(file);
            ASSERT_EQ(firstRun.bootTime(), 1'700'000'000.0);
        }
        ASSERT_TRUE(std::filesystem::is_regular_file(file)) << "the first run records it";
        damage.apply(file, elsewhere);
        const auto damaged = test::filesUnder(home.path());

        // The next run of the boot, after the kernel's figure moved.
        writeProc(proc, "boot-a", 1'700'000'003);
        ProcessStartTime run(proc.path());
        std::vector<std::string> said;
        run.keepBootTimeIn(file, [&](const std::string& sentence) { said.push_back(sentence); });
        {
            const test::PipeWaitWatch pipeWatch({file, file + ".unreadable"});
            EXPECT_EQ(run.bootTime(), 1'700'000'003.0) << "the kernel's figure, as the record can't be read";
            EXPECT_FALSE(pipeWatch.someoneWaited()) << "it waited on the pipe in the record's place";
        }
        const bool tooLarge = std::string_view(damage.name) == "too large to read";
        const std::string sentence = "Zentrol couldn’t read its record of when the computer started and is recording "
                                     "it again." + std::string(tooLarge ? " The file is too large to read (over 4 KB)." : "") +
                                     " It was kept as “" + file + ".unreadable”.";
        EXPECT_EQ(said, std::vector<std::string>{sentence});
        EXPECT_EQ(run.storeDamage(), sentence);

        EXPECT_TRUE(damage.keptAsItWas(file + ".unreadable", elsewhere)) << "what stood there is kept as it was";
        EXPECT_EQ(test::differences(damaged, test::filesUnder(home.path()), file), std::vector<std::string>{})
            << "nothing but the record's place changes";
        ASSERT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(file))) << "a new record in its place";
        EXPECT_EQ(nlohmann::json::parse(test::readFile(file), nullptr, false),
                  (nlohmann::json{{"bootID", "boot-a"}, {"bootTime", 1'700'000'003.0}}));

        // The run after that reads the new record in quiet.
        writeProc(proc, "boot-a", 1'700'000'009);
        ProcessStartTime next(proc.path());
        next.keepBootTimeIn(file, [&](const std::string& again) { ADD_FAILURE() << "said again: " << again; });
        EXPECT_EQ(next.bootTime(), 1'700'000'003.0);
        writeProc(proc, "boot-a", 1'700'000'000);
    }
}

TEST(ProcessStartTimeLive, TwoReadsAndAFreshRunAgreeExactly)
{
    test::ChildProcess sleeper({"sleep", "30"});
    ASSERT_TRUE(sleeper.started());
    const auto first = ProcessStartTime::shared().of(sleeper.pid());
    ASSERT_TRUE(first);
    EXPECT_EQ(ProcessStartTime::shared().of(sleeper.pid()), first);
    test::TempDir store;
    ProcessStartTime freshRun("/proc");
    freshRun.keepBootTimeIn(store.file("boot-time.json"));
    ProcessStartTime nextRun("/proc");
    nextRun.keepBootTimeIn(store.file("boot-time.json"));
    EXPECT_EQ(nextRun.of(sleeper.pid()), freshRun.of(sleeper.pid()));
    EXPECT_LT(std::abs(first->timeIntervalSince(Date::fromTimeIntervalSince1970(
                  static_cast<double>(::time(nullptr))))), 60.0);
    EXPECT_EQ(ProcessStartTime::shared().of(1), ProcessStartTime::shared().of(1));
}

}  // namespace
}  // namespace zentrol
