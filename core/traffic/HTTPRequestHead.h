#pragma once

#include <string>

#include <nlohmann/json_fwd.hpp>

#include "core/common/Expected.h"
#include "core/traffic/HTTPBodyFraming.h"
#include "core/traffic/HTTPHeaders.h"

namespace zentrol {

// A request head exactly as it was written on the request line.
struct HTTPRequestHead {
    std::string method;
    std::string target;  // a path, an absolute URL or, for CONNECT, host:port
    std::string version;
    HTTPHeaders headers;

    bool isConnect() const;
    std::string serialized() const;
    // Chunked when the last Transfer-Encoding token is "chunked"; any other
    // Transfer-Encoding is refused; otherwise what Content-Length declares.
    Expected<HTTPBodyFraming, HTTPParseError> bodyFraming() const;

    friend bool operator==(const HTTPRequestHead&, const HTTPRequestHead&) = default;
};

// Upper-cased method names compare this way everywhere in the inspector.
bool isMethod(std::string_view method, std::string_view upperCaseName);

void to_json(nlohmann::json& json, const HTTPRequestHead& head);

}  // namespace zentrol
