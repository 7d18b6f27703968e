#pragma once

#include <string>
#include <string_view>

#include "core/traffic/HTTPRequestHead.h"
#include "core/traffic/ProxyFlow.h"
#include "core/traffic/ProxyTarget.h"

namespace zentrol {

// A request as a curl command for a POSIX shell: every argument
// single-quoted, one a line after "curl", lines joined by " \" and a line
// feed with two spaces of indent.
struct CurlExporter {
    static std::string command(const ProxyTarget& target, const HTTPRequestHead& request, std::string_view body);
    static std::string command(const ProxyFlow& flow);
};

}  // namespace zentrol
