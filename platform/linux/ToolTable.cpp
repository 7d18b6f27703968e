#include "zentrol/platform/ToolTable.h"

#include <unistd.h>

#include <climits>

namespace zentrol {
namespace {

std::string parentFolder(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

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
    char exe[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    const std::string path = n > 0 ? std::string(exe, static_cast<size_t>(n)) : std::string();
    return ToolTable(parentFolder(parentFolder(path)) + "/Helpers/tools");
}

ToolRequest ToolTable::resolve(ToolRequest request) const
{
    if (request.path == "/sbin/route") {
        request.path = toolsFolder_ + "/route";
    } else if (request.path == "/usr/sbin/scutil") {
        request.path = toolsFolder_ + "/scutil";
    } else if (request.path == "/usr/sbin/networksetup") {
        request.path = toolsFolder_ + "/networksetup";
    } else if (request.path == "/sbin/ping" || request.path == "/sbin/ping6") {
        rewritePingOptions(request.arguments);
        if (request.path == "/sbin/ping6") request.arguments.insert(request.arguments.begin(), "-6");
        request.path = "/usr/bin/ping";
    }
    return request;
}

}  // namespace zentrol
