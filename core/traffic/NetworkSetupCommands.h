#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/traffic/ServiceProxySettings.h"

namespace zentrol {

// Argument lists for networksetup (without the tool's path), and the shell
// line and administrator script that run a list of them in one go.
struct NetworkSetupCommands {
    using Command = std::vector<std::string>;
    using CommandList = std::vector<Command>;

    static constexpr std::string_view toolPath = "/usr/sbin/networksetup";

    static const Command& listServiceOrder();
    static const Command& listHardwarePorts();
    static Command getWebProxy(std::string_view service);
    static Command getSecureWebProxy(std::string_view service);

    // Points both web proxies at host:port; setting a proxy also switches it on.
    static CommandList apply(std::string_view service, std::string_view host, int64_t port);
    // Puts both recorded slots back, the web slot first.
    static CommandList restore(std::string_view service, const ServiceProxySettings& settings);
    // Appends what puts one slot back: its server (and "off" when it was
    // off), or only "off" when it had no usable server.
    static void slotCommands(CommandList& commands, const ProxySlot& slot, std::string_view setCommand,
                             std::string_view stateCommand, std::string_view service);

    // Every word single-quoted, commands joined by " && " so that a failure
    // stops the rest. `tool` is the program's path in the line.
    static std::string shellCommand(const CommandList& commands, std::string_view tool = toolPath);
    // `do shell script "…" with prompt "…" with administrator privileges`,
    // for osascript -e.
    static std::string administratorScript(const CommandList& commands, std::string_view prompt,
                                           std::string_view tool = toolPath);
};

}  // namespace zentrol
