#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "core/network/NetworkConnection.h"
#include "platform/linux/ToolTable.h"
#include "zentrol/platform/ToolRunner.h"

namespace zentrol {

// Which tool served a snapshot of the sockets.
enum class ConnectionsSource { nettop, lsof };

constexpr std::string_view rawValue(ConnectionsSource s) { return s == ConnectionsSource::nettop ? "nettop" : "lsof"; }

struct ConnectionsSnapshot {
    ConnectionsSource source = ConnectionsSource::nettop;
    std::vector<NetworkConnection> connections;
};

// One snapshot of this machine's sockets: nettop when it answers, lsof
// otherwise. Blocks while the tools run, so it never runs on the GUI thread.
class ConnectionsReader {
public:
    static constexpr double nettopTimeoutSeconds = 4;
    static constexpr double lsofTimeoutSeconds = 6;
    static constexpr const char* nettopPath = "/usr/bin/nettop";
    static constexpr const char* lsofPath = "/usr/sbin/lsof";

    ConnectionsReader(ToolRunner& runner, ToolTable tools);

    // None when neither tool gave anything to parse. An empty nettop answer
    // is a snapshot (no sockets), not a reason to ask lsof; so is lsof's
    // silent exit 1 with nothing listed.
    std::optional<ConnectionsSnapshot> read(bool lsofOnly);

private:
    ToolRunner& runner_;
    ToolTable tools_;
};

}  // namespace zentrol
