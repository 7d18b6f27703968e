#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/tools/StandInTool.h"
#include "zentrol/platform/ToolRunner.h"

namespace zentrol {

// `launchctl print-disabled gui/UID` and `print-disabled system`, printed
// as the macOS tool prints them, from systemd's unit files: a service the
// service manager enables reads `"name.service" => enabled`, a disabled or
// masked one `=> disabled`; static, generated and other units have no
// override.
struct LaunchctlStandIn {
    struct Context {
        ToolRunner* runner = nullptr;  // runs systemctl
        uint32_t uid = 0;              // whose gui domain this process can read
    };

    static StandInOutput run(const std::vector<std::string>& arguments, const Context& context);

    // `systemctl list-unit-files --type=service --no-legend`: unit → disabled.
    static std::map<std::string, bool> parseUnitFiles(std::string_view listing);
    static std::string renderDisabled(const std::map<std::string, bool>& overrides);
};

}  // namespace zentrol
