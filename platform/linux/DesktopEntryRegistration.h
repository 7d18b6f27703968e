#pragma once

#include <string>

#include "core/common/Expected.h"

namespace zentrol {

// The app's own desktop entry, $XDG_DATA_HOME/applications/com.halvora.zentrol.desktop:
// it names the app for launchers and window lists, and registers it as the
// handler of "zentrol:" links (x-scheme-handler/zentrol), which the desktop
// passes to it as an argument.
struct DesktopEntryRegistration {
    static std::string entryText(const std::string& executable);
    static std::string entryPath(const std::string& dataHome);
    // Writes the entry when it is missing or names another program; true
    // when it had to be written.
    static Expected<bool, std::string> ensure(const std::string& dataHome, const std::string& executable);
};

}  // namespace zentrol
