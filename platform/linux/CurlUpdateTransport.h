#pragma once

#include <optional>
#include <string>

#include "zentrol/platform/ToolRunner.h"
#include "zentrol/platform/UpdateFramework.h"

namespace zentrol {

// Fetches update feeds and archives with curl: https only, also across
// redirects, failing on HTTP errors, within a time limit and a size cap.
class CurlUpdateTransport final : public UpdateTransport {
public:
    // `caFile` adds a trust anchor (tests serve https from 127.0.0.1).
    explicit CurlUpdateTransport(ToolRunner& runner, std::optional<std::string> caFile = std::nullopt,
                                 double timeoutSeconds = 60);

    Expected<std::string, std::string> fetch(const std::string& url, uint64_t maxBytes) override;

private:
    ToolRunner& runner_;
    std::optional<std::string> caFile_;
    double timeoutSeconds_;
};

}  // namespace zentrol
