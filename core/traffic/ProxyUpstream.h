#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/Expected.h"
#include "core/traffic/HTTPMessageParser.h"
#include "core/traffic/ProxyMachineIO.h"
#include "core/traffic/ProxyTarget.h"

namespace zentrol {

// Where an upstream connection goes. A kept connection serves a new request
// only when all three agree.
struct UpstreamEndpoint {
    std::string host;
    int64_t port = 0;
    bool tls = false;  // the target's scheme is "https"

    static UpstreamEndpoint of(const ProxyTarget& target)
    {
        return {target.host, target.port, target.scheme == "https"};
    }
    friend bool operator==(const UpstreamEndpoint&, const UpstreamEndpoint&) = default;
};

// One upstream connection as a proxy connection machine sees it: where it
// goes, whether the engine has connected it, the bytes that wait until it
// is, and the parser of its answers. It is made when the machine asks the
// engine to connect, and dropped when either side ends it.
class ProxyUpstream {
public:
    // A connection about to be asked for; `method` is the first request's.
    ProxyUpstream(UpstreamEndpoint endpoint, std::string method);

    const UpstreamEndpoint& endpoint() const { return endpoint_; }
    const std::string& host() const { return endpoint_.host; }
    int64_t port() const { return endpoint_.port; }
    bool tls() const { return endpoint_.tls; }
    bool connected() const { return connected_; }
    // Reuse shows in the flow's timings only.
    bool usedBefore() const { return false; }

    bool serves(const UpstreamEndpoint& endpoint) const { return endpoint_ == endpoint; }

    // The addresses the host resolved to, once the engine reported them:
    // a request that reuses the connection is judged by them too.
    const std::optional<std::vector<std::string>>& addresses() const { return addresses_; }
    void setAddresses(std::vector<std::string> addresses) { addresses_ = std::move(addresses); }

    // Another request goes out on this connection. Answers come in request
    // order; the method tells how the answer is framed (HEAD has no body).
    void expectAnswerTo(std::string method) { parser_.noteRequest(std::move(method)); }

    // Sends at once when connected; until then the bytes wait, in order.
    void send(std::string bytes, proxy::Actions& out);

    // The engine has connected it: what waited goes out, oldest first.
    void markConnected(proxy::Actions& out);

    // The events the bytes complete, up to an error if there is one.
    std::optional<HTTPParseError> read(std::string bytes, std::vector<HTTPMessageParser::Event>& events)
    {
        return parser_.parseTaking(std::move(bytes), events);
    }
    std::optional<HTTPParseError> read(std::string_view bytes, std::vector<HTTPMessageParser::Event>& events)
    {
        return parser_.parse(bytes, events);
    }
    // The answer in progress has neither a length nor chunks: it ends when
    // the server closes.
    bool readsUntilClose() const { return parser_.readsUntilClose(); }
    // The server closed: ends an answer read until close.
    void finishReading() { parser_.finish(); }

private:
    UpstreamEndpoint endpoint_;
    bool connected_ = false;
    std::optional<std::vector<std::string>> addresses_;
    std::vector<std::string> outbox_;
    HTTPMessageParser parser_{HTTPMessageParser::Kind::response};
};

}  // namespace zentrol
