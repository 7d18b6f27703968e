#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/Date.h"
#include "core/traffic/HTTPMessageParser.h"
#include "core/traffic/ProxyExchange.h"
#include "core/traffic/ProxyMachineIO.h"
#include "core/traffic/ProxyRoute.h"
#include "core/traffic/ProxyRuleSet.h"
#include "core/traffic/ProxyUpstream.h"

namespace zentrol {

struct ForwardedResponseOptions {
    bool keepUpgrade = false;  // a 101 answer: the client keeps Connection and Upgrade
};

// The protocol brain of one client connection of the debugging proxy. It
// does no I/O and reads no clock: the engine feeds it one input at a time
// with the current time and performs the returned actions strictly in order.
// Flows leave it only through the `Flow` action.
//
// Each request becomes an exchange (ProxyExchange) whose request and
// response sides each have a named state; what becomes of a request is
// decided by routeRequest() from its head and the rules; the upstream
// connection in use is a ProxyUpstream.
class ProxyConnectionMachine {
public:
    using Context = ProxyConnectionContext;

    struct Options {
        int64_t maxRecordedBody = 8 * 1024 * 1024;  // bytes of each body kept in a flow
        bool canDecrypt = false;                     // a usable local certificate authority exists
        bool clientIsLocal = true;                   // the client is on this machine
        // The most a breakpoint holds of a request or response body in
        // memory; beyond it the exchange fails with a reply saying so.
        int64_t maxHeldBody = 64 * 1024 * 1024;
        // A response head is reported as soon as it is read. Without this,
        // a head whose response ends within the same read is reported only
        // with that end, the one report the store keeps either way.
        bool reportEveryHead = true;
        // A response body piece that is recorded whole and passes unchanged
        // goes to the client as a slice of the recording, not as bytes of
        // its own.
        bool sendRecordedSlices = false;
        // Stamped on each flow with the client port (0: none).
        uint64_t clientConnection = 0;
        friend bool operator==(const Options&, const Options&) = default;
    };

    enum class Mode {
        http,  // requests are parsed
        raw,   // bytes pass unparsed both ways, after a protocol upgrade
        done,  // finished; data is ignored
    };

    using Upstream = ProxyUpstream;
    using Exchange = ProxyExchange;

    using ContinueRequest = proxy::ContinueRequest;
    using ContinueResponse = proxy::ContinueResponse;
    using Abort = proxy::Abort;
    using BreakpointResolution = proxy::BreakpointResolution;

    using ClientData = proxy::ClientData;
    using UpstreamData = proxy::UpstreamData;
    using UpstreamFailed = proxy::UpstreamFailed;
    using Resume = proxy::Resume;
    using LocalFile = proxy::LocalFile;
    using ClientClosed = proxy::ClientClosed;
    using ClientFinishedSending = proxy::ClientFinishedSending;
    using UpstreamConnected = proxy::UpstreamConnected;
    using UpstreamClosed = proxy::UpstreamClosed;
    using Resolved = proxy::Resolved;
    using HeadTimedOut = proxy::HeadTimedOut;
    using InterceptionFailed = proxy::InterceptionFailed;
    using Input = proxy::Input;

    using ConnectUpstream = proxy::ConnectUpstream;
    using SendUpstream = proxy::SendUpstream;
    using SendClient = proxy::SendClient;
    using StartTunnel = proxy::StartTunnel;
    using StartInterception = proxy::StartInterception;
    using LoadLocalFile = proxy::LoadLocalFile;
    using Flow = proxy::Flow;
    using Paused = proxy::Paused;
    using CloseUpstream = proxy::CloseUpstream;
    using CloseClient = proxy::CloseClient;
    using RelayRaw = proxy::RelayRaw;
    using ResolveHost = proxy::ResolveHost;
    using Action = proxy::Action;
    using Actions = proxy::Actions;

    // Allocates flow ids; shared by all machines of a proxy server.
    using IDAllocator = std::function<int64_t()>;

    // Header names that never travel past the proxy.
    static constexpr std::array<std::string_view, 8> hopByHopHeaders{
        "connection", "keep-alive", "proxy-connection", "proxy-authorization",
        "proxy-authenticate", "te", "trailer", "upgrade"};

    ProxyConnectionMachine(Context context, ProxyRuleSet rules, Options options, IDAllocator nextID,
                           std::optional<uint16_t> clientPort);

    // The actions one input calls for, in the order the engine must perform
    // them.
    Actions handle(Input input, Date now);
    // The same for ClientData whose bytes the caller keeps: a request is read
    // from them where they lie.
    Actions handleClientBytes(std::string_view bytes, Date now);
    // The same for UpstreamData.
    Actions handleUpstreamBytes(std::string_view bytes, Date now);

    // Hands a performed list back so the next `handle` on this thread fills
    // its storage again: an action is large enough that every fresh list is
    // a large allocation, and those make the allocator sweep its small
    // free blocks each time.
    static void recycle(Actions&& performed);

    const Context& context() const { return context_; }
    const ProxyRuleSet& rules() const { return rules_; }
    void setRules(ProxyRuleSet rules) { rules_ = std::move(rules); }
    const Options& options() const { return options_; }
    void setOptions(Options options) { options_ = options; }
    Mode mode() const { return mode_; }
    bool isDone() const { return mode_ == Mode::done; }
    std::optional<int64_t> pausedFlowID() const;
    // Body bytes the exchange under way holds: recorded so far or held at a
    // breakpoint.
    int64_t recordingBytes() const;
    const std::optional<Exchange>& current() const { return current_; }
    // Bytes the client sent behind an offer to switch protocols, kept until
    // the server's answer says what they are: the engine stops reading the
    // client while too many wait.
    size_t clientBytesKept() const { return requestParser_.keptAfterRequest(); }
    // The client has begun a request head that has not ended, and nothing
    // else is under way: what the engine's time limit for heads watches.
    bool awaitsRestOfHead() const
    {
        return mode_ == Mode::http && !current_ && queued_.empty() && !requestError_ && !clientFinished_ &&
               requestParser_.holdsPartialHead();
    }
    const std::optional<Upstream>& upstream() const { return upstream_; }

    using ResponseHeadOptions = ForwardedResponseOptions;

    // The head sent upstream for a client's request to `target`.
    static HTTPRequestHead forwardedRequestHead(const HTTPRequestHead& head, const ProxyTarget& target);
    // The head sent to the client for an upstream's response.
    static HTTPResponseHead forwardedResponseHead(const HTTPResponseHead& head, ResponseHeadOptions options = {});
    // What those heads serialize to, written without building them; the
    // response's with "Connection: close" added when `close`.
    static std::string forwardedRequestBytes(const HTTPRequestHead& head, const ProxyTarget& target);
    static std::string forwardedResponseBytes(const HTTPResponseHead& head, bool close);

private:
    struct LocalResponseOptions {
        bool closeAfter = false;  // close the client whatever the request asked
        bool tagLocal = true;     // Map Local answers carry their own tag instead
    };

    // Client side.
    void receiveRequestBytes(std::string_view bytes, Date now, Actions& out);
    // Reads the bytes (and any the parser kept) into the queue of events.
    void parseRequestBytes(std::string_view bytes);
    void dropUnfinishedRequest();
    void drainQueue(Date now, Actions& out);
    void requestBody(std::string bytes, Date now, Actions& out);
    void finishRequest(Date now, Actions& out);
    void forwardUpstream(std::string bytes, Actions& out);
    void upstreamConnected(Date now, Actions& out);
    void clientClosed(Date now, Actions& out);
    void clientFinishedSending(Date now, Actions& out);
    // Answers a request the parser could not read, once the exchanges ahead
    // of it are done.
    void answerUnreadableRequest(Date now, Actions& out);
    void headTimedOut(Date now, Actions& out);
    // The tunnel this connection's CONNECT opened for decryption never
    // carried TLS: its flow says so.
    void interceptionFailed(const InterceptionFailed& failure, Date now, Actions& out);

    // Routing.
    void beginExchange(HTTPRequestHead&& parsedHead, Date now, Actions& out);
    void acceptConnect(const std::vector<std::string>& addresses, Date now, Actions& out);
    void refuse(const ProxyReply& reply, Date now, Actions& out);
    // What the addresses of a destination decide before it is reached.
    void resolved(const Resolved& resolved, Date now, Actions& out);
    void tunnelResolved(const Resolved& resolved, Date now, Actions& out);
    bool refusedOnKeptUpstream(const UpstreamEndpoint& endpoint, Date now, Actions& out);
    void refuseAtConnect(const ProxyRefusal& refusal, Date now, Actions& out);
    void useUpstream(const UpstreamEndpoint& endpoint, Date now, Actions& out);
    void respondLocally(const ProxyReply& reply, Date now, Actions& out);
    void localFile(const LocalFile& file, Date now, Actions& out);

    // Responses.
    void receiveResponse(std::string bytes, Date now, Actions& out);
    void readResponse(std::string bytes, Date now, Actions& out);
    void readResponse(std::string_view bytes, Date now, Actions& out);
    void readResponseEvents(std::vector<HTTPMessageParser::Event>& events, std::optional<HTTPParseError> error,
                            Date now, Actions& out);
    // Reports the flow whose head was read, unless what followed the head
    // in the same read reported it already.
    void reportHeldHead(Actions& out);
    // The server's bytes did not read as a response.
    void failUnreadableResponse(HTTPParseError error, Date now, Actions& out);
    // The server's answer can't stand, for the reason the text gives.
    void failResponse(const std::string& text, Date now, Actions& out);
    bool awaitsAnswer() const;
    // An empty action list, made from a recycled one where there is one.
    Actions freshActions();
    // A list for the events of one read, made from the last one's where
    // there is one (a read that left the machine again takes a fresh one).
    std::vector<HTTPMessageParser::Event> takeSpareEvents();
    void keepSpareEvents(std::vector<HTTPMessageParser::Event>&& events);
    static constexpr size_t keptEventCapacity = 64;
    // `framing`: how the parser delimits the body that follows.
    void finalResponseHead(HTTPResponseHead head, HTTPBodyFraming framing, Date now, Actions& out);
    void responseBody(std::string bytes, Date now, Actions& out);
    void responseEnd(Date now, Actions& out);
    void upgrade(const HTTPResponseHead& head, std::vector<HTTPMessageParser::Event>& rest, Date now, Actions& out);

    // Failures and breakpoints.
    void upstreamEnded(const std::optional<std::string>& text, Date now, Actions& out);
    void resume(int64_t flowID, const BreakpointResolution& resolution, Date now, Actions& out);
    void continueResponse(const ContinueResponse& resolution, Date now, Actions& out);
    void continueRequest(const ContinueRequest& resolution, Date now, Actions& out);
    void pauseResponse(Actions& out);
    void failWithReply(std::string reason, const ProxyReply& reply, Date now, Actions& out);

    // Common steps.
    void sendLocalResponse(HTTPResponseHead head, std::string body, LocalResponseOptions options, Date now,
                           Actions& out);
    void completeExchange(Date now, Actions& out);
    void failCurrent(std::string text, Date now, Actions& out);
    // Records the exchange in progress as failed and drops it.
    void endFailed(std::string text, Date now, Actions& out);
    void dropUpstream(Actions& out);
    void shutDown(Actions& out);
    std::string heldBodyLimitText() const;

    Context context_;
    ProxyRuleSet rules_;
    Options options_;
    IDAllocator nextID_;
    std::optional<uint16_t> clientPort_;
    Mode mode_ = Mode::http;
    // Behind a request that offers to switch protocols the parser waits: if
    // the server switches, what the client sent behind it is the new
    // protocol's, not a request.
    HTTPMessageParser requestParser_{HTTPMessageParser::Kind::request, HTTPMessageParser::AfterUpgradeOffer::wait};
    // What the request parser stopped at; nothing more is read from the client.
    std::optional<HTTPParseError> requestError_;
    // The client sends nothing more: the whole requests it sent are
    // answered, then the connection closes.
    bool clientFinished_ = false;
    std::deque<HTTPMessageParser::Event> queued_;
    std::vector<HTTPMessageParser::Event> spareEvents_;
    std::optional<Exchange> current_;
    std::optional<Upstream> upstream_;
    // Counts the upstream connections made, so that the rest of a read from
    // one that was replaced meanwhile is not taken for the new one's answer.
    uint64_t upstreamsMade_ = 0;
    // drainQueue() is running further up the call: an exchange that
    // completes inside it leaves the next request to its loop.
    bool draining_ = false;
    // A head read whose report waits for the rest of its read.
    struct HeldHeadReport {
        int64_t flowID = 0;
        size_t actionsFrom = 0;  // where the actions since the head start
        bool bodiesTruncated = false;
    };
    std::optional<HeldHeadReport> heldHeadReport_;
    // The accepted CONNECT of a tunnel being decrypted, as last reported,
    // until its TLS is known to have failed.
    std::optional<ProxyFlow> interceptedFlow_;
};

}  // namespace zentrol
