#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/common/Date.h"
#include "core/common/EnumRaw.h"
#include "core/traffic/HTTPMessageParser.h"
#include "core/traffic/ProxyFlow.h"
#include "core/traffic/ProxyRuleSet.h"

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

// The protocol brain of one client connection of the debugging proxy. It
// does no I/O and reads no clock: the engine feeds it one input at a time
// with the current time and performs the returned actions strictly in order.
// Flows leave it only through the `Flow` action.
class ProxyConnectionMachine {
public:
    // Where the connection comes from.
    struct Context {
        enum class Kind { proxy, decrypted };
        Kind kind = Kind::proxy;
        int64_t listenPort = 0;  // proxy: the port the proxy accepted it on
        std::string host;        // decrypted: the intercepted destination
        int64_t port = 0;

        static Context proxy(int64_t listenPort) { return {Kind::proxy, listenPort, {}, 0}; }
        static Context decrypted(std::string host, int64_t port) { return {Kind::decrypted, 0, std::move(host), port}; }
        friend bool operator==(const Context&, const Context&) = default;
    };

    struct Options {
        int64_t maxRecordedBody = 8 * 1024 * 1024;  // bytes of each body kept in a flow
        bool canDecrypt = false;                     // a usable local certificate authority exists
        bool clientIsLocal = true;                   // the client is on this machine
        // The most a breakpoint holds of a request or response body in
        // memory; beyond it the exchange fails with a reply saying so.
        int64_t maxHeldBody = 64 * 1024 * 1024;
        friend bool operator==(const Options&, const Options&) = default;
    };

    enum class Mode { http, raw, done };

    struct Upstream {
        std::string host;
        int64_t port = 0;
        bool tls = false;
        bool connected = false;
        bool usedBefore = false;
        friend bool operator==(const Upstream&, const Upstream&) = default;
    };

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
    struct UpstreamFailed {
        std::string text;
        friend bool operator==(const UpstreamFailed&, const UpstreamFailed&) = default;
    };
    struct Resume {
        int64_t flowID = 0;
        BreakpointResolution resolution;
        friend bool operator==(const Resume&, const Resume&) = default;
    };
    struct LocalFile {
        int64_t flowID = 0;
        std::optional<std::string> bytes;
        std::optional<std::string> error;
        friend bool operator==(const LocalFile&, const LocalFile&) = default;
    };
    struct ClientClosed {
        friend bool operator==(const ClientClosed&, const ClientClosed&) = default;
    };
    struct UpstreamConnected {
        friend bool operator==(const UpstreamConnected&, const UpstreamConnected&) = default;
    };
    struct UpstreamClosed {
        friend bool operator==(const UpstreamClosed&, const UpstreamClosed&) = default;
    };
    using Input = std::variant<ClientData, UpstreamData, UpstreamFailed, Resume, LocalFile, ClientClosed,
                               UpstreamConnected, UpstreamClosed>;

    // Actions, for the engine to carry out in order.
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
    struct SendClient {
        std::string bytes;
        friend bool operator==(const SendClient&, const SendClient&) = default;
    };
    // Connect to host:port, write `pending` first, then relay both ways.
    struct StartTunnel {
        std::string host;
        int64_t port = 0;
        std::string pending;
        friend bool operator==(const StartTunnel&, const StartTunnel&) = default;
    };
    // Terminate the client's TLS for host and run a decrypted machine over
    // it; `pending` are the first bytes of that TLS stream.
    struct StartInterception {
        std::string host;
        int64_t port = 0;
        std::string pending;
        friend bool operator==(const StartInterception&, const StartInterception&) = default;
    };
    struct LoadLocalFile {
        int64_t flowID = 0;
        std::string path;
        friend bool operator==(const LoadLocalFile&, const LoadLocalFile&) = default;
    };
    // Publish the flow; later emissions of the same id replace it.
    struct Flow {
        ProxyFlow flow;
        friend bool operator==(const Flow&, const Flow&) = default;
    };
    struct Paused {
        int64_t flowID = 0;
        BreakpointPhase phase = BreakpointPhase::request;
        friend bool operator==(const Paused&, const Paused&) = default;
    };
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
    using Action = std::variant<ConnectUpstream, SendUpstream, SendClient, StartTunnel, StartInterception,
                                LoadLocalFile, Flow, Paused, CloseUpstream, CloseClient, RelayRaw>;
    using Actions = std::vector<Action>;

    // One request and its response.
    struct Exchange {
        ProxyFlow flow;
        bool holdRequest = false;      // body goes to heldBody, not upstream
        bool requestEnded = false;     // head and whole body received
        bool requestChunked = false;   // re-chunked towards the upstream
        std::optional<MapLocalRule> mapLocal;
        std::string heldBody;
        bool responseStarted = false;  // a final (or 101) head arrived
        bool holdResponse = false;     // a response breakpoint applies
        bool responseChunked = false;  // relayed to the client chunked
        std::optional<HTTPResponseHead> responseHead;
        bool closeAfter = false;       // close the client when this completes
        bool local = false;            // answered by the proxy itself
    };

    // Allocates flow ids; shared by all machines of a proxy server.
    using IDAllocator = std::function<int64_t()>;

    // Header names that never travel past the proxy.
    static constexpr std::array<std::string_view, 8> hopByHopHeaders{
        "connection", "keep-alive", "proxy-connection", "proxy-authorization",
        "proxy-authenticate", "te", "trailer", "upgrade"};
    // Added to every request the proxy forwards: a request that arrives
    // carrying it has come round through the proxy itself. (Not "Via":
    // servers that see "Via" may answer differently, uncompressed for one.)
    static constexpr std::string_view hopMarkerField = "X-Zentrol-Hop";
    static constexpr std::string_view hopMarkerValue = "1";

    ProxyConnectionMachine(Context context, ProxyRuleSet rules, Options options, IDAllocator nextID,
                           std::optional<uint16_t> clientPort);

    // The actions one input calls for, in the order the engine must perform
    // them.
    Actions handle(Input input, Date now);

    const Context& context() const { return context_; }
    const ProxyRuleSet& rules() const { return rules_; }
    void setRules(ProxyRuleSet rules) { rules_ = std::move(rules); }
    const Options& options() const { return options_; }
    void setOptions(Options options) { options_ = options; }
    Mode mode() const { return mode_; }
    bool isDone() const { return mode_ == Mode::done; }
    std::optional<int64_t> pausedFlowID() const;
    const std::optional<Exchange>& current() const { return current_; }
    const std::optional<Upstream>& upstream() const { return upstream_; }

    // The head sent upstream for a client's request to `target`.
    static HTTPRequestHead forwardedRequestHead(const HTTPRequestHead& head, const ProxyTarget& target);
    // The head sent to the client for an upstream's response.
    static HTTPResponseHead forwardedResponseHead(const HTTPResponseHead& head, bool keepUpgrade);

private:
    // Client side.
    void receiveRequestBytes(std::string_view bytes, Date now, Actions& out);
    void drainQueue(Date now, Actions& out);
    void requestBody(std::string bytes, Date now, Actions& out);
    void finishRequest(Date now, Actions& out);
    void forwardUpstream(std::string bytes, Actions& out);
    void upstreamConnected(Date now, Actions& out);
    void clientClosed(Date now, Actions& out);

    // Routing.
    void beginExchange(const HTTPRequestHead& head, Date now, Actions& out);
    void beginConnect(Exchange exchange, Date now, Actions& out);
    void refuse(Exchange exchange, int64_t status, std::string_view text, Date now, Actions& out);
    void useUpstream(const ProxyTarget& target, Actions& out, Date now);
    void respondLocally(int64_t status, std::string_view text, Date now, Actions& out);
    void localFile(const LocalFile& file, Date now, Actions& out);
    bool aimsAtProxy(const ProxyTarget& target) const;

    // Responses.
    void receiveResponse(std::string_view bytes, Date now, Actions& out);
    void finalResponseHead(const HTTPResponseHead& head, Date now, Actions& out);
    void responseBody(const std::string& bytes, Date now, Actions& out);
    void responseEnd(Date now, Actions& out);
    void upgrade(const HTTPResponseHead& head, std::vector<HTTPMessageParser::Event>& rest, Date now, Actions& out);

    // Failures and breakpoints.
    void upstreamEnded(const std::optional<std::string>& text, Date now, Actions& out);
    void resume(int64_t flowID, const BreakpointResolution& resolution, Date now, Actions& out);
    void continueResponse(const ContinueResponse& resolution, Date now, Actions& out);
    void continueRequest(const ContinueRequest& resolution, Date now, Actions& out);
    void pauseResponse(Actions& out);
    void failWithReply(std::string reason, int64_t status, std::string_view replyText, Date now, Actions& out);

    // Common steps.
    void sendLocalResponse(HTTPResponseHead head, std::string body, bool forceClose, bool tagLocal, Date now,
                           Actions& out);
    void completeExchange(Date now, Actions& out);
    void failCurrent(std::string text, Date now, Actions& out);
    // Records the exchange in progress as failed and drops it.
    void endFailed(std::string text, Date now, Actions& out);
    void shutDown(Actions& out);
    std::string blockedText() const;
    std::string heldBodyLimitText() const;

    Context context_;
    ProxyRuleSet rules_;
    Options options_;
    IDAllocator nextID_;
    std::optional<uint16_t> clientPort_;
    Mode mode_ = Mode::http;
    HTTPMessageParser requestParser_{HTTPMessageParser::Kind::request};
    HTTPMessageParser responseParser_{HTTPMessageParser::Kind::response};
    std::deque<HTTPMessageParser::Event> queued_;
    std::optional<Exchange> current_;
    std::optional<Upstream> upstream_;
    std::vector<std::string> outbox_;
};

}  // namespace zentrol
