#pragma once

#include <optional>
#include <string>

#include "core/traffic/ProxyFlow.h"
#include "core/traffic/ProxyRuleSet.h"

namespace zentrol {

// One request on a proxied connection and its answer. Each side is in one
// named state; the flow is the record the user sees.
struct ProxyExchange {
    // Where the client's request stands. The first four take body bytes as
    // they arrive; the rest come once the whole request is in.
    enum class Request {
        forwarding,          // body bytes go upstream as they arrive
        holding,             // a request breakpoint collects the body in heldBody
        readingForMapLocal,  // the body is only recorded: a file will answer
        discarding,          // the proxy answered; the rest of the body is dropped
        forwarded,           // all of it went upstream (or waits to, until connected)
        pausedAtBreakpoint,  // all of it waits for the user
        loadingMapLocal,     // all of it is in; the engine reads the file
        received,            // all of it is in; the proxy answers it itself
        awaitingAddresses,   // a CONNECT the rules let through, waiting for what its addresses decide
    };

    // Where the upstream's answer stands.
    enum class Response {
        awaiting,            // no final head yet; it will be relayed
        awaitingToHold,      // no final head yet; a response breakpoint will hold it
        relaying,            // the head went to the client; body pieces follow it
        holding,             // a response breakpoint collects the body in heldBody
        pausedAtBreakpoint,  // all of it waits for the user
    };

    // How a body is written on the way out.
    enum class Coding {
        asReceived,
        chunked,  // each piece as one chunk, then the last chunk
    };

    ProxyFlow flow;
    Request request = Request::forwarding;
    Coding requestCoding = Coding::asReceived;  // towards the upstream
    Response response = Response::awaiting;
    Coding responseCoding = Coding::asReceived;  // towards the client
    // The response body's declared length; 0 when it has none.
    int64_t expectedResponseBody = 0;
    // The rule whose file answers this request.
    std::optional<MapLocalRule> mapLocal;
    // The body held at a breakpoint (request or response side).
    std::string heldBody;
    // Close the client connection when this exchange completes.
    bool closeAfter = false;
    // The server ends its connection after this answer (HTTP/1.0 without
    // keep-alive): the next request goes on a new one.
    bool upstreamEnds = false;
    // The allow list admits the destination only if it admits every
    // address the host resolves to.
    bool allowedByAddressOnly = false;
    // A CONNECT to be decrypted rather than tunnelled, once its addresses
    // let it through.
    bool intercept = false;

    bool requestEnded() const
    {
        return request == Request::forwarded || request == Request::pausedAtBreakpoint ||
               request == Request::loadingMapLocal || request == Request::received ||
               request == Request::awaitingAddresses;
    }
    // The request is on its way upstream, so the upstream may answer it.
    bool sentUpstream() const { return request == Request::forwarding || request == Request::forwarded; }
    // A final (or 101) head has arrived, held or not.
    bool responseStarted() const { return response != Response::awaiting && response != Response::awaitingToHold; }
    bool holdsResponse() const
    {
        return response == Response::awaitingToHold || response == Response::holding ||
               response == Response::pausedAtBreakpoint;
    }
};

}  // namespace zentrol
