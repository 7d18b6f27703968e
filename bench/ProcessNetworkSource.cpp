// The app's per-process network reading, every second in front: one read
// of the kernel's TCP table with the owners already known, and one look for
// the owners through every process's open files.
#include <benchmark/benchmark.h>

#include "core/common/Clock.h"
#include "platform/linux/InetSocketReader.h"
#include "services/ProcessNetworkSampler.h"

namespace {

using namespace zentrol;

void BM_SteadyReading(benchmark::State& state)
{
    ManualClock clock;
    SocketTableNetworkSource source(clock);
    (void)source.readCounters();
    for (auto _ : state) benchmark::DoNotOptimize(source.readCounters());
    state.counters["owner_scans"] = source.ownerScans();
}
BENCHMARK(BM_SteadyReading)->Unit(benchmark::kMicrosecond);

void BM_TCPTable(benchmark::State& state)
{
    size_t sockets = 0;
    for (auto _ : state) sockets = InetSocketReader::readProtocol(InetSocket::Protocol::tcp, true).size();
    state.counters["sockets"] = static_cast<double>(sockets);
}
BENCHMARK(BM_TCPTable)->Unit(benchmark::kMicrosecond);

void BM_OwnerScan(benchmark::State& state)
{
    size_t owned = 0;
    for (auto _ : state) owned = SocketOwners::read().pidsByInode.size();
    state.counters["sockets"] = static_cast<double>(owned);
}
BENCHMARK(BM_OwnerScan)->Unit(benchmark::kMicrosecond);

}  // namespace
