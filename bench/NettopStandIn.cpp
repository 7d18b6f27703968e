// One run of the nettop stand-in on this machine, in process and as the
// spawned tool, and one parse of its output, with 256 loopback connections
// open besides whatever the machine has.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "core/network/NettopConnectionParser.h"
#include "core/network/NettopParser.h"
#include "platform/tools/NettopStandIn.h"
#include "zentrol/platform/ToolRunner.h"
#include "platform/linux/LinuxToolRunner.h"

namespace {

using namespace zentrol;

// A listener on 127.0.0.1 with `count` accepted connections.
class LoopbackConnections {
public:
    explicit LoopbackConnections(int count)
    {
        const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof a;
        if (::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listener, count) != 0 ||
            ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &length) != 0)
            return;
        fds_.push_back(listener);
        for (int i = 0; i < count; ++i) {
            const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (::connect(client, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) break;
            fds_.push_back(client);
            fds_.push_back(::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC));
            ::send(client, "hello", 5, MSG_NOSIGNAL);
        }
    }
    ~LoopbackConnections()
    {
        for (const int fd : fds_) ::close(fd);
    }

private:
    std::vector<int> fds_;
};

std::string nettopTool()
{
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return (exe.parent_path().parent_path() / "Zentrol.app/Contents/Helpers/tools/nettop").string();
}

void BM_StandInInProcess(benchmark::State& state)
{
    LoopbackConnections connections(256);
    size_t rows = 0;
    for (auto _ : state) {
        const auto out = NettopStandIn::run(NettopConnectionParser::arguments(), SystemRoots{});
        rows = NettopConnectionParser::parse(out.standardOutput).size();
        benchmark::DoNotOptimize(out.standardOutput.data());
    }
    state.counters["sockets"] = static_cast<double>(rows);
}
BENCHMARK(BM_StandInInProcess)->Unit(benchmark::kMillisecond);

void BM_StandInToolRun(benchmark::State& state)
{
    LoopbackConnections connections(256);
    ToolRequest request;
    request.path = nettopTool();
    request.arguments = NettopConnectionParser::arguments();
    size_t bytes = 0;
    for (auto _ : state) {
        const auto result = LinuxToolRunner::shared().run(request);
        if (!result.succeeded()) {
            state.SkipWithError(("nettop: " + result.failureSentence("nettop")).c_str());
            return;
        }
        bytes = result.standardOutput.size();
    }
    state.counters["outputBytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_StandInToolRun)->Unit(benchmark::kMillisecond);

// One parse of the stand-in's output for the given arguments.
template <class Parse>
void parseBenchmark(benchmark::State& state, const std::vector<std::string>& arguments, Parse parse)
{
    LoopbackConnections connections(256);
    const auto text = NettopStandIn::run(arguments, SystemRoots{}).standardOutput;
    size_t rows = 0;
    for (auto _ : state) {
        const auto parsed = parse(text);
        rows = parsed.size();
        benchmark::DoNotOptimize(parsed.data());
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void BM_ParseConnections(benchmark::State& state)
{
    parseBenchmark(state, NettopConnectionParser::arguments(), NettopConnectionParser::parse);
}
BENCHMARK(BM_ParseConnections)->Unit(benchmark::kMicrosecond);

void BM_ParseProcesses(benchmark::State& state)
{
    parseBenchmark(state, NettopParser::arguments(), NettopParser::parse);
}
BENCHMARK(BM_ParseProcesses)->Unit(benchmark::kMicrosecond);

}  // namespace
