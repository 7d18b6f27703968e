#include "core/alerts/OptimizeSafety.h"

#include <algorithm>

namespace zentrol {

const OptimizeSafety::Profile& OptimizeSafety::Profile::macOSProfile()
{
    static const Profile profile{
        {"Finder", "Dock", "SystemUIServer", "ControlCenter", "Control Centre", "NotificationCenter", "Notification Centre",
         "loginwindow", "WindowServer", "Spotlight", "WindowManager", "TextInputMenuAgent", "universalaccessd", "talagent",
         "coreaudiod", "launchd", "kernel_task"},
        {"com.apple.finder", "com.apple.dock", "com.apple.systemuiserver", "com.apple.controlcenter",
         "com.apple.notificationcenterui", "com.apple.loginwindow", "com.apple.Spotlight", "com.apple.WindowManager"},
        {"/System/", "/usr/", "/bin/", "/sbin/", "/Library/Apple/", "/private/var/db/", "/Library/Developer/CommandLineTools/"},
        {"/System/Applications/", "/System/Cryptexes/App/"},
    };
    return profile;
}

// The session's processes and the system's folders are those that process
// safety refuses to suspend; the desktop shells go by their desktop ids.
const OptimizeSafety::Profile& OptimizeSafety::Profile::linuxProfile()
{
    const auto& processes = ProcessSafety::Profile::linuxProfile();
    static const Profile profile{
        processes.protectedNames,
        {"org.gnome.Shell", "org.kde.plasmashell", "org.kde.kwin", "xfce4-panel", "xfce4-session"},
        processes.systemPrefixes,
        processes.exceptionPrefixes,
    };
    return profile;
}

bool OptimizeSafety::isSystemPath(const std::optional<std::string>& path, const Profile& profile)
{
    if (!path) return false;
    const auto startsWith = [&](const std::string& prefix) { return path->starts_with(prefix); };
    if (std::any_of(profile.appPrefixes.begin(), profile.appPrefixes.end(), startsWith)) return false;
    return std::any_of(profile.systemPrefixes.begin(), profile.systemPrefixes.end(), startsWith);
}

std::optional<OptimizeProtection> OptimizeSafety::protection(const OptimizeProcess& process, const OptimizeContext& context,
                                                             const Profile& profile)
{
    if (process.pid <= 1 || process.uid == 0) return OptimizeProtection::system;
    if (process.uid != context.currentUID) return OptimizeProtection::otherUser;
    const auto members = process.members();
    if (process.pid == context.ownPID || std::find(members.begin(), members.end(), context.ownPID) != members.end() ||
        (process.bundleID && context.ownBundleID && *process.bundleID == *context.ownBundleID))
        return OptimizeProtection::zentrol;
    if (process.isFrontmost) return OptimizeProtection::frontmost;
    if (profile.sessionNames.contains(process.name) ||
        (process.bundleID && profile.sessionBundleIDs.contains(*process.bundleID)))
        return OptimizeProtection::sessionApp;
    if (isSystemPath(process.path, profile)) return OptimizeProtection::system;
    if (process.isSuspended) return OptimizeProtection::suspended;
    return std::nullopt;
}

}  // namespace zentrol
