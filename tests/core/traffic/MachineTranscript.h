#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/traffic/ProxyConnectionMachine.h"

namespace zentrol::test {

using Machine = ProxyConnectionMachine;

// How a client reaches an origin: through the proxy's port from this
// machine or from the network, or inside an intercepted TLS tunnel.
struct CaptureMode {
    std::string name;
    Machine::Context context;
    bool clientIsLocal = true;
    std::string host = "h";
    int64_t port = 8080;

    bool decrypted() const { return context.kind == Machine::Context::Kind::decrypted; }
    std::string authority() const { return host + ":" + std::to_string(port); }
    // A request as the client writes it: absolute form to the proxy, origin
    // form inside a tunnel; `headers` are complete lines ("A: b\r\n").
    std::string request(std::string_view method, std::string_view path, std::string_view headers = "",
                        std::string_view body = "", std::string_view version = "HTTP/1.1") const;
    // The same request as it goes upstream.
    std::string upstream(std::string_view method, std::string_view path, std::string_view headers = "",
                         std::string_view body = "") const;
    std::string connect() const;  // the expected connectUpstream
};

const std::vector<CaptureMode>& captureModes();
inline void PrintTo(const CaptureMode& mode, std::ostream* os) { *os << mode.name; }

// One action as a line of text; flows read "flow #id State status tags"
// without the tag every flow of a decrypted connection carries.
std::string describe(const Machine::Action& action, bool hideDecryptedTag = true);
std::vector<std::string> describe(const Machine::Actions& actions, bool hideDecryptedTag = true);
std::string escaped(std::string_view bytes);

std::string sendClient(std::string_view bytes);
std::string sendUpstream(std::string_view bytes);
std::string flow(int64_t id, std::string_view state, std::string_view statusAndTags = "");
std::string paused(int64_t id, std::string_view phase);
std::string localReply(int64_t status, std::string_view text, bool keepAlive = false);
inline const std::string closeClient = "closeClient";
inline const std::string closeUpstream = "closeUpstream";
inline const std::string relayRaw = "relayRaw";

// An input and the exact actions it must produce.
struct Step {
    Machine::Input input;
    std::vector<std::string> expected;
};

using Steps = std::vector<Step>;
Steps operator+(Steps first, const Steps& then);

// GET /a routed and sent upstream: the opening of most transcripts. `tags`
// are those its flow carries.
Steps getSent(const CaptureMode& mode, std::string_view tags = "");
// ...then answered with "204 No Content", the upstream kept open.
Steps getAnswered(const CaptureMode& mode);

// A machine with ids from 1 and the options of the mode.
Machine makeMachine(const CaptureMode& mode, ProxyRuleSet rules = {}, Machine::Options options = {});

// Feeds the steps in order, one second apart, and checks each action list;
// returns every action, for looking at the flows in detail.
Machine::Actions play(Machine& machine, const std::vector<Step>& steps);

// The last flow action with that id.
ProxyFlow lastFlow(const Machine::Actions& actions, int64_t id);

inline Machine::Input clientData(std::string bytes) { return Machine::ClientData{std::move(bytes)}; }
inline Machine::Input upstreamData(std::string bytes) { return Machine::UpstreamData{std::move(bytes)}; }
inline Machine::Input upstreamFailed(std::string text) { return Machine::UpstreamFailed{std::move(text)}; }
inline const Machine::Input upstreamConnected = Machine::UpstreamConnected{};
inline const Machine::Input upstreamClosed = Machine::UpstreamClosed{};
inline const Machine::Input clientClosed = Machine::ClientClosed{};
inline Machine::Input resolved(std::vector<std::string> addresses)
{
    return Machine::Resolved{std::move(addresses), std::nullopt};
}

}  // namespace zentrol::test
