#include "core/traffic/ProxyFlow.h"

#include <fmt/format.h>

#include "core/common/UnicodeText.h"

namespace zentrol {

std::string ProxyFlow::method() const { return UnicodeText::uppercased(request->method); }

std::string ProxyFlow::displayURL() const
{
    if (request->isConnect()) return fmt::format("{}:{}", target.host, target.port);
    return target.url();
}

std::optional<int64_t> ProxyFlow::status() const
{
    if (!response) return std::nullopt;
    return response->status;
}

std::optional<std::string> ProxyFlow::contentType() const
{
    if (!response) return std::nullopt;
    return response->headers.firstValue("Content-Type");
}

StatusClass ProxyFlow::statusClass() const
{
    if (state.kind == FlowState::Kind::failed) return StatusClass::failed;
    if (!response) return StatusClass::pending;
    const int64_t code = response->status;
    if (code >= 100 && code <= 199) return StatusClass::informational;
    if (code >= 200 && code <= 299) return StatusClass::success;
    if (code >= 300 && code <= 399) return StatusClass::redirect;
    if (code >= 400 && code <= 499) return StatusClass::clientError;
    return StatusClass::serverError;
}

}  // namespace zentrol
