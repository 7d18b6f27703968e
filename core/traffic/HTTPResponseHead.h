#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/common/Expected.h"
#include "core/traffic/HTTPBodyFraming.h"
#include "core/traffic/HTTPHeaders.h"

namespace zentrol {

struct HTTPResponseHead {
    std::string version;
    int64_t status = 0;
    std::string reason;
    HTTPHeaders headers;

    HTTPResponseHead() = default;
    // Without a reason, the status's own phrase is used.
    HTTPResponseHead(std::string version, int64_t status, std::optional<std::string> reason = std::nullopt,
                     HTTPHeaders headers = {});

    std::string serialized() const;
    // How the body of this response to a request with `requestMethod` is
    // delimited; only a malformed Content-Length is an error.
    Expected<HTTPBodyFraming, HTTPParseError> bodyFraming(std::string_view requestMethod) const;

    // A plain-text reply the proxy makes itself: the head and its body.
    static std::pair<HTTPResponseHead, std::string> localReply(
        int64_t status, std::string_view text, const std::vector<std::pair<std::string, std::string>>& extraHeaders = {});

    friend bool operator==(const HTTPResponseHead&, const HTTPResponseHead&) = default;
};

void to_json(nlohmann::json& json, const HTTPResponseHead& head);

}  // namespace zentrol
