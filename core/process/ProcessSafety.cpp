#include "core/process/ProcessSafety.h"

#include <algorithm>

#include "core/process/ProcessSample.h"

namespace zentrol {
namespace {

bool startsWithAny(std::string_view path, const std::vector<std::string>& prefixes)
{
    return std::any_of(prefixes.begin(), prefixes.end(), [&](const std::string& p) { return path.starts_with(p); });
}

// The programs a Linux desktop session stands on: the display server and
// compositor, the shell and session manager, the login manager, the user's
// systemd and message bus, sound, portals and accessibility. Names appear
// both whole and as the kernel's 15-character command name.
const ProcessSafety::NameSet& linuxSessionNames()
{
    static const ProcessSafety::NameSet names{
        "systemd", "init", "kthreadd",
        "Xorg", "Xwayland", "X",
        "gnome-shell", "mutter", "gnome-session", "gnome-session-binary", "gnome-session-b",
        "kwin_wayland", "kwin_x11", "plasmashell", "ksmserver", "startplasma-wayland", "startplasma-way",
        "startplasma-x11",
        "xfwm4", "xfce4-session", "xfce4-panel", "xfdesktop", "cinnamon", "cinnamon-session", "cinnamon-sessio",
        "mate-session", "marco", "lxqt-session", "lxsession", "weston", "sway", "Hyprland",
        "gdm", "gdm3", "gdm-session-worker", "gdm-session-wor", "gdm-wayland-session", "gdm-wayland-ses",
        "gdm-x-session", "sddm", "sddm-helper", "lightdm",
        "dbus-daemon", "dbus-broker", "dbus-broker-launch", "dbus-broker-lau",
        "pipewire", "pipewire-pulse", "wireplumber", "pulseaudio",
        "xdg-desktop-portal", "xdg-desktop-por", "xdg-permission-store", "xdg-permission-",
        "at-spi-bus-launcher", "at-spi-bus-laun", "at-spi2-registryd", "at-spi2-registr", "ibus-daemon",
        "Zentrol",
    };
    return names;
}

}  // namespace

const ProcessSafety::Profile& ProcessSafety::Profile::macOSProfile()
{
    static const Profile profile{
        {"kernel_task", "launchd", "WindowServer", "loginwindow", "Dock", "Finder", "SystemUIServer", "ControlCenter",
         "coreaudiod", "cfprefsd", "distnoted", "mds", "mds_stores", "opendirectoryd", "securityd", "trustd", "logd",
         "notifyd", "powerd", "configd", "hidd", "syslogd", "UserEventAgent", "coreservicesd", "lsd", "Spotlight",
         "NotificationCenter", "TextInputMenuAgent", "universalaccessd", "WindowManager", "sharingd", "bluetoothd",
         "airportd", "runningboardd", "tccd", "Zentrol"},
        {"/System/", "/usr/libexec/", "/usr/sbin/", "/sbin/", "/usr/bin/", "/Library/Apple/"},
        {"/System/Applications/"},
        {"WindowServer", "loginwindow"},
        false,
        "macOS",
    };
    return profile;
}

// /usr/bin and /bin hold the user's own tools (python3, node) as well as the
// system's, so only the folders of daemons and session helpers count.
const ProcessSafety::Profile& ProcessSafety::Profile::linuxProfile()
{
    static const Profile profile{
        linuxSessionNames(),
        {"/usr/lib/systemd/", "/lib/systemd/", "/usr/libexec/", "/usr/sbin/", "/sbin/", "/usr/lib/xorg/",
         "/usr/lib/polkit-1/", "/usr/lib/dbus-1.0/"},
        {},
        {"systemd", "Xorg", "Xwayland", "X", "gnome-shell", "gnome-session", "gnome-session-binary", "gnome-session-b",
         "kwin_wayland", "kwin_x11", "ksmserver", "startplasma-wayland", "startplasma-way", "startplasma-x11",
         "xfce4-session", "cinnamon-session", "cinnamon-sessio", "mate-session", "lxqt-session", "lxsession", "weston",
         "sway", "Hyprland", "gdm", "gdm3", "gdm-wayland-session", "gdm-wayland-ses", "gdm-x-session", "sddm", "lightdm",
         "dbus-daemon", "dbus-broker"},
        true,
        "Linux",
    };
    return profile;
}

bool ProcessSafety::isSystemPath(std::string_view path, const Profile& profile)
{
    return startsWithAny(path, profile.systemPrefixes) && !startsWithAny(path, profile.exceptionPrefixes);
}

std::optional<std::string> ProcessSafety::systemRefusal(int32_t pid, std::string_view name, Runs runs,
                                                        const Profile& profile)
{
    if (pid <= 1 || (runs == Runs::kernelCode && profile.kernelThreadsAreSystem))
        return std::string(name) + " is part of the operating system.";
    return std::nullopt;
}

std::optional<std::string> ProcessSafety::suspendRefusal(int32_t pid, std::string_view name,
                                                         const std::optional<std::string>& path, Runs runs,
                                                         uint32_t uid, uint32_t currentUID, int32_t ownPID,
                                                         const Profile& profile)
{
    if (auto refusal = systemRefusal(pid, name, runs, profile)) return refusal;
    const std::string n(name);
    if (pid == ownPID) return std::string("Zentrol can't suspend itself.");
    if (uid != currentUID) return n + " belongs to another user or the system.";
    if (profile.protectedNames.contains(name)) return "Suspending " + n + " would freeze " + profile.systemName + ".";
    if (path && isSystemPath(*path, profile)) return n + " is a " + profile.systemName + " system process.";
    return std::nullopt;
}

std::optional<std::string> ProcessSafety::quitRefusal(int32_t pid, std::string_view name, Runs runs, int32_t ownPID,
                                                      const Profile& profile)
{
    if (auto refusal = systemRefusal(pid, name, runs, profile)) return refusal;
    if (pid == ownPID) return std::string("Use Quit Zentrol instead.");
    if (profile.logoutNames.contains(name)) return "Quitting " + std::string(name) + " would log you out.";
    return std::nullopt;
}

std::optional<std::string> ProcessSafety::protectedQuitRefusal(std::string_view name, const Profile& profile)
{
    if (!profile.protectedNames.contains(name)) return std::nullopt;
    return "Quitting " + std::string(name) + " would break " + profile.systemName + ". Zentrol won't do it.";
}

std::optional<std::string> ProcessSafety::identityRefusal(bool isRunning, std::optional<Date> expectedStart,
                                                          std::optional<Date> currentStart)
{
    // Without both start times nothing proves the pid still names the process
    // that was chosen, so nothing is sent to it.
    if (!isRunning || !expectedStart || !currentStart) return std::string("The process has exited.");
    if (!isSameProcess(expectedStart, currentStart))
        return std::string("The process has exited, and its PID now belongs to another process.");
    return std::nullopt;
}

}  // namespace zentrol
