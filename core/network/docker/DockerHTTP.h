#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace zentrol {

struct DockerHTTPResponse {
    int64_t status = 0;
    std::map<std::string, std::string> headers;  // lower-cased names
    std::string body;  // decoded bytes

    friend bool operator==(const DockerHTTPResponse&, const DockerHTTPResponse&) = default;
};

// The HTTP/1.1 that the Docker Engine API speaks over its Unix socket: one
// request per connection, read until the engine closes it.
struct DockerHTTP {
    static std::string request(std::string_view method, std::string_view path);
    // Everything the engine sent; none when it is not a response we read.
    static std::optional<DockerHTTPResponse> parse(std::string_view bytes);
    // None when the chunked coding is broken.
    static std::optional<std::string> decodeChunked(std::string_view body);
};

}  // namespace zentrol
