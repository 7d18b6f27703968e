#include <netdb.h>
#include <sys/socket.h>

#include "platform/linux/SystemReverseDNSResolver.h"

namespace zentrol {

std::optional<std::string> SystemReverseDNSResolver::hostname(const std::string& address)
{
    addrinfo hints{};
    hints.ai_flags = AI_NUMERICHOST;
    hints.ai_family = AF_UNSPEC;
    addrinfo* parsed = nullptr;
    if (::getaddrinfo(address.c_str(), nullptr, &hints, &parsed) != 0 || !parsed) return std::nullopt;
    char host[NI_MAXHOST] = {};
    const int rc = ::getnameinfo(parsed->ai_addr, parsed->ai_addrlen, host, sizeof host, nullptr, 0, NI_NAMEREQD);
    ::freeaddrinfo(parsed);
    if (rc != 0) return std::nullopt;
    return std::string(host);
}

}  // namespace zentrol
