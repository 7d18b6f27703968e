#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/traffic/HTTPRequestHead.h"
#include "core/traffic/ProxyFlow.h"
#include "core/traffic/ProxyTarget.h"

namespace zentrol {

// A request as a curl command for a POSIX shell: every argument quoted, one
// a line after "curl", lines joined by " \" and a line feed with two spaces
// of indent. What the command can't repeat (a body not kept whole, a NUL
// that no argument can carry) is said in shell comments after it.
struct CurlExporter {
    // `sentBodySize`: how many body bytes the client sent, when `body` holds
    // fewer of them (the recording was cut or dropped). `bodyCut`: those
    // bytes are not the whole body, as the exchange ended before it did.
    static std::string command(const ProxyTarget& target, const HTTPRequestHead& request, std::string_view body,
                               std::optional<int64_t> sentBodySize = std::nullopt, bool bodyCut = false);
    static std::string command(const ProxyFlow& flow);
};

}  // namespace zentrol
