#pragma once

#include <string>
#include <string_view>

#include "core/common/Expected.h"
#include "core/traffic/HTTPRequestHead.h"
#include "core/traffic/ProxyFlow.h"
#include "core/traffic/ProxyTarget.h"

namespace zentrol {

// A request written by hand: "METHOD URL", header lines, a blank line and
// the body.
struct ComposeRequest {
    struct Failure {
        enum class Kind { badHeader, missingRequestLine, badURL };
        Kind kind = Kind::missingRequestLine;
        std::string line;  // the header line as typed, for badHeader

        static Failure badHeader(std::string line) { return {Kind::badHeader, std::move(line)}; }
        static Failure missingRequestLine() { return {Kind::missingRequestLine, {}}; }
        static Failure badURL() { return {Kind::badURL, {}}; }
        friend bool operator==(const Failure&, const Failure&) = default;
    };

    struct Parsed {
        ProxyTarget target;
        // The absolute URL as target text, version "HTTP/1.1", Host and
        // Content-Length set from the target and the body.
        HTTPRequestHead request;
        std::string body;
        friend bool operator==(const Parsed&, const Parsed&) = default;
    };

    using Result = Expected<Parsed, Failure>;

    // The editable text of a captured request: no version on the first
    // line, no Host, Content-Length or Proxy-Connection (parsing sets them).
    static std::string rawText(const ProxyFlow& flow);
    static Result parse(std::string_view text);
};

}  // namespace zentrol
