#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/common/Expected.h"
#include "core/traffic/HTTPParseError.h"

namespace zentrol {

class HTTPHeaders;

// How a message body is delimited.
struct HTTPBodyFraming {
    enum class Kind {
        length,      // exactly `length` bytes (always positive)
        none,        // no body
        chunked,     // chunked transfer coding
        untilClose,  // until the connection closes (responses only)
    };
    Kind kind = Kind::none;
    int64_t length = 0;

    static HTTPBodyFraming bytes(int64_t n) { return {Kind::length, n}; }
    static HTTPBodyFraming noBody() { return {Kind::none, 0}; }
    static HTTPBodyFraming chunked() { return {Kind::chunked, 0}; }
    static HTTPBodyFraming untilClose() { return {Kind::untilClose, 0}; }

    // What the Content-Length fields declare: nothing when they declare
    // nothing; conflicting, malformed or negative values are an error.
    static Expected<std::optional<HTTPBodyFraming>, HTTPParseError> contentLength(const HTTPHeaders& headers);

    // A Content-Length value: ASCII digits and nothing else.
    static std::optional<int64_t> declaredLength(std::string_view text);

    // Whether the last Transfer-Encoding token is "chunked".
    static bool endsChunked(const HTTPHeaders& headers);

    friend bool operator==(const HTTPBodyFraming&, const HTTPBodyFraming&) = default;
};

}  // namespace zentrol
