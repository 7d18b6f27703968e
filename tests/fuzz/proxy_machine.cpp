// The proxy connection machine, driven the way the engine drives it by a
// script of client and upstream events read from the input. It must never
// write to a closed client or to an upstream that is not connected, every
// byte it sends the client must read as HTTP/1.1 responses, every flow id it
// names must have been allocated, and what it sends each upstream must read,
// by a server as lenient as real ones are, as exactly the requests it
// recorded: none it did not record, each it recorded as sent.
//
// Input: one byte of setup bits, then steps: an opcode byte and, for the
// steps that carry bytes, a length byte and that many bytes.
#include <cctype>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "core/common/Overloaded.h"
#include "core/traffic/HTTPMessageParser.h"
#include "core/traffic/ProxyConnectionMachine.h"
#include "tests/fuzz/FuzzCheck.h"

using namespace zentrol;
using Machine = ProxyConnectionMachine;

namespace {

class Script {
public:
    Script(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool done() const { return at_ >= size_; }
    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::string bytes()
    {
        const size_t n = std::min<size_t>(byte(), size_ - at_);
        std::string out(reinterpret_cast<const char*>(data_ + at_), n);
        at_ += n;
        return out;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

enum class Upstream { none, connecting, connected };

// A request as a lenient server reads it.
struct SeenRequest {
    std::string method;
    std::string target;
    std::string body;
};

std::string lowered(std::string_view text)
{
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Reads a stream the way lenient servers do: lines end in LF with or without
// CR, names lose the blanks and control bytes around them, a
// Transfer-Encoding that mentions chunked is chunked, a Content-Length is
// what strtoll makes of its first value. Returns the whole requests; what
// is left is the start of one the stream ended in.
std::vector<SeenRequest> readLeniently(std::string_view stream)
{
    std::vector<SeenRequest> seen;
    const auto line = [&](std::string_view& rest, std::string_view& out) {
        const size_t feed = rest.find('\n');
        if (feed == std::string_view::npos) return false;
        out = rest.substr(0, feed);
        if (!out.empty() && out.back() == '\r') out.remove_suffix(1);
        rest.remove_prefix(feed + 1);
        return true;
    };
    const auto trimmed = [](std::string_view text) {
        while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20) text.remove_prefix(1);
        while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20) text.remove_suffix(1);
        return text;
    };
    std::string_view rest = stream;
    for (;;) {
        while (!rest.empty() && (rest.front() == '\r' || rest.front() == '\n')) rest.remove_prefix(1);
        if (rest.empty()) return seen;
        std::string_view requestLine;
        if (!line(rest, requestLine)) return seen;
        SeenRequest request;
        {
            const size_t space = requestLine.find_first_of(" \t");
            FUZZ_CHECK(space != std::string_view::npos);
            request.method = std::string(requestLine.substr(0, space));
            std::string_view after = trimmed(requestLine.substr(space + 1));
            request.target = std::string(after.substr(0, after.find_first_of(" \t")));
        }
        bool chunked = false;
        std::optional<long long> length;
        for (;;) {
            std::string_view field;
            if (!line(rest, field)) return seen;
            if (field.empty()) break;
            const size_t colon = field.find(':');
            FUZZ_CHECK(colon != std::string_view::npos);
            const std::string name = lowered(trimmed(field.substr(0, colon)));
            const std::string value = lowered(trimmed(field.substr(colon + 1)));
            if (name == "transfer-encoding" && value.find("chunked") != std::string::npos) chunked = true;
            if (name == "content-length" && !length) length = std::strtoll(value.c_str(), nullptr, 10);
        }
        if (chunked) {
            for (;;) {
                std::string_view sizeLine;
                if (!line(rest, sizeLine)) return seen;
                const long long size = std::strtoll(std::string(sizeLine).c_str(), nullptr, 16);
                FUZZ_CHECK(size >= 0);
                if (size == 0) {
                    std::string_view trailer;
                    do {
                        if (!line(rest, trailer)) return seen;
                    } while (!trailer.empty());
                    break;
                }
                if (rest.size() < static_cast<size_t>(size)) return seen;
                request.body += rest.substr(0, static_cast<size_t>(size));
                rest.remove_prefix(static_cast<size_t>(size));
                std::string_view end;
                if (!line(rest, end)) return seen;
                FUZZ_CHECK(end.empty());
            }
        } else if (length && *length > 0) {
            if (rest.size() < static_cast<size_t>(*length)) return seen;
            request.body = std::string(rest.substr(0, static_cast<size_t>(*length)));
            rest.remove_prefix(static_cast<size_t>(*length));
        }
        seen.push_back(std::move(request));
    }
}

ProxyRuleSet rulesFor(uint8_t bits)
{
    ProxyRuleSet rules;
    const UUID id = *UUID::parse("6F9619FF-8B86-D011-B42D-00C04FC964FF");
    if (bits & 1) rules.breakpoints.push_back(BreakpointRule(id, true, "h/bp", std::nullopt, true, false));
    if (bits & 2) rules.breakpoints.push_back(BreakpointRule(id, true, "h", std::nullopt, false, true));
    if (bits & 4) rules.mapLocal.push_back(MapLocalRule(id, true, "h/local", "/srv/local", 200, std::nullopt, true));
    if (bits & 8) {
        rules.accessMode = AccessListMode::blockList;
        rules.blockList = {URLPattern("blocked.test")};
    }
    if (bits & 16) rules.sslProxying.push_back(SSLProxyingEntry(id, "secure.test", true));
    if (bits & 32) rules.mapRemote.push_back(MapRemoteRule(id, true, "h/remote", std::nullopt, "other", 9000, std::nullopt));
    return rules;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // ZENTROL_FUZZ_TRACE=1 prints the inputs and actions of one run.
    static const bool trace = std::getenv("ZENTROL_FUZZ_TRACE") != nullptr;
    Script script(data, size);
    const uint8_t setup = script.byte();
    const auto context = (setup & 1) ? Machine::Context::decrypted("h", 8443) : Machine::Context::proxy(9093);
    Machine::Options options;
    options.canDecrypt = setup & 2;
    options.clientIsLocal = !(setup & 4);
    if (setup & 8) {
        options.maxRecordedBody = 16;
        options.maxHeldBody = 32;
    }
    options.reportEveryHead = !(setup & 16);
    auto allocated = std::make_shared<int64_t>(0);
    Machine machine(context, rulesFor(script.byte()), options, [allocated] { return ++*allocated; },
                    uint16_t{54321});

    bool clientOpen = true;    // neither side has closed it
    bool clientClosing = false;  // the machine asked to close it
    bool clientFinished = false;  // the client half-closed: it sends no more, but reads
    Upstream upstream = Upstream::none;
    bool handedOff = false;  // a tunnel or interception took the connection
    bool raw = false;
    std::deque<int64_t> fileLoads;
    std::map<int64_t, HTTPRequestHead> requests;
    HTTPMessageParser clientRequests(HTTPMessageParser::Kind::request);
    bool requestsReadable = true;
    HTTPMessageParser clientView(HTTPMessageParser::Kind::response);
    std::vector<int64_t> idsSeen;
    // What went to each upstream connection, in order; a stream stops being
    // HTTP once the connection is upgraded.
    std::vector<std::string> upstreamStreams;
    bool upstreamIsRaw = false;
    std::map<int64_t, ProxyFlow> flows;

    const auto checkID = [&](int64_t id) {
        FUZZ_CHECK(id >= 1 && id <= *allocated);
    };

    // What the engine reports by itself after an action: the addresses of a
    // destination it was asked to reach.
    std::optional<Machine::Input> reported;
    for (int step = 0; (reported || !script.done()) && !handedOff && step < 256; ++step) {
        Machine::Input input;
        const uint8_t op = reported ? 255 : script.byte() % 10;
        switch (op) {
        case 255:
            input = std::move(*reported);
            reported.reset();
            break;
        case 0:
        case 1: {
            if (!clientOpen || clientClosing || clientFinished) {
                script.bytes();
                continue;
            }
            std::string bytes = script.bytes();
            if (requestsReadable && !raw) {
                // The methods the client's responses answer, in order.
                // The requests ahead of one it cannot read are answered too.
                std::vector<HTTPMessageParser::Event> events;
                if (clientRequests.parse(bytes, events)) requestsReadable = false;
                for (const auto& event : events)
                    if (event.type() == HTTPMessageParser::Event::Type::requestHead)
                        clientView.noteRequest(event.request().method);
            }
            input = Machine::ClientData{std::move(bytes)};
            break;
        }
        case 2:
        case 3:
            if (upstream != Upstream::connected) {
                script.bytes();
                continue;
            }
            input = Machine::UpstreamData{script.bytes()};
            break;
        case 4:
            if (upstream != Upstream::connecting) continue;
            input = Machine::UpstreamConnected{};
            upstream = Upstream::connected;
            break;
        case 5:
            if (upstream == Upstream::none) continue;
            input = Machine::UpstreamClosed{};
            upstream = Upstream::none;
            break;
        case 6:
            if (upstream == Upstream::none) continue;
            input = Machine::UpstreamFailed{"refused"};
            upstream = Upstream::none;
            break;
        case 7:
            if (!clientOpen || clientFinished) continue;
            // With the setup's bit, the client half-closes instead of going.
            if (setup & 32) {
                input = Machine::ClientFinishedSending{};
                clientFinished = true;
                break;
            }
            input = Machine::ClientClosed{};
            clientOpen = false;
            break;
        case 8: {
            if (fileLoads.empty()) continue;
            Machine::LocalFile file{fileLoads.front(), std::nullopt, std::nullopt};
            fileLoads.pop_front();
            if (script.byte() & 1) file.bytes = script.bytes();
            else file.error = "The file couldn’t be opened.";
            input = file;
            break;
        }
        case 9: {
            // The user's decision; now and then for a flow no longer paused,
            // as a late click would send it.
            const uint8_t how = script.byte();
            int64_t id = machine.pausedFlowID().value_or(0);
            if ((how & 1) || id == 0) id = *allocated == 0 ? 1 : 1 + how % *allocated;
            Machine::BreakpointResolution resolution = Machine::Abort{};
            const std::string body = script.bytes();
            if ((how & 6) == 2 && requests.contains(id)) {
                resolution = Machine::ContinueRequest{requests[id], body};
            } else if ((how & 6) == 4) {
                static const int64_t statuses[] = {200, 204, 304, 404, 500};
                resolution = Machine::ContinueResponse{HTTPResponseHead("HTTP/1.1", statuses[(how >> 3) % 5]), body};
            }
            input = Machine::Resume{id, std::move(resolution)};
            break;
        }
        }

        if (trace) std::fprintf(stderr, "input %zu\n", input.index());
        const Machine::Actions actions = machine.handle(std::move(input), Date::fromTimeIntervalSince1970(1000 + step));
        for (const auto& action : actions) {
            if (trace) {
                std::fprintf(stderr, "  action %zu", action.index());
                if (const auto* send = std::get_if<Machine::SendClient>(&action))
                    std::fprintf(stderr, " client %s", send->bytes.c_str());
                if (const auto* send = std::get_if<Machine::SendUpstream>(&action))
                    std::fprintf(stderr, " upstream %s", send->bytes.c_str());
                if (const auto* connect = std::get_if<Machine::ConnectUpstream>(&action))
                    std::fprintf(stderr, " connect %s:%lld", connect->host.c_str(), static_cast<long long>(connect->port));
                std::fprintf(stderr, "\n");
            }
            std::visit(Overloaded{
                           [&](const Machine::ConnectUpstream&) {
                               upstream = Upstream::connecting;
                               upstreamStreams.emplace_back();
                               upstreamIsRaw = false;
                               reported = Machine::Resolved{{"192.0.2.1"}, std::nullopt};
                           },
                           [&](const Machine::ResolveHost&) {
                               reported = Machine::Resolved{{"192.0.2.1"}, std::nullopt};
                           },
                           [&](const Machine::SendUpstream& send) {
                               FUZZ_CHECK(upstream == Upstream::connected);
                               FUZZ_CHECK(!upstreamStreams.empty());
                               if (!upstreamIsRaw) upstreamStreams.back() += send.bytes;
                           },
                           [&](const Machine::SendClient& send) {
                               FUZZ_CHECK(clientOpen && !clientClosing);
                               if (!raw) FUZZ_CHECK(clientView.parse(send.bytes).hasValue());
                           },
                           [&](const Machine::StartTunnel&) { handedOff = true; },
                           [&](const Machine::StartInterception&) { handedOff = true; },
                           [&](const Machine::LoadLocalFile& load) {
                               checkID(load.flowID);
                               fileLoads.push_back(load.flowID);
                           },
                           [&](const Machine::Flow& flow) {
                               checkID(flow.flow.id);
                               requests[flow.flow.id] = flow.flow.request;
                               flows[flow.flow.id] = flow.flow;
                           },
                           [&](const Machine::Paused& paused) { checkID(paused.flowID); },
                           [&](const Machine::CloseUpstream&) { upstream = Upstream::none; },
                           [&](const Machine::CloseClient&) { clientClosing = true; },
                           [&](const Machine::RelayRaw&) {
                               raw = true;
                               upstreamIsRaw = true;
                           },
                       },
                       action);
        }
    }

    // Every request a lenient server reads from the upstream streams is a
    // recorded one, in the order recorded; every request recorded as sent
    // is among them.
    std::set<int64_t> matched;
    int64_t lastMatched = 0;
    for (const auto& stream : upstreamStreams) {
        for (const auto& request : readLeniently(stream)) {
            bool found = false;
            for (auto it = flows.upper_bound(lastMatched); it != flows.end() && !found; ++it) {
                const ProxyFlow& flow = it->second;
                // A request answered from a local file or blocked never
                // goes upstream, and can't be one that did.
                if (flow.tags.contains(FlowTag::mapLocal) || flow.tags.contains(FlowTag::blocked)) continue;
                const std::string path = flow.target.path.empty() ? "/" : flow.target.path;
                // A recording keeps the start of a body past its limit, and a
                // flow last reported before its body was all in has only the
                // start of it; a finished one counts every byte.
                const std::string_view recorded = flow.requestBody.view();
                const bool sameBody = request.body.starts_with(recorded) &&
                                      (!flow.state.isFinished() ||
                                       static_cast<int64_t>(request.body.size()) == flow.requestBodySize);
                if (flow.request->method == request.method && path == request.target && sameBody) {
                    found = true;
                    lastMatched = it->first;
                    matched.insert(it->first);
                }
            }
            if (!found && trace) std::fprintf(stderr, "unrecorded upstream request %s %s\n", request.method.c_str(), request.target.c_str());
            FUZZ_CHECK(found);
        }
    }
    for (const auto& [id, flow] : flows) {
        if (!flow.timings.requestSent) continue;
        if (!matched.contains(id) && trace) std::fprintf(stderr, "recorded request #%lld never read upstream\n", static_cast<long long>(id));
        FUZZ_CHECK(matched.contains(id));
    }
    return 0;
}
