#pragma once

#include <optional>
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
    struct Outcome {
        bool written = false;  // it had to be written
        // Something other than an entry of Zentrol's stood in its place and
        // was set aside first: the sentence that says where.
        std::optional<std::string> damage;
    };
    // Writes the entry when it is missing or names another program. Never
    // over anything but an entry Zentrol wrote: a link, a pipe, a folder or
    // bytes that are no entry of Zentrol's are set aside first.
    static Expected<Outcome, std::string> ensure(const std::string& dataHome, const std::string& executable);
};

}  // namespace zentrol
