#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/common/Date.h"
#include "platform/linux/InetSocketReader.h"
#include "platform/tools/StandInTool.h"

namespace zentrol {

// `nettop -L 1 … -J columns`, per socket or per process (`-P`), printed in
// nettop's CSV from the kernel's sockets: byte counters and round-trip time
// from tcp_info, the owner from the socket-inode map, the interface from
// the local address.
struct NettopStandIn {
    struct Options {
        bool perProcess = false;
        std::vector<std::string> columns;  // in nettop's own order
        friend bool operator==(const Options&, const Options&) = default;
    };

    // A socket with the process it is counted under.
    struct OwnedSocket {
        InetSocket socket;
        int32_t pid = 0;
        std::string processName;
        std::optional<std::string> interface;
    };

    // Interface names by numeric address and by index.
    struct Interfaces {
        std::unordered_map<std::string, std::string> byAddress;
        std::unordered_map<uint32_t, std::string> byIndex;
        static Interfaces read();
    };

    // The options, or the usage error nettop would print.
    static std::optional<Options> parseArguments(const std::vector<std::string>& arguments, std::string& error);

    static StandInOutput run(const std::vector<std::string>& arguments, const SystemRoots& roots);

    // Sockets with an owner we may read, each under its lowest pid, ordered by
    // pid; sockets nobody holds (TIME_WAIT) are left out.
    static std::vector<OwnedSocket> ownedSockets(const std::vector<InetSocket>& sockets, const SystemRoots& roots,
                                                 const Interfaces& interfaces);
    static std::optional<std::string> interfaceName(const InetSocket& socket, const Interfaces& interfaces);

    // `time` is the sample's clock time as nettop prints it ("14:03:07.123456").
    static std::string render(const Options& options, const std::vector<OwnedSocket>& sockets, std::string_view time);
    static std::string clockTime(Date date);
};

}  // namespace zentrol
