#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "core/network/ConnectionState.h"
#include "core/network/NetworkEndpoint.h"
#include "core/network/TransportProtocol.h"

namespace zentrol {

// Who a socket is from one reading to the next: owner, protocol and ends,
// whatever its counters say.
struct ConnectionKey {
    int32_t pid = 0;
    TransportProtocol proto = TransportProtocol::tcp;
    NetworkEndpoint local;
    std::optional<NetworkEndpoint> remote;

    friend bool operator==(const ConnectionKey&, const ConnectionKey&) = default;
};

struct ConnectionKeyHash {
    size_t operator()(const ConnectionKey& k) const;
};

// {"pid", "proto", "local", "remote"}; "remote" left out when absent.
void to_json(nlohmann::json& j, const ConnectionKey& k);
void from_json(const nlohmann::json& j, ConnectionKey& k);

// One socket as nettop or lsof reads it.
struct NetworkConnection {
    int32_t pid = 0;
    std::string processName;
    TransportProtocol proto = TransportProtocol::tcp;  // after QUIC classification
    int ipVersion = 4;
    NetworkEndpoint local;
    std::optional<NetworkEndpoint> remote;
    ConnectionState state = ConnectionState::none;
    std::optional<std::string> interface;  // nettop only
    uint64_t bytesIn = 0;   // running totals; 0 from lsof
    uint64_t bytesOut = 0;
    std::optional<double> rttMs;  // nettop only

    ConnectionKey id() const { return {pid, proto, local, remote}; }
    // A remote is present and is not a wildcard address.
    bool hasRemotePeer() const;
    // TCP by its state alone; any other socket when it has a local port and
    // no real remote.
    bool isListening() const;
    // The remote address without its zone, or "" for no remote or a wildcard:
    // how traffic with this socket's peer is counted.
    std::string remoteAddressKey() const;

    friend bool operator==(const NetworkConnection&, const NetworkConnection&) = default;
};

struct NetworkConnectionHash {
    size_t operator()(const NetworkConnection& c) const;
};

}  // namespace zentrol
