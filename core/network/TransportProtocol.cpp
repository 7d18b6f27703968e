#include "core/network/TransportProtocol.h"

#include <string>

#include <nlohmann/json.hpp>

#include "core/common/AsciiText.h"

namespace zentrol {

TransportProtocol transportProtocolFromToken(std::string_view token)
{
    const std::string lower = AsciiText::lowercased(token);
    const std::string_view t = lower;
    if (t.starts_with("tcp")) return TransportProtocol::tcp;
    if (t.starts_with("udp")) return TransportProtocol::udp;
    if (t.starts_with("quic")) return TransportProtocol::quic;
    return TransportProtocol::other;
}

TransportProtocol refined(TransportProtocol p, const NetworkEndpoint& local, const std::optional<NetworkEndpoint>& remote)
{
    if (p != TransportProtocol::udp) return p;
    if (remote && remote->port && (*remote->port == 443 || local.port == 443)) return TransportProtocol::quic;
    return TransportProtocol::udp;
}

void to_json(nlohmann::json& j, TransportProtocol p) { j = std::string(rawValue(p)); }

void from_json(const nlohmann::json& j, TransportProtocol& p)
{
    const auto* text = j.get_ptr<const std::string*>();
    const auto parsed = text ? fromRawValue<TransportProtocol>(*text) : std::nullopt;
    if (!parsed) throw nlohmann::json::type_error::create(302, "The data couldn’t be read because it isn’t in the correct format.", &j);
    p = *parsed;
}

}  // namespace zentrol
