#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/process/LaunchItem.h"

namespace zentrol {

// The file forms a launch item comes in.
enum class LaunchItemFormat { propertyList, systemdUnit, desktopEntry };

struct LaunchItemFolder {
    std::string path;
    LaunchItemFormat format = LaunchItemFormat::propertyList;

    friend bool operator==(const LaunchItemFolder&, const LaunchItemFolder&) = default;
};

// Where each domain's items live on one system. On a Mac that is launchd's
// five folders. Here the same domains mean: user agents the user's own
// systemd user units and autostart entries; global agents the
// administrator's; global daemons the administrator's system units; the
// system's agents and daemons the units that packages install.
struct LaunchItemProfile {
    // launchd's property lists, or systemd units and XDG autostart entries.
    enum class Source { launchd, systemd };
    Source source = Source::systemd;

    // The folders to scan for a domain; `configHome` defaults to home/.config.
    std::vector<LaunchItemFolder> folders(LaunchItemDomain domain, std::string_view home,
                                          std::string_view configHome = {}) const;

    static LaunchItemProfile macOSProfile() { return {Source::launchd}; }
    static LaunchItemProfile linuxProfile() { return {Source::systemd}; }

    // The file-name ending of an item file in a format.
    static std::string_view fileSuffix(LaunchItemFormat format);
    // One file of a folder, read in that folder's format; nothing for a file
    // of another kind or one that names no item.
    static std::optional<LaunchItem> parse(LaunchItemFormat format, std::string_view bytes, std::string path,
                                           LaunchItemDomain domain);
};

}  // namespace zentrol
