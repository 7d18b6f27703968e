#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/traffic/NameValue.h"
#include "core/traffic/ProxyFlow.h"

namespace zentrol {

// Flows as an HTTP Archive 1.2 document. Times are milliseconds with at most
// three decimals; −1 means not applicable.
struct HARExporter {
    using NV = NameValue;

    struct PostData {
        std::string mimeType;
        std::string text;
        std::optional<std::vector<NV>> params;  // URL-encoded forms only
        std::optional<std::string> encoding;    // "base64" when the body is not UTF-8
        friend bool operator==(const PostData&, const PostData&) = default;
    };

    struct Request {
        std::string method;
        std::string url;
        std::string httpVersion;
        std::vector<NV> cookies;
        std::vector<NV> headers;
        std::vector<NV> queryString;
        std::optional<PostData> postData;
        int64_t headersSize = -1;
        int64_t bodySize = 0;
        std::optional<std::string> comment;
        friend bool operator==(const Request&, const Request&) = default;
    };

    struct Content {
        int64_t size = 0;
        std::string mimeType;
        std::optional<std::string> text;
        std::optional<std::string> encoding;
        std::optional<std::string> comment;
        friend bool operator==(const Content&, const Content&) = default;
    };

    struct Response {
        int64_t status = 0;
        std::string statusText;
        std::string httpVersion;
        std::vector<NV> cookies;
        std::vector<NV> headers;
        Content content;
        std::string redirectURL;
        int64_t headersSize = -1;
        int64_t bodySize = 0;
        friend bool operator==(const Response&, const Response&) = default;
    };

    struct Timings {
        double blocked = -1, dns = -1, connect = -1, send = 0, wait = 0, receive = 0, ssl = -1;
        friend bool operator==(const Timings&, const Timings&) = default;
    };

    struct Entry {
        std::string startedDateTime;
        double time = 0;
        Request request;
        Response response;
        Timings timings;
        std::optional<std::string> serverIPAddress;
        std::optional<std::string> comment;
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    static constexpr std::string_view version = "1.2";
    static constexpr std::string_view creatorName = "Zentrol";
    static constexpr std::string_view truncatedComment = "Body truncated by Zentrol";
    // On a request whose body the exchange ended before: its bodySize
    // counts the bytes that came.
    static constexpr std::string_view cutComment = "Body cut short: the exchange ended before it did";

    // The document for the flows in order, CONNECT tunnels left out: pretty
    // printed with every object's keys sorted and "/" unescaped. Nothing when
    // a time is not a finite number.
    static std::optional<std::string> exportFlows(const std::vector<ProxyFlow>& flows, std::string_view creatorVersion);
    static Entry entry(const ProxyFlow& flow);
    // The named phase ("Connect", "Send", "Wait", "Receive") in whole
    // microseconds as milliseconds; 0 when the flow has no such phase.
    static double phaseMilliseconds(std::string_view phase, const ProxyFlow& flow);
};

}  // namespace zentrol
