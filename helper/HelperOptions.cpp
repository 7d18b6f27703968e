#include "helper/HelperOptions.h"

#include "core/process/HelperProtocol.h"
#include "platform/linux/HwmonSMCDriver.h"
#include "platform/sim/SimulatedSMC.h"

#ifndef ZENTROL_INSTALLED_APP
#define ZENTROL_INSTALLED_APP "/usr/local/Zentrol.app/Contents/MacOS/Zentrol"
#endif

namespace zentrol {

HelperOptions::HelperOptions()
    : socketPath(HelperProtocol::socketPath), appExecutable(ZENTROL_INSTALLED_APP), group(HelperProtocol::groupName)
{
}

std::string HelperOptions::usage()
{
    return "Usage: zentrol-helper [--socket PATH] [--app PATH] [--group NAME] [--smc hwmon|simulated|none] [--sys DIR]\n"
           "\n"
           "The privileged helper of Zentrol. systemd starts it through zentrol-helper.socket;\n"
           "started directly, it listens on the socket itself.\n"
           "\n"
           "  --socket PATH  where to listen when systemd passes no socket\n"
           "                 (default " +
           std::string(HelperProtocol::socketPath) +
           ")\n"
           "  --app PATH     the only program that may connect (default " ZENTROL_INSTALLED_APP ")\n"
           "  --group NAME   the group whose users may connect (default " +
           std::string(HelperProtocol::groupName) +
           ")\n"
           "  --smc KIND     the fans to drive: hwmon (this machine's, the default), simulated, or none\n"
           "  --sys DIR      where sysfs is, for the hwmon fans (default /sys)\n";
}

Expected<HelperOptions, std::string> HelperOptions::parse(const std::vector<std::string>& arguments)
{
    HelperOptions options;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& name = arguments[i];
        if (name == "--help" || name == "-h") {
            options.help = true;
            continue;
        }
        if (name != "--socket" && name != "--app" && name != "--group" && name != "--smc" && name != "--sys")
            return Unexpected{"Unknown option \"" + name + "\"."};
        if (i + 1 >= arguments.size() || arguments[i + 1].empty())
            return Unexpected{"The option " + name + " needs a value."};
        const std::string& value = arguments[++i];
        if (name == "--socket") {
            options.socketPath = value;
        } else if (name == "--app") {
            if (!value.starts_with('/')) return Unexpected{"The app's path must be absolute: \"" + value + "\"."};
            options.appExecutable = value;
        } else if (name == "--group") {
            options.group = value;
        } else if (name == "--sys") {
            if (!value.starts_with('/')) return Unexpected{"The sysfs folder must be absolute: \"" + value + "\"."};
            options.sysRoot = value;
        } else if (value == "hwmon") {
            options.smc = SMCKind::hwmon;
        } else if (value == "simulated") {
            options.smc = SMCKind::simulated;
        } else if (value == "none") {
            options.smc = SMCKind::none;
        } else {
            return Unexpected{"Unknown SMC \"" + value + "\": use hwmon, simulated or none."};
        }
    }
    return options;
}

FanAuthority::SMCOpener HelperOptions::smcOpener(const Clock& clock) const
{
    switch (smc) {
    case SMCKind::hwmon:
        return [root = sysRoot]() -> std::unique_ptr<SMCDriver> {
            auto driver = std::make_unique<HwmonSMCDriver>(root, true);
            if (driver->fanCount() == 0) return nullptr;
            return driver;
        };
    case SMCKind::simulated:
        return [&clock]() -> std::unique_ptr<SMCDriver> {
            SimulatedSMC::Config mac;
            mac.fans.assign(2, SimulatedSMC::Fan{1200, 6000, 1200});
            mac.modeKeys = SimulatedSMC::ModeKeys::upper;
            mac.hasUnlock = true;
            return std::make_unique<SimulatedSMC>(std::move(mac), clock);
        };
    case SMCKind::none: break;
    }
    return [] { return std::unique_ptr<SMCDriver>(); };
}

}  // namespace zentrol
