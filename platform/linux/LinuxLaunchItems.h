#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/process/LaunchItem.h"

namespace zentrol {

// Launch items from what starts programs on Linux: systemd service units
// (agents are user units, daemons system units) and XDG autostart entries.
struct LinuxLaunchItems {
    // A ".service" unit: the unit name is the label, ExecStart the program
    // and arguments, [Install] WantedBy= runs it at load, Restart= keeps it
    // alive. An empty file is a masked unit: disabled.
    static std::optional<LaunchItem> fromSystemdUnit(std::string_view text, std::string path, LaunchItemDomain domain);
    // A ".desktop" autostart entry: the desktop file id is the label (so the
    // app's own entry carries its bundle identifier), Exec the program and
    // arguments; Hidden=true or X-GNOME-Autostart-enabled=false disable it.
    static std::optional<LaunchItem> fromDesktopEntry(std::string_view text, std::string path, LaunchItemDomain domain);

    // systemd's word splitting of a command line: quotes group, C escapes.
    static std::vector<std::string> splitUnitCommand(std::string_view command);
    // The Exec key's word splitting, with field codes (%f, %U, …) removed.
    static std::vector<std::string> splitDesktopExec(std::string_view exec);
};

}  // namespace zentrol
