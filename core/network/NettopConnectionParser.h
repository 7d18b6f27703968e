#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/network/NetworkConnection.h"

namespace zentrol {

// nettop's per-socket CSV: process rows ("curl.812") each followed by the
// rows of its sockets ("tcp4 192.168.1.20.52000<->17.1.2.3.443").
struct NettopConnectionParser {
    using ColumnMap = std::unordered_map<std::string, size_t>;

    struct Descriptor {
        TransportProtocol proto = TransportProtocol::tcp;
        int ipVersion = 4;
        NetworkEndpoint local;
        std::optional<NetworkEndpoint> remote;
        friend bool operator==(const Descriptor&, const Descriptor&) = default;
    };

    static const std::vector<std::string>& arguments();
    static const std::unordered_set<std::string>& knownColumns();

    // The connections in row order, each key once (the first row wins).
    // Never fails: what it cannot read is skipped.
    static std::vector<NetworkConnection> parse(std::string_view text);

    // The field under a lower-case column title; none when the title is not
    // a column, the row is too short or the field is empty.
    static std::optional<std::string_view> field(std::string_view title, const std::vector<std::string_view>& fields,
                                                 const ColumnMap& columns);
    static std::optional<Descriptor> parseDescriptor(std::string_view name);
    // "12.5 ms", "1.2 s", "800 us", "800 µs", "7" → milliseconds.
    static std::optional<double> parseRTT(std::string_view text);
};

}  // namespace zentrol
