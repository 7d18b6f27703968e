#include "platform/linux/ToolTable.h"

#include <filesystem>

namespace zentrol {
namespace {

// macOS ping's -t is the whole run's limit; iputils calls that -w (its -t
// is the TTL). Only options are rewritten, never the host or an option's value.
void rewritePingOptions(std::vector<std::string>& arguments)
{
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        if (a.empty() || a[0] != '-') break;
        if (a == "-t") arguments[i] = "-w";
        if (a == "-c" || a == "-i" || a == "-w" || a == "-t" || a == "-s" || a == "-W") ++i;
    }
}

}  // namespace

ToolTable::ToolTable(std::string toolsFolder) : toolsFolder_(std::move(toolsFolder)) {}

ToolTable ToolTable::forThisProgram()
{
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return ToolTable((exe.parent_path().parent_path() / "Helpers/tools").string());
}

ToolRequest ToolTable::resolve(ToolRequest request) const
{
    if (request.path == "/sbin/route") {
        request.path = toolsFolder_ + "/route";
    } else if (request.path == "/usr/sbin/scutil") {
        request.path = toolsFolder_ + "/scutil";
    } else if (request.path == "/usr/sbin/networksetup") {
        request.path = toolsFolder_ + "/networksetup";
    } else if (request.path == "/usr/bin/osascript") {
        request.path = toolsFolder_ + "/osascript";
    } else if (request.path == "/bin/launchctl") {
        request.path = toolsFolder_ + "/launchctl";
    } else if (request.path == "/usr/bin/nettop") {
        request.path = toolsFolder_ + "/nettop";
    } else if (request.path == "/usr/sbin/lsof") {
        request.path = "/usr/bin/lsof";
    } else if (request.path == "/sbin/ping" || request.path == "/sbin/ping6") {
        rewritePingOptions(request.arguments);
        if (request.path == "/sbin/ping6") request.arguments.insert(request.arguments.begin(), "-6");
        request.path = "/usr/bin/ping";
    }
    return request;
}

}  // namespace zentrol
