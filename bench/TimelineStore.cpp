// The history file's three costs: appending one sample on a tick, reading a
// month of minute archives back at launch, and compacting a 24 MB file.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>

#include "core/common/AtomicFile.h"
#include "core/history/TimelineCodec.h"
#include "core/history/TimelineStore.h"

namespace {

using namespace zentrol;

constexpr double start = 1'740'787'200;  // 2025-03-01 00:00 UTC
constexpr double day = 86400;

struct TempFolder {
    std::string path;
    TempFolder()
    {
        char name[] = "/tmp/zentrol-bench-XXXXXX";
        path = ::mkdtemp(name);
    }
    ~TempFolder() { std::filesystem::remove_all(path); }
};

TimelineSample sample(double date, float span)
{
    const float cpu = static_cast<float>(0.2 + 0.1 * std::sin(date / 600));
    return TimelineSample(Date::fromTimeIntervalSince1970(date), span, cpu, cpu * 1.5f, 0.6f, 1, 0, 0.1f, 12345, 678,
                          90000, 4000, std::nullopt);
}

TimelineOffenderSnapshot snapshot(double date, float span)
{
    TimelineOffenderSnapshot s{Date::fromTimeIntervalSince1970(date), span, {}};
    for (int i = 0; i < 12; ++i)
        s.offenders.push_back(TimelineOffender("Application " + std::to_string(i), 10.0f * i, 100'000'000ull * i, 1000,
                                               2000, 300, 400));
    return s;
}

// A history file of `days` days: samples every `sampleSpan` seconds and
// offender snapshots every `snapshotSpan` seconds.
std::string historyFile(double days, float sampleSpan, float snapshotSpan)
{
    std::string bytes(TimelineCodec::magic);
    for (double t = start + sampleSpan / 2; t < start + days * day; t += sampleSpan)
        TimelineCodec::appendSample(bytes, sample(t, sampleSpan));
    for (double t = start + snapshotSpan / 2; t < start + days * day; t += snapshotSpan)
        TimelineCodec::appendOffenders(bytes, snapshot(t, snapshotSpan));
    return bytes;
}

void BM_AppendOneSample(benchmark::State& state)
{
    TempFolder folder;
    TimelineStore store(TimelinePolicy::standard(TimelineRetention::week), folder.path + "/timeline.zntl");
    double t = start;
    store.append(sample(t, 5));
    for (auto _ : state) {
        t += 5;
        store.append(sample(t, 5));
    }
}
BENCHMARK(BM_AppendOneSample)->Unit(benchmark::kMicrosecond);

void BM_LoadMonthOfMinuteArchives(benchmark::State& state)
{
    TempFolder folder;
    const std::string path = folder.path + "/timeline.zntl";
    const std::string bytes = historyFile(30, 60, 600);
    (void)AtomicFile::write(path, bytes);
    TimelineStore store(TimelinePolicy::standard(TimelineRetention::quarter), path);
    for (auto _ : state) {
        store.load();
        benchmark::DoNotOptimize(store.samples().data());
    }
    state.counters["samples"] = static_cast<double>(store.samples().size());
    state.counters["MB"] = static_cast<double>(bytes.size()) / 1e6;
}
BENCHMARK(BM_LoadMonthOfMinuteArchives)->Unit(benchmark::kMillisecond);

void BM_CompactA24MBFile(benchmark::State& state)
{
    TempFolder folder;
    const std::string path = folder.path + "/timeline.zntl";
    // Raw 5-s samples and one-minute snapshots that were never compacted.
    const std::string bytes = historyFile(15, 5, 60);
    const Date now = Date::fromTimeIntervalSince1970(start + 15 * day);
    for (auto _ : state) {
        state.PauseTiming();
        (void)AtomicFile::write(path, bytes);
        TimelineStore store(TimelinePolicy::standard(TimelineRetention::month), path);
        store.load();
        state.ResumeTiming();
        benchmark::DoNotOptimize(store.compact(now));
    }
    state.counters["MB"] = static_cast<double>(bytes.size()) / 1e6;
}
BENCHMARK(BM_CompactA24MBFile)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
