#pragma once

// What the engine feeds a proxy connection machine and what the machine
// asks the engine to do. The engine turns socket events, file reads and the
// user's breakpoint decisions into inputs, and carries out the actions in
// the order given.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/common/EnumRaw.h"
#include "core/traffic/HTTPRequestHead.h"
#include "core/traffic/HTTPResponseHead.h"
#include "core/traffic/ProxyFlow.h"
#include "core/traffic/SharedBytes.h"

namespace zentrol {

enum class BreakpointPhase { request, response };

constexpr std::string_view rawValue(BreakpointPhase phase)
{
    return phase == BreakpointPhase::request ? "request" : "response";
}

template <>
struct EnumCases<BreakpointPhase> {
    static constexpr std::array all{BreakpointPhase::request, BreakpointPhase::response};
};

namespace proxy {

// The user's decision at a breakpoint.
struct ContinueRequest {
    HTTPRequestHead head;
    std::string body;
    friend bool operator==(const ContinueRequest&, const ContinueRequest&) = default;
};
struct ContinueResponse {
    HTTPResponseHead head;
    std::string body;
    friend bool operator==(const ContinueResponse&, const ContinueResponse&) = default;
};
struct Abort {
    friend bool operator==(const Abort&, const Abort&) = default;
};
using BreakpointResolution = std::variant<ContinueRequest, ContinueResponse, Abort>;

// Inputs.

struct ClientData {
    std::string bytes;
    friend bool operator==(const ClientData&, const ClientData&) = default;
};
struct UpstreamData {
    std::string bytes;
    friend bool operator==(const UpstreamData&, const UpstreamData&) = default;
};
// The upstream connection failed or could not be made; the text says why.
struct UpstreamFailed {
    std::string text;
    friend bool operator==(const UpstreamFailed&, const UpstreamFailed&) = default;
};
struct Resume {
    int64_t flowID = 0;
    BreakpointResolution resolution;
    friend bool operator==(const Resume&, const Resume&) = default;
};
// The result of a LoadLocalFile action: bytes or an error, never both.
struct LocalFile {
    int64_t flowID = 0;
    std::optional<std::string> bytes;
    std::optional<std::string> error;
    friend bool operator==(const LocalFile&, const LocalFile&) = default;
};
struct ClientClosed {
    friend bool operator==(const ClientClosed&, const ClientClosed&) = default;
};
// The client ended its side cleanly (a half-close, as `shutdown(SHUT_WR)` or
// a TLS close_notify makes): it sends nothing more but still reads.
struct ClientFinishedSending {
    friend bool operator==(const ClientFinishedSending&, const ClientFinishedSending&) = default;
};
struct UpstreamConnected {
    friend bool operator==(const UpstreamConnected&, const UpstreamConnected&) = default;
};
struct UpstreamClosed {
    friend bool operator==(const UpstreamClosed&, const UpstreamClosed&) = default;
};
// The addresses the destination of a ConnectUpstream or ResolveHost
// resolved to, in the notation the resolver prints, before anything is
// connected to them; or why none could be found (ResolveHost only: a failed
// lookup for a ConnectUpstream is an UpstreamFailed).
struct Resolved {
    std::vector<std::string> addresses;
    std::optional<std::string> error;
    friend bool operator==(const Resolved&, const Resolved&) = default;
};
// The head the client began has not ended within the engine's time limit.
struct HeadTimedOut {
    friend bool operator==(const HeadTimedOut&, const HeadTimedOut&) = default;
};
// The TLS a client was to start inside a tunnel the proxy decrypts failed
// before any request: what it sent was no TLS, or the handshake ended with
// an error whose own text (an alert's, say) `detail` holds.
struct InterceptionFailed {
    enum class Reason { noTLS, handshake };
    Reason reason = Reason::handshake;
    std::string detail;
    friend bool operator==(const InterceptionFailed&, const InterceptionFailed&) = default;
};
using Input = std::variant<ClientData, UpstreamData, UpstreamFailed, Resume, LocalFile, ClientClosed,
                           UpstreamConnected, UpstreamClosed, Resolved, HeadTimedOut, ClientFinishedSending,
                           InterceptionFailed>;

// Actions, for the engine to carry out in order.

// Resolve host, report the addresses with Resolved, then open a connection
// to them (with TLS when `tls` is set) unless the machine closed it
// meanwhile, and report on it with the upstream inputs.
struct ConnectUpstream {
    std::string host;
    int64_t port = 0;
    bool tls = false;
    friend bool operator==(const ConnectUpstream&, const ConnectUpstream&) = default;
};
struct SendUpstream {
    std::string bytes;
    friend bool operator==(const SendUpstream&, const SendUpstream&) = default;
};
// The bytes are in `bytes`, or, for a body piece the flow has recorded, in
// `recorded`: a slice of the recording, so the piece is held once.
struct SendClient {
    std::string bytes;
    SharedBytes::Slice recorded;
    std::string_view view() const { return recorded.empty() ? std::string_view(bytes) : recorded.view(); }
    friend bool operator==(const SendClient&, const SendClient&) = default;
};
// Connect to host:port at `addresses` (those Resolved reported for it),
// write `pending` first, then relay both ways.
struct StartTunnel {
    std::string host;
    int64_t port = 0;
    std::string pending;
    std::vector<std::string> addresses;
    friend bool operator==(const StartTunnel&, const StartTunnel&) = default;
};
// Terminate the client's TLS for host and run a decrypted machine over
// it; `pending` are the first bytes of that TLS stream. Where it cannot be
// decrypted it is tunnelled to `addresses` instead.
struct StartInterception {
    std::string host;
    int64_t port = 0;
    std::string pending;
    std::vector<std::string> addresses;
    friend bool operator==(const StartInterception&, const StartInterception&) = default;
};
// Read the file and feed back LocalFile for that flow.
struct LoadLocalFile {
    int64_t flowID = 0;
    std::string path;
    friend bool operator==(const LoadLocalFile&, const LoadLocalFile&) = default;
};
// Publish the flow; later emissions of the same id replace it.
struct Flow {
    ProxyFlow flow;
    // Constructors, so a report can be made in its place among the actions
    // with compilers that lack parenthesised aggregate initialisation.
    Flow() = default;
    Flow(const ProxyFlow& flow) : flow(flow) {}
    Flow(ProxyFlow&& flow) : flow(std::move(flow)) {}
    friend bool operator==(const Flow&, const Flow&) = default;
};
struct Paused {
    int64_t flowID = 0;
    BreakpointPhase phase = BreakpointPhase::request;
    friend bool operator==(const Paused&, const Paused&) = default;
};
// Cancel and forget the upstream connection.
struct CloseUpstream {
    friend bool operator==(const CloseUpstream&, const CloseUpstream&) = default;
};
// Close the client once everything queued to it is written.
struct CloseClient {
    friend bool operator==(const CloseClient&, const CloseClient&) = default;
};
// The connection now relays unparsed bytes; the machine passes them on.
struct RelayRaw {
    friend bool operator==(const RelayRaw&, const RelayRaw&) = default;
};
// Resolve the destination of a CONNECT and report it with Resolved: the
// answer to the client waits for what its addresses decide.
struct ResolveHost {
    std::string host;
    int64_t port = 0;
    friend bool operator==(const ResolveHost&, const ResolveHost&) = default;
};
using Action = std::variant<ConnectUpstream, SendUpstream, SendClient, StartTunnel, StartInterception,
                            LoadLocalFile, Flow, Paused, CloseUpstream, CloseClient, RelayRaw, ResolveHost>;
using Actions = std::vector<Action>;

}  // namespace proxy
}  // namespace zentrol
