#include "tests/traffic/StandInTools.h"

#include <filesystem>

#include "platform/linux/LinuxToolRunner.h"

extern char** environ;

namespace zentrol::test {

StandInTools::StandInTools() : root_(dir_.file("machine")), stateFile_(dir_.file("networksetup-proxies.json"))
{
    const std::string sys = root_ + "/sys";
    writeNetworkDevice(sys, "en0", 2, true, true, true, "3c:22:fb:12:34:56");
    writeNetworkDevice(sys, "eth1", 3, true, false, true, "52:54:00:12:34:56");
    writeFile(root_ + "/proc/net/route",
              "Iface\tDestination\tGateway\tFlags\tRefCnt\tUse\tMetric\tMask\tMTU\tWindow\tIRTT\n"
              "en0\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n");
}

ToolTable StandInTools::table() { return ToolTable(std::string(ZENTROL_BUNDLE_OUTPUT) + "/Helpers/tools"); }

std::vector<std::string> StandInTools::environment() const
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.push_back("ZENTROL_NETWORKSETUP_ROOT=" + root_);
    env.push_back("ZENTROL_NETWORKSETUP_STATE=" + stateFile_);
    env.insert(env.end(), extraEnvironment.begin(), extraEnvironment.end());
    return env;
}

ToolResult StandInTools::exited(int status, std::string out, std::string err)
{
    ToolResult r;
    r.status = ToolResult::Status::exited;
    r.exitCode = status;
    r.standardOutput = std::move(out);
    r.standardError = std::move(err);
    r.outputComplete = true;
    return r;
}

std::vector<std::string> StandInTools::runs() const
{
    std::lock_guard lock(mutex_);
    return runs_;
}

ToolResult StandInTools::run(const ToolRequest& original)
{
    std::string key = std::filesystem::path(original.path).filename().string();
    for (const auto& a : original.arguments) key += " " + a;
    {
        std::lock_guard lock(mutex_);
        runs_.push_back(key);
    }
    if (beforeRun) beforeRun(key);
    if (const auto found = answer.find(key); found != answer.end()) return found->second();
    if (key == "route -n get default")
        return exited(0,
                      "   route to: default\ndestination: default\n       mask: default\n    gateway: 192.168.1.1\n"
                      "  interface: en0\n      flags: <UP,GATEWAY,DONE,STATIC,PRCLONING,GLOBAL>\n");
    ToolRequest request = original;
    request.environment = environment();
    return LinuxToolRunner::shared().run(request);
}

std::string StandInTools::networksetup(const std::vector<std::string>& arguments)
{
    ToolRequest request;
    request.path = table().resolve(ToolRequest{"/usr/sbin/networksetup"}).path;
    request.arguments = arguments;
    request.environment = environment();
    return LinuxToolRunner::shared().run(request).standardOutput;
}

}  // namespace zentrol::test
