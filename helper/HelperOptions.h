#pragma once

#include <string>
#include <vector>

#include "core/common/Expected.h"
#include "helper/FanAuthority.h"

namespace zentrol {

class Clock;

// The daemon's command line. The defaults are the installed layout; tests
// and unusual installs name another socket, app, group or SMC.
struct HelperOptions {
    enum class SMCKind { hwmon, simulated, none };

    std::string socketPath;
    std::string appExecutable;
    std::string group;
    SMCKind smc = SMCKind::hwmon;
    std::string sysRoot = "/sys";  // where the hwmon fans are found
    bool help = false;

    HelperOptions();
    static Expected<HelperOptions, std::string> parse(const std::vector<std::string>& arguments);
    static std::string usage();

    // Opens the chosen SMC back end on first need: the fans of this
    // machine's hwmon chips (nothing when it has none), or a simulated Mac
    // with two fans of 1200–6000 rpm whose mode keys sit behind "Ftst".
    FanAuthority::SMCOpener smcOpener(const Clock& clock) const;
};

}  // namespace zentrol
