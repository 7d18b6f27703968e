#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/network/NetworkConnection.h"

namespace zentrol {

// lsof's field output ("-F pcftPTn"): owner, protocol, ends and TCP state.
// lsof counts no bytes, so counters stay 0 and there is no interface or RTT.
struct LsofConnectionParser {
    static const std::vector<std::string>& arguments();
    // In the order in which the files end, each key once (the first wins).
    static std::vector<NetworkConnection> parse(std::string_view text);
};

// The pauses between reads of the connection list.
struct ConnectionsRefreshPolicy {
    static constexpr double nettopInterval = 3.0;
    static constexpr double lsofInterval = 5.0;
    static constexpr double slowInterval = 10.0;

    static constexpr double interval(bool usingLsof) { return usingLsof ? lsofInterval : nettopInterval; }
};

}  // namespace zentrol
