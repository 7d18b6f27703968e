// The inspector's protocol core on one core: parsing a pipelined stream of
// 10,000 small requests and 100 MB of chunked body, chunk-framing that body,
// the connection machine carrying both (parse, re-frame, forward), the
// machine answering a long pipelined queue of requests itself, and one
// kept-alive exchange after another.
#include <benchmark/benchmark.h>

#include <string>

#include "core/traffic/HTTPBodyEncoder.h"
#include "core/traffic/HTTPMessageParser.h"
#include "core/traffic/ProxyConnectionMachine.h"

namespace {

using namespace zentrol;

constexpr size_t readSize = 64 * 1024;  // one socket read
constexpr size_t chunkSize = 16 * 1024;
constexpr size_t bodyBytes = 100 * 1000 * 1000;

const std::string& pipelinedRequests()
{
    static const std::string stream = [] {
        std::string s;
        for (int i = 0; i < 10000; ++i)
            s += "GET http://api.shop.test/items/" + std::to_string(i) +
                 "?page=2 HTTP/1.1\r\nHost: api.shop.test\r\nUser-Agent: bench/1.0\r\nAccept: */*\r\n\r\n";
        return s;
    }();
    return stream;
}

const std::string& chunkedUpload()
{
    static const std::string stream = [] {
        std::string s = "POST http://api.shop.test/upload HTTP/1.1\r\nHost: api.shop.test\r\nTransfer-Encoding: chunked\r\n\r\n";
        s.reserve(s.size() + bodyBytes + bodyBytes / chunkSize * 10 + 16);
        const std::string piece(chunkSize, 'x');
        for (size_t sent = 0; sent < bodyBytes; sent += chunkSize)
            s += HTTPBodyEncoder::chunk(std::string_view(piece).substr(0, std::min(chunkSize, bodyBytes - sent)));
        s += HTTPBodyEncoder::lastChunk;
        return s;
    }();
    return stream;
}

template <class Feed>
void inReads(const std::string& stream, Feed feed)
{
    for (size_t at = 0; at < stream.size(); at += readSize)
        feed(std::string_view(stream).substr(at, std::min(readSize, stream.size() - at)));
}

void BM_ParsePipelinedRequests(benchmark::State& state)
{
    const std::string& stream = pipelinedRequests();
    for (auto _ : state) {
        HTTPMessageParser parser(HTTPMessageParser::Kind::request);
        size_t heads = 0;
        inReads(stream, [&](std::string_view bytes) { heads += parser.parse(bytes)->size(); });
        benchmark::DoNotOptimize(heads);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * 10000));
}
BENCHMARK(BM_ParsePipelinedRequests)->Unit(benchmark::kMillisecond);

void BM_ParseChunkedBody(benchmark::State& state)
{
    const std::string& stream = chunkedUpload();
    for (auto _ : state) {
        HTTPMessageParser parser(HTTPMessageParser::Kind::request);
        size_t body = 0;
        inReads(stream, [&](std::string_view bytes) {
            const auto events = parser.parse(bytes);
            for (const auto& e : *events)
                if (e.type() == HTTPMessageParser::Event::Type::body) body += e.bytes().size();
        });
        if (body != bodyBytes) state.SkipWithError("body lost");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_ParseChunkedBody)->Unit(benchmark::kMillisecond);

void BM_FrameChunkedBody(benchmark::State& state)
{
    const std::string piece(chunkSize, 'x');
    for (auto _ : state) {
        size_t framed = 0;
        for (size_t sent = 0; sent < bodyBytes; sent += chunkSize) framed += HTTPBodyEncoder::chunk(piece).size();
        benchmark::DoNotOptimize(framed);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bodyBytes));
}
BENCHMARK(BM_FrameChunkedBody)->Unit(benchmark::kMillisecond);

ProxyConnectionMachine machine()
{
    auto counter = std::make_shared<int64_t>(0);
    return ProxyConnectionMachine(ProxyConnectionMachine::Context::proxy(9093), {}, {}, [counter] { return ++*counter; },
                                  uint16_t{50000});
}

// Every request is parsed, routed, recorded and forwarded; each waits for
// the response before it, so the responses are fed one by one.
void BM_MachinePipelinedRequests(benchmark::State& state)
{
    const std::string& stream = pipelinedRequests();
    const ProxyConnectionMachine::Input answer = ProxyConnectionMachine::UpstreamData{"HTTP/1.1 204 No Content\r\n\r\n"};
    for (auto _ : state) {
        auto m = machine();
        const Date now;
        size_t actions = 0;
        inReads(stream, [&](std::string_view bytes) {
            actions += m.handle(ProxyConnectionMachine::ClientData{std::string(bytes)}, now).size();
        });
        actions += m.handle(ProxyConnectionMachine::UpstreamConnected{}, now).size();
        for (int i = 0; i < 10000; ++i) actions += m.handle(answer, now).size();
        if (m.isDone() || m.current()) state.SkipWithError("requests left over");
        benchmark::DoNotOptimize(actions);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * 10000));
}
BENCHMARK(BM_MachinePipelinedRequests)->Unit(benchmark::kMillisecond);

// Requests the proxy answers itself (here the access list refuses them),
// pipelined in one read: each is routed, answered and recorded in turn.
// The time per request should not grow with the queue.
void BM_MachineAnswersItself(benchmark::State& state)
{
    const auto count = static_cast<size_t>(state.range(0));
    const std::string request = "GET http://blocked.test/ HTTP/1.1\r\nHost: blocked.test\r\n\r\n";
    std::string stream;
    stream.reserve(request.size() * count);
    for (size_t i = 0; i < count; ++i) stream += request;
    ProxyRuleSet rules;
    rules.accessMode = AccessListMode::blockList;
    rules.blockList = {URLPattern("blocked.test")};
    for (auto _ : state) {
        auto counter = std::make_shared<int64_t>(0);
        ProxyConnectionMachine m(ProxyConnectionMachine::Context::proxy(9093), rules, {},
                                 [counter] { return ++*counter; }, uint16_t{50000});
        const auto actions = m.handle(ProxyConnectionMachine::ClientData{stream}, Date());
        if (actions.size() != 2 * count || m.isDone()) state.SkipWithError("requests left unanswered");
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * count));
}
BENCHMARK(BM_MachineAnswersItself)->Arg(5000)->Arg(20000)->Arg(80000)->Unit(benchmark::kMillisecond);

// One client on a kept-alive connection, one request at a time, each
// answered by a web server's usual head and a 100-byte body in one read:
// what the proxy's thread does per request besides the sockets.
void BM_MachineKeptAliveExchanges(benchmark::State& state)
{
    const std::string request = "GET http://127.0.0.1:8080/100b HTTP/1.1\r\nHost: 127.0.0.1:8080\r\n\r\n";
    const std::string response =
        "HTTP/1.1 200 OK\r\nServer: nginx/1.22.1\r\nDate: Thu, 17 Dec 2026 22:58:00 GMT\r\n"
        "Content-Type: application/octet-stream\r\nContent-Length: 100\r\n"
        "Last-Modified: Thu, 17 Dec 2026 22:07:31 GMT\r\nConnection: keep-alive\r\nETag: \"6942a0b3-64\"\r\n"
        "Accept-Ranges: bytes\r\n\r\n" +
        std::string(100, 'a');
    auto m = machine();
    const Date now;
    m.handle(ProxyConnectionMachine::ClientData{request}, now);
    m.handle(ProxyConnectionMachine::UpstreamConnected{}, now);
    m.handle(ProxyConnectionMachine::UpstreamData{response}, now);
    for (auto _ : state) {
        auto sent = m.handle(ProxyConnectionMachine::ClientData{request}, now);
        auto answered = m.handle(ProxyConnectionMachine::UpstreamData{response}, now);
        if (sent.size() != 2 || answered.size() != 4) state.SkipWithError("the exchange went otherwise");
        ProxyConnectionMachine::recycle(std::move(sent));
        ProxyConnectionMachine::recycle(std::move(answered));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_MachineKeptAliveExchanges);

// A chunked upload is parsed, recorded up to 8 MiB and re-chunked upstream.
void BM_MachineChunkedUpload(benchmark::State& state)
{
    const std::string& stream = chunkedUpload();
    for (auto _ : state) {
        auto m = machine();
        const Date now;
        m.handle(ProxyConnectionMachine::UpstreamConnected{}, now);
        size_t sent = 0;
        inReads(stream, [&](std::string_view bytes) {
            for (const auto& a : m.handle(ProxyConnectionMachine::ClientData{std::string(bytes)}, now))
                if (const auto* up = std::get_if<ProxyConnectionMachine::SendUpstream>(&a)) sent += up->bytes.size();
        });
        for (const auto& a : m.handle(ProxyConnectionMachine::UpstreamConnected{}, now))
            if (const auto* up = std::get_if<ProxyConnectionMachine::SendUpstream>(&a)) sent += up->bytes.size();
        if (sent < bodyBytes) state.SkipWithError("body lost");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_MachineChunkedUpload)->Unit(benchmark::kMillisecond);

}  // namespace
