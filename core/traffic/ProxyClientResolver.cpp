#include "core/traffic/ProxyClientResolver.h"

#include "core/common/UnicodeText.h"

namespace zentrol {
namespace {

bool isLoopbackText(std::string_view address)
{
    const std::string lower = UnicodeText::lowercased(address.substr(0, address.find('%')));
    return lower.starts_with("127.") || lower == "::1" || lower == "localhost" || lower.starts_with("::ffff:127.");
}

}  // namespace

std::optional<int32_t> ProxyClientResolver::pid(uint16_t clientPort, uint16_t proxyPort,
                                                const std::vector<NetworkConnection>& connections,
                                                int32_t excludingPID)
{
    for (const auto& c : connections) {
        if (c.pid == excludingPID) continue;
        if (c.local.port != clientPort) continue;
        if (!c.remote || c.remote->port != proxyPort) continue;
        if (!isLoopbackText(c.remote->address)) continue;
        return c.pid;
    }
    return std::nullopt;
}

}  // namespace zentrol
