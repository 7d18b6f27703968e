#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zentrol {

// A body after its Content-Encoding has been undone.
struct DecodedBody {
    std::string bytes;
    bool cut = false;  // inflating stopped at the size limit

    friend bool operator==(const DecodedBody&, const DecodedBody&) = default;
};

// Undoes gzip and deflate content encodings for display.
struct ContentDecoding {
    // A small compressed body can inflate to gigabytes; the viewer shows at
    // most this much of it.
    static constexpr size_t maxDecodedBytes = 32u << 20;

    // The DEFLATE stream inside a gzip member (trailer cut off unchecked), or
    // nothing when the bytes are not a gzip member with a non-empty stream.
    static std::optional<std::string_view> gzipPayload(std::string_view body);
    // The DEFLATE stream of a deflate body: after a zlib header when there is
    // one, else the whole body.
    static std::string_view deflatePayload(std::string_view body);

    // Inflates a raw DEFLATE stream, stopping at `maxBytes` of output (then
    // marked cut). Nothing when the stream is damaged or ends early.
    static std::optional<DecodedBody> inflate(std::string_view deflateStream, size_t maxBytes = maxDecodedBytes);

    // The body decoded for a Content-Encoding of "gzip", "x-gzip" or
    // "deflate" (any letter case, spaces around ignored); nothing for other
    // encodings and for bodies that do not decode.
    static std::optional<DecodedBody> decode(std::string_view body, std::string_view contentEncoding,
                                             size_t maxBytes = maxDecodedBytes);
};

}  // namespace zentrol
