#include "core/alerts/ProcessSafety.h"

namespace zentrol {

std::optional<std::string> ProcessSafety::quitRefusal(int32_t pid, std::string_view name, int32_t ownPID)
{
    if (pid <= 1) return std::string(name) + " is part of the operating system.";
    if (pid == ownPID) return std::string("Use Quit Zentrol instead.");
    if (name == "WindowServer" || name == "loginwindow") return "Quitting " + std::string(name) + " would log you out.";
    return std::nullopt;
}

}  // namespace zentrol
