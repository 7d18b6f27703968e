#include "core/traffic/NetworkSetupCommands.h"

#include "core/process/ShellQuote.h"

namespace zentrol {
namespace {

// Backslashes first, so the ones added for quotes are not doubled again.
std::string appleScriptEscaped(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c == '\\' || c == '"') out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

}  // namespace

const NetworkSetupCommands::Command& NetworkSetupCommands::listServiceOrder()
{
    static const Command command{"-listnetworkserviceorder"};
    return command;
}

const NetworkSetupCommands::Command& NetworkSetupCommands::listHardwarePorts()
{
    static const Command command{"-listallhardwareports"};
    return command;
}

NetworkSetupCommands::Command NetworkSetupCommands::getWebProxy(std::string_view service)
{
    return {"-getwebproxy", std::string(service)};
}

NetworkSetupCommands::Command NetworkSetupCommands::getSecureWebProxy(std::string_view service)
{
    return {"-getsecurewebproxy", std::string(service)};
}

NetworkSetupCommands::CommandList NetworkSetupCommands::apply(std::string_view service, std::string_view host,
                                                              int64_t port)
{
    const std::string portText = std::to_string(port);
    return {{"-setwebproxy", std::string(service), std::string(host), portText},
            {"-setsecurewebproxy", std::string(service), std::string(host), portText}};
}

NetworkSetupCommands::CommandList NetworkSetupCommands::restore(std::string_view service,
                                                                const ServiceProxySettings& settings)
{
    CommandList commands;
    slotCommands(commands, settings.web, "-setwebproxy", "-setwebproxystate", service);
    slotCommands(commands, settings.secureWeb, "-setsecurewebproxy", "-setsecurewebproxystate", service);
    return commands;
}

void NetworkSetupCommands::slotCommands(CommandList& commands, const ProxySlot& slot, std::string_view setCommand,
                                        std::string_view stateCommand, std::string_view service)
{
    const Command stateOff{std::string(stateCommand), std::string(service), "off"};
    if (!slot.host.empty() && slot.port > 0) {
        commands.push_back({std::string(setCommand), std::string(service), slot.host, std::to_string(slot.port)});
        if (!slot.enabled) commands.push_back(stateOff);
    } else {
        commands.push_back(stateOff);
    }
}

std::string NetworkSetupCommands::shellCommand(const CommandList& commands, std::string_view tool)
{
    std::string line;
    for (const auto& command : commands) {
        if (!line.empty()) line += " && ";
        line += ShellQuote::singleQuoted(tool);
        for (const auto& argument : command) line += " " + ShellQuote::singleQuoted(argument);
    }
    return line;
}

std::string NetworkSetupCommands::administratorScript(const CommandList& commands, std::string_view prompt,
                                                      std::string_view tool)
{
    return "do shell script \"" + appleScriptEscaped(shellCommand(commands, tool)) + "\" with prompt \"" +
           appleScriptEscaped(prompt) + "\" with administrator privileges";
}

}  // namespace zentrol
