// The Docker Engine client's readers: the HTTP response reader, its chunked
// body decoder (a body chunked any way decodes to itself) and the JSON of
// container lists and statistics.
#include <fmt/format.h>

#include "core/network/docker/DockerHTTP.h"
#include "core/network/docker/DockerParser.h"
#include "tests/fuzz/FuzzCheck.h"

using namespace zentrol;

namespace {

// The rest of the input chunked at sizes taken from its own bytes, written
// in lower or upper case hex, with or without an extension.
void chunkRoundTrip(std::string_view input)
{
    if (input.empty()) return;
    const uint8_t style = static_cast<uint8_t>(input.front());
    input.remove_prefix(1);
    std::string body;
    std::string chunked;
    size_t at = 0;
    while (at < input.size()) {
        const size_t size = std::min<size_t>(1 + static_cast<uint8_t>(input[at]) % 40, input.size() - at);
        const std::string_view piece = input.substr(at, size);
        body.append(piece);
        chunked += (style & 1) ? fmt::format("{:X}", size) : fmt::format("{:x}", size);
        if (style & 2) chunked += ";ext=1";
        chunked += "\r\n";
        chunked.append(piece);
        chunked += "\r\n";
        at += size;
    }
    chunked += "0\r\n\r\n";
    const auto decoded = DockerHTTP::decodeChunked(chunked);
    FUZZ_CHECK(decoded.has_value());
    FUZZ_CHECK(*decoded == body);

    const std::string response = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + chunked;
    const auto parsed = DockerHTTP::parse(response);
    FUZZ_CHECK(parsed.has_value());
    FUZZ_CHECK(parsed->status == 200);
    FUZZ_CHECK(parsed->body == body);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const std::string_view rest = fuzz::text(data + 1, size - 1);
    switch (data[0] % 5) {
    case 0:
        if (const auto response = DockerHTTP::parse(rest)) {
            FUZZ_CHECK(response->body.size() <= rest.size());
            for (const auto& [name, value] : response->headers) FUZZ_CHECK(name.find(':') == std::string::npos);
        }
        break;
    case 1:
        if (const auto decoded = DockerHTTP::decodeChunked(rest)) FUZZ_CHECK(decoded->size() <= rest.size());
        break;
    case 2: chunkRoundTrip(rest); break;
    case 3:
        if (const auto containers = DockerParser::containers(rest)) FUZZ_CHECK(containers->size() <= rest.size());
        break;
    case 4:
        if (const auto stats = DockerParser::stats(rest)) {
            if (stats->memoryLimit) FUZZ_CHECK(*stats->memoryLimit != 0);
        }
        break;
    }
    return 0;
}
