#include "core/network/NetworkConnection.h"

#include <nlohmann/json.hpp>

#include "core/common/HashCombine.h"

namespace zentrol {
namespace {

void hashEndpoint(size_t& h, const std::optional<NetworkEndpoint>& e)
{
    hashCombine(h, e.has_value());
    if (e) hashCombine(h, NetworkEndpointHash()(*e));
}

}  // namespace

size_t ConnectionKeyHash::operator()(const ConnectionKey& k) const
{
    size_t h = std::hash<int32_t>()(k.pid);
    hashCombine(h, k.proto);
    hashCombine(h, NetworkEndpointHash()(k.local));
    hashEndpoint(h, k.remote);
    return h;
}

void to_json(nlohmann::json& j, const ConnectionKey& k)
{
    j = nlohmann::json{{"pid", k.pid}, {"proto", k.proto}, {"local", k.local}};
    if (k.remote) j["remote"] = *k.remote;
}

void from_json(const nlohmann::json& j, ConnectionKey& k)
{
    k.pid = j.at("pid").get<int32_t>();
    k.proto = j.at("proto").get<TransportProtocol>();
    k.local = j.at("local").get<NetworkEndpoint>();
    const auto remote = j.find("remote");
    k.remote = remote == j.end() || remote->is_null() ? std::nullopt : std::optional(remote->get<NetworkEndpoint>());
}

bool NetworkConnection::hasRemotePeer() const { return remote && !remote->isWildcardAddress(); }

bool NetworkConnection::isListening() const
{
    if (state == ConnectionState::listen) return true;
    if (hasRemotePeer()) return false;
    if (proto == TransportProtocol::tcp) return false;
    return local.port.has_value();
}

std::string NetworkConnection::remoteAddressKey() const
{
    return hasRemotePeer() ? remote->addressWithoutZone() : std::string();
}

size_t NetworkConnectionHash::operator()(const NetworkConnection& c) const
{
    size_t h = ConnectionKeyHash()(c.id());
    hashCombine(h, c.processName);
    hashCombine(h, c.ipVersion);
    hashCombine(h, c.state);
    hashCombine(h, c.interface.value_or(""));
    hashCombine(h, c.bytesIn);
    hashCombine(h, c.bytesOut);
    hashCombine(h, c.rttMs.has_value());
    hashCombine(h, hashableDouble(c.rttMs.value_or(0)));
    return h;
}

}  // namespace zentrol
