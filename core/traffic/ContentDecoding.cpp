#include "core/traffic/ContentDecoding.h"

#include <zlib.h>

#include <algorithm>

#include "core/common/AsciiText.h"

namespace zentrol {
namespace {

constexpr unsigned char flagHeaderCRC = 0x02;
constexpr unsigned char flagExtra = 0x04;
constexpr unsigned char flagName = 0x08;
constexpr unsigned char flagComment = 0x10;

unsigned char at(std::string_view bytes, size_t i) { return static_cast<unsigned char>(bytes[i]); }

}  // namespace

std::optional<std::string_view> ContentDecoding::gzipPayload(std::string_view body)
{
    if (body.size() < 18 || at(body, 0) != 0x1F || at(body, 1) != 0x8B || at(body, 2) != 0x08) return std::nullopt;
    const unsigned char flags = at(body, 3);
    size_t pos = 10;
    if (flags & flagExtra) pos = 12 + (static_cast<size_t>(at(body, 10)) | static_cast<size_t>(at(body, 11)) << 8);
    // A zero-terminated field; without its zero the header never ends.
    const auto skipText = [&] {
        const size_t zero = pos < body.size() ? body.find('\0', pos) : std::string_view::npos;
        pos = zero == std::string_view::npos ? body.size() : zero + 1;
    };
    if (flags & flagName) skipText();
    if (flags & flagComment) skipText();
    if (flags & flagHeaderCRC) pos += 2;
    const size_t end = body.size() - 8;
    if (pos >= end) return std::nullopt;
    return body.substr(pos, end - pos);
}

std::string_view ContentDecoding::deflatePayload(std::string_view body)
{
    if (body.size() >= 3 && (at(body, 0) & 0x0F) == 8 && (at(body, 0) * 256 + at(body, 1)) % 31 == 0)
        return body.substr(2);
    return body;
}

std::optional<DecodedBody> ContentDecoding::inflate(std::string_view deflateStream, size_t maxBytes)
{
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return std::nullopt;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(deflateStream.data()));
    DecodedBody decoded;
    std::string& out = decoded.bytes;
    constexpr size_t chunk = 64 * 1024;
    // One byte past the limit tells a stream that would go on from one that
    // ends exactly at it.
    const size_t budget = maxBytes + 1;
    size_t inputLeft = deflateStream.size();
    int status = Z_OK;
    while (status == Z_OK && out.size() < budget) {
        if (stream.avail_in == 0 && inputLeft > 0) {
            stream.avail_in = static_cast<uInt>(std::min<size_t>(inputLeft, 1u << 30));
            inputLeft -= stream.avail_in;
        }
        const size_t before = out.size();
        const size_t room = std::min(chunk, budget - before);
        out.resize(before + room);
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + before);
        stream.avail_out = static_cast<uInt>(room);
        status = ::inflate(&stream, Z_NO_FLUSH);
        out.resize(before + (room - stream.avail_out));
        if (status == Z_BUF_ERROR && stream.avail_in == 0 && inputLeft == 0) break;  // input ended early
        if (status == Z_BUF_ERROR) status = Z_OK;
    }
    inflateEnd(&stream);
    if (out.size() > maxBytes) {
        out.resize(maxBytes);
        decoded.cut = true;
        return decoded;
    }
    if (status != Z_STREAM_END) return std::nullopt;
    return decoded;
}

std::optional<DecodedBody> ContentDecoding::decode(std::string_view body, std::string_view contentEncoding,
                                                   size_t maxBytes)
{
    const std::string encoding = AsciiText::lowercased(AsciiText::trimmed(contentEncoding, " \t\r\n"));
    if (encoding == "gzip" || encoding == "x-gzip") {
        const auto payload = gzipPayload(body);
        if (!payload) return std::nullopt;
        return inflate(*payload, maxBytes);
    }
    if (encoding == "deflate") return inflate(deflatePayload(body), maxBytes);
    return std::nullopt;
}

}  // namespace zentrol
