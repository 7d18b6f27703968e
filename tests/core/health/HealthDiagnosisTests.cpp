#include <gtest/gtest.h>

#include <limits>

#include "core/health/HealthPhrasing.h"

namespace zentrol {
namespace {

constexpr double MiB = 1048576.0;
constexpr uint64_t GiB = 1ULL << 30;
const Date t0 = Date::fromTimeIntervalSince1970(1'700'000'000);

HealthApp healthDiagnosisApp(std::string name, std::optional<double> cpu = std::nullopt, std::optional<uint64_t> memory = std::nullopt,
              std::optional<double> read = std::nullopt, std::optional<double> write = std::nullopt)
{
    return HealthApp{std::move(name), std::nullopt, cpu, memory, read, write};
}

HealthSnapshot calmSnapshot()
{
    HealthSnapshot s;
    s.date = t0;
    return s;
}

// A calm snapshot with some readings changed.
template <class Change>
HealthSnapshot with(Change change)
{
    HealthSnapshot s = calmSnapshot();
    change(s);
    return s;
}

PowerStatus onBattery(std::optional<int64_t> percent, std::optional<double> watts = std::nullopt)
{
    return PowerStatus{percent, false, false, watts};
}

VolumeInfo volume(uint64_t total, uint64_t available, std::string name = "Macintosh HD")
{
    VolumeInfo v;
    v.path = "/";
    v.name = std::move(name);
    v.totalBytes = total;
    v.availableBytes = available;
    return v;
}

struct LevelCase {
    const char* name;
    HealthSnapshot snapshot;
    std::optional<HealthCondition> condition;
    StatusLevel level;
};

TEST(HealthDiagnosis, ConditionsAndLevels)
{
    using C = HealthCondition;
    using L = StatusLevel;
    const LevelCase cases[] = {
        {"order beats level", with([](auto& s) { s.thermal = ThermalLevel::fair; s.pressure = MemoryPressure::critical; }),
         C::runningHot, L::elevated},
        {"serious heat", with([](auto& s) { s.thermal = ThermalLevel::serious; }), C::runningHot, L::critical},
        {"critical heat", with([](auto& s) { s.thermal = ThermalLevel::critical; }), C::runningHot, L::critical},
        {"pressure warning", with([](auto& s) { s.pressure = MemoryPressure::warning; }), C::memoryTight, L::elevated},
        {"pressure critical", with([](auto& s) { s.pressure = MemoryPressure::critical; }), C::memoryTight, L::critical},
        {"cpu 0.85", with([](auto& s) { s.cpu = 0.85; }), C::cpuBusy, L::elevated},
        {"cpu 0.8499", with([](auto& s) { s.cpu = 0.8499; }), std::nullopt, L::normal},
        {"disk 80 MiB/s read", with([](auto& s) { s.diskRead = 83'886'080; }), C::diskBusy, L::elevated},
        {"disk just under", with([](auto& s) { s.diskRead = 83'886'079; }), std::nullopt, L::normal},
        {"disk 300 MiB/s", with([](auto& s) { s.diskRead = 200 * MiB; s.diskWrite = 100 * MiB; }), C::diskBusy, L::critical},
        {"battery 10 %", with([](auto& s) { s.power = onBattery(10); }), C::batteryLow, L::critical},
        {"battery 11 %", with([](auto& s) { s.power = onBattery(11); }), std::nullopt, L::normal},
        {"charging at 5 %", with([](auto& s) { s.power = PowerStatus{5, true, true, std::nullopt}; }), std::nullopt, L::normal},
        {"on adapter at 5 %", with([](auto& s) { s.power = PowerStatus{5, false, true, std::nullopt}; }), std::nullopt, L::normal},
        {"ratio below 5 %", with([](auto& s) { s.startupVolume = volume(500'000'000'000, 24'999'999'999); }), C::diskFull, L::critical},
        {"under 5 GB", with([](auto& s) { s.startupVolume = volume(8'000'000'000, 4'999'999'999); }), C::diskFull, L::critical},
        {"9 GB of 100", with([](auto& s) { s.startupVolume = volume(100'000'000'000, 9'000'000'000); }), C::diskFull, L::elevated},
        {"60 GB of 1 TB", with([](auto& s) { s.startupVolume = volume(1'000'000'000'000, 60'000'000'000); }), std::nullopt, L::normal},
        {"total 0", with([](auto& s) { s.startupVolume = volume(0, 0); }), std::nullopt, L::normal},
        {"swap rule", with([](auto& s) { s.swapUsedBytes = 4 * GiB; s.memoryUsed = 0.9; }), C::memoryTight, L::elevated},
        {"swap one byte short", with([](auto& s) { s.swapUsedBytes = 4 * GiB - 1; s.memoryUsed = 0.99; }), std::nullopt, L::normal},
        {"swap without memory figure", with([](auto& s) { s.swapUsedBytes = 8 * GiB; }), std::nullopt, L::normal},
        {"draining 20 W", with([](auto& s) { s.power = onBattery(50, 20); }), C::batteryDraining, L::elevated},
        {"draining 34.9 W", with([](auto& s) { s.power = onBattery(50, 34.9); }), C::batteryDraining, L::elevated},
        {"draining 35 W", with([](auto& s) { s.power = onBattery(50, 35); }), C::batteryDraining, L::critical},
        {"infinite watts", with([](auto& s) { s.power = onBattery(50, std::numeric_limits<double>::infinity()); }),
         std::nullopt, L::normal},
        {"nothing present", calmSnapshot(), std::nullopt, L::normal},
    };
    for (const LevelCase& c : cases) {
        const HealthDiagnosis d = HealthPhrasing::diagnose(c.snapshot);
        EXPECT_EQ(d.condition, c.condition) << c.name;
        EXPECT_EQ(d.level, c.level) << c.name;
    }
    EXPECT_EQ(HealthPhrasing::diagnose(calmSnapshot()), HealthDiagnosis::calm());
    EXPECT_EQ(HealthDiagnosis::calm().sentence, "All calm.");
}

TEST(HealthDiagnosis, ConsideredSetAndTiles)
{
    HealthSnapshot s = calmSnapshot();
    s.thermal = ThermalLevel::fair;
    s.cpu = 0.9;
    EXPECT_EQ(HealthPhrasing::diagnose(s, {}, {HealthCondition::cpuBusy}).condition, HealthCondition::cpuBusy);
    EXPECT_TRUE(HealthPhrasing::diagnose(s, {}, {HealthCondition::diskBusy}).isCalm());
    EXPECT_EQ(HealthPhrasing::diagnose(s).tile(), TileKind::thermal);
    EXPECT_EQ(HealthDiagnosis::calm().tile(), std::nullopt);
    EXPECT_EQ(tile(HealthCondition::batteryDraining), TileKind::battery);
    EXPECT_EQ(tile(HealthCondition::diskFull), TileKind::disk);
    EXPECT_EQ(healthConditionFromRaw(6), HealthCondition::batteryDraining);
    EXPECT_EQ(healthConditionFromRaw(7), std::nullopt);
}

struct SentenceCase {
    const char* name;
    HealthCondition condition;
    StatusLevel level;
    HealthSnapshot snapshot;
    std::optional<HealthApp> focus;
    std::optional<double> seconds;
    const char* sentence;
};

TEST(HealthDiagnosis, Sentences)
{
    using C = HealthCondition;
    using L = StatusLevel;
    const HealthSnapshot plain = calmSnapshot();
    const SentenceCase cases[] = {
        {"one core", C::cpuBusy, L::elevated, plain, healthDiagnosisApp("Safari", 149), std::nullopt, "CPU is busy: Safari is using a full core."},
        {"with duration", C::cpuBusy, L::elevated, plain, healthDiagnosisApp("Safari", 150), 3660, "CPU is busy: Safari has used 2 cores for 1 h 1 min."},
        {"mark too young", C::cpuBusy, L::elevated, plain, healthDiagnosisApp("Safari", 150), 119, "CPU is busy: Safari is using 2 cores."},
        {"mark at 120 s", C::cpuBusy, L::elevated, plain, healthDiagnosisApp("Safari", 150), 120, "CPU is busy: Safari has used 2 cores for 2 min."},
        {"below half a core", C::cpuBusy, L::elevated, with([](auto& s) { s.cpu = 0.86; }), healthDiagnosisApp("Kernel", 49.9), std::nullopt,
         "CPU is busy: 86% in use."},
        {"no cpu figure", C::cpuBusy, L::elevated, plain, std::nullopt, std::nullopt, "CPU is busy: — in use."},
        {"hot, no app", C::runningHot, L::critical, plain, std::nullopt, std::nullopt, "Running hot: macOS is limiting performance."},
        {"warm, no app", C::runningHot, L::elevated, plain, std::nullopt, std::nullopt, "Running warm."},
        {"warm with app", C::runningHot, L::elevated, plain, healthDiagnosisApp("Editor", 400), std::nullopt, "Running warm: Editor is using 4 cores."},
        {"hot with app", C::runningHot, L::critical, plain, healthDiagnosisApp("Editor", 400), std::nullopt,
         "Running hot: Editor is using 4 cores; performance is limited."},
        {"hot for a while", C::runningHot, L::critical, plain, healthDiagnosisApp("Editor", 400), 7200,
         "Running hot: Editor has used 4 cores for 2 h; performance is limited."},
        {"tight with app and swap", C::memoryTight, L::elevated, with([](auto& s) { s.swapUsedBytes = 3 * GiB; }),
         healthDiagnosisApp("Mail", std::nullopt, static_cast<uint64_t>(10.4 * GiB)), std::nullopt,
         "Memory is tight: Mail holds 10 GB and macOS is swapping (3.0 GB)."},
        {"tight with app only", C::memoryTight, L::elevated, plain, healthDiagnosisApp("Mail", std::nullopt, 512 * 1048576ULL), std::nullopt,
         "Memory is tight: Mail holds 512 MB."},
        {"tight, swap only", C::memoryTight, L::critical, with([](auto& s) { s.swapUsedBytes = 2 * GiB; }),
         healthDiagnosisApp("Mail", std::nullopt, 0), std::nullopt, "Memory is tight: macOS is swapping (2.0 GB)."},
        {"tight, nothing", C::memoryTight, L::elevated, with([](auto& s) { s.swapUsedBytes = 0; }), std::nullopt, std::nullopt,
         "Memory is tight."},
        {"battery 7 %", C::batteryLow, L::critical, with([](auto& s) { s.power = onBattery(7); }), std::nullopt, std::nullopt,
         "Battery is low: 7% left."},
        {"battery unknown", C::batteryLow, L::critical, plain, std::nullopt, std::nullopt, "Battery is low: little charge left."},
        {"disk full", C::diskFull, L::critical, with([](auto& s) { s.startupVolume = volume(500'000'000'000, 4'200'000'000); }),
         std::nullopt, std::nullopt, "Startup disk is nearly full: 4.2 GB free on Macintosh HD."},
        {"disk full, no volume", C::diskFull, L::critical, plain, std::nullopt, std::nullopt, "Startup disk is nearly full."},
        {"app writing", C::diskBusy, L::elevated, plain, healthDiagnosisApp("Photos", std::nullopt, std::nullopt, 10 * MiB, 30 * MiB),
         std::nullopt, "Disk is busy: Photos is writing 30 MB/s."},
        {"app reading", C::diskBusy, L::elevated, plain, healthDiagnosisApp("Spotlight", std::nullopt, std::nullopt, 2048 * MiB, 1 * MiB),
         std::nullopt, "Disk is busy: Spotlight is reading 2.0 GB/s."},
        {"mac reading", C::diskBusy, L::critical, with([](auto& s) { s.diskRead = 400 * MiB; s.diskWrite = 100 * MiB; }),
         healthDiagnosisApp("Photos", std::nullopt, std::nullopt, 5 * MiB, 5 * MiB), std::nullopt, "Disk is busy: 400 MB/s read."},
        {"mac writing", C::diskBusy, L::elevated, with([](auto& s) { s.diskWrite = 90 * MiB; }), std::nullopt, std::nullopt,
         "Disk is busy: 90 MB/s written."},
        {"draining with app", C::batteryDraining, L::elevated, with([](auto& s) { s.power = onBattery(50, 27.6); }),
         healthDiagnosisApp("Music"), std::nullopt, "Battery is draining fast: 28 W, mostly Music."},
        {"draining alone", C::batteryDraining, L::critical, with([](auto& s) { s.power = onBattery(50, 40); }), std::nullopt,
         std::nullopt, "Battery is draining fast: 40 W."},
    };
    for (const SentenceCase& c : cases)
        EXPECT_EQ(HealthPhrasing::sentence(c.condition, c.level, c.snapshot, c.focus, c.seconds), c.sentence) << c.name;
}

TEST(HealthDiagnosis, FocusAppAndMarks)
{
    HealthSnapshot s = calmSnapshot();
    s.cpu = 0.95;
    s.topCPU = healthDiagnosisApp("Safari", 150);
    const HealthFocusMarks marks{{HealthCondition::cpuBusy, {"Safari", t0.addingTimeInterval(-3660)}}};
    HealthDiagnosis d = HealthPhrasing::diagnose(s, marks, allHealthConditionSet());
    EXPECT_EQ(d.sentence, "CPU is busy: Safari has used 2 cores for 1 h 1 min.");
    EXPECT_EQ(d.focusApp, s.topCPU);

    // A mark for another app says nothing about this one.
    const HealthFocusMarks other{{HealthCondition::cpuBusy, {"Mail", t0.addingTimeInterval(-3660)}}};
    EXPECT_EQ(HealthPhrasing::diagnose(s, other, allHealthConditionSet()).sentence, "CPU is busy: Safari is using 2 cores.");

    // Draining names the energy app, or the CPU app when none is known.
    HealthSnapshot drain = calmSnapshot();
    drain.power = onBattery(60, 25);
    drain.topCPU = healthDiagnosisApp("Compiler", 300);
    EXPECT_EQ(HealthPhrasing::diagnose(drain).focusApp->name, "Compiler");
    drain.topEnergy = healthDiagnosisApp("Game");
    EXPECT_EQ(HealthPhrasing::diagnose(drain).sentence, "Battery is draining fast: 25 W, mostly Game.");

    // Low battery and a full disk name nobody.
    HealthSnapshot low = calmSnapshot();
    low.power = onBattery(3);
    low.topCPU = healthDiagnosisApp("Safari", 150);
    EXPECT_EQ(HealthPhrasing::diagnose(low).focusApp, std::nullopt);
}

TEST(HealthFormat, Phrases)
{
    EXPECT_EQ(HealthFormat::elapsed(59), "0 min");
    EXPECT_EQ(HealthFormat::elapsed(3599), "59 min");
    EXPECT_EQ(HealthFormat::elapsed(3660), "1 h 1 min");
    EXPECT_EQ(HealthFormat::elapsed(7200), "2 h");
    EXPECT_EQ(HealthFormat::cores(std::nullopt), std::nullopt);
    EXPECT_EQ(HealthFormat::cores(std::numeric_limits<double>::quiet_NaN()), std::nullopt);
    EXPECT_EQ(HealthFormat::cores(49.99), std::nullopt);
    EXPECT_EQ(HealthFormat::cores(50), "a full core");
    EXPECT_EQ(HealthFormat::cores(250), "3 cores") << "halves away from zero";
    EXPECT_EQ(HealthFormat::cores(1e300), "9223372036854775807 cores") << "saturates, never overflows";
    EXPECT_EQ(HealthFormat::memory(512 * 1048576ULL), "512 MB");
    EXPECT_EQ(HealthFormat::memory(GiB), "1.0 GB");
    EXPECT_EQ(HealthFormat::memory(10 * GiB), "10 GB");
    EXPECT_EQ(HealthFormat::diskRate(1ULL << 30), "1.0 GB/s");
    EXPECT_EQ(HealthFormat::diskRate(std::nullopt), "—");
    EXPECT_EQ(HealthFormat::diskRate(std::numeric_limits<double>::infinity()), "—");
    EXPECT_EQ(HealthFormat::diskRate(-5), "0 MB/s");
    EXPECT_EQ(HealthFormat::diskRate(1.5 * MiB), "2 MB/s");
}

TEST(HealthSnapshot, FromTimeline)
{
    TimelineSample sample(t0, 60, 0.9f, 0.95f, 0.5f, 4, 2, std::nullopt, 0, 0, 1000, 2000, 12.5f);
    TimelineOffenderSnapshot offenders{t0, 60,
                                       {TimelineOffender("Zed", 80, 100, 0, 0), TimelineOffender("Alpha", 80, 50, 10, 0),
                                        TimelineOffender("Big", 10, 900, 0, 30)}};
    const HealthSnapshot s = HealthSnapshot::fromTimeline(sample, &offenders);
    EXPECT_EQ(s.date, t0);
    EXPECT_DOUBLE_EQ(*s.cpu, static_cast<double>(0.9f));
    EXPECT_EQ(s.thermal, ThermalLevel::serious);
    EXPECT_EQ(s.pressure, MemoryPressure::critical);
    EXPECT_EQ(s.diskWrite, 2000.0);
    EXPECT_EQ(s.swapUsedBytes, std::nullopt);
    EXPECT_EQ(s.startupVolume, std::nullopt);
    EXPECT_EQ(s.power, (PowerStatus{std::nullopt, false, false, 12.5}));
    ASSERT_TRUE(s.topCPU);
    EXPECT_EQ(s.topCPU->name, "Alpha") << "equal CPU: the name sorting first wins";
    EXPECT_EQ(s.topCPU->rowID, std::nullopt);
    EXPECT_EQ(s.topEnergy, s.topCPU);
    EXPECT_EQ(s.topMemory->name, "Big");
    EXPECT_EQ(s.topDisk->name, "Big");

    TimelineOffenderSnapshot idle{t0, 60, {TimelineOffender("Idle", 0, 0, 0, 0)}};
    const HealthSnapshot quiet = HealthSnapshot::fromTimeline(sample, &idle);
    EXPECT_EQ(quiet.topCPU, std::nullopt);
    EXPECT_EQ(quiet.topEnergy, std::nullopt);
    EXPECT_EQ(quiet.topMemory, std::nullopt);

    TimelineSample negative(t0, 60, -0.1f, std::nullopt, 0.5f, 1, 0, std::nullopt, 0, 0, 0, 0, std::nullopt);
    const HealthSnapshot none = HealthSnapshot::fromTimeline(negative, nullptr);
    EXPECT_EQ(none.cpu, 0.0);
    EXPECT_EQ(none.power, std::nullopt);
    EXPECT_EQ(none.topCPU, std::nullopt);
    EXPECT_TRUE(HealthPhrasing::diagnose(none).isCalm());
}

TEST(HealthApp, FromRow)
{
    ProcessRow row;
    row.sample.pid = 42;
    row.sample.name = "Editor";
    row.sample.residentBytes = 300;
    row.cpuPercent = 12.5;
    EXPECT_EQ(HealthApp::fromRow(row), (HealthApp{"Editor", 42, 12.5, 300, std::nullopt, std::nullopt}));
    row.sample.footprintBytes = 200;
    row.ioRates = ProcessIORates{5, 6, 0, 0};
    EXPECT_EQ(HealthApp::fromRow(row), (HealthApp{"Editor", 42, 12.5, 200, 5.0, 6.0}));
}

}  // namespace
}  // namespace zentrol
