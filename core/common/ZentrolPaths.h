#pragma once

#include <string>
#include <string_view>

namespace zentrol {

// Where Zentrol keeps its files. Follows the XDG folders; ZENTROL_HOME=DIR
// moves everything under DIR/data and DIR/config (tests use it).
struct ZentrolPaths {
    static constexpr std::string_view appBundleID = "com.halvora.zentrol";
    static constexpr std::string_view alertRulesKey = "zentrol.alert.rules.v2";
    static constexpr std::string_view commandName = "zentrol";
    static constexpr std::string_view toolPathInApp = "Contents/Helpers/zentrol";
    static constexpr std::string_view systemLinkFolder = "/usr/local/bin";

    // $XDG_DATA_HOME (default ~/.local/share), or $ZENTROL_HOME/data.
    static std::string dataHome();
    // $XDG_CONFIG_HOME (default ~/.config), or $ZENTROL_HOME/config.
    static std::string configHome();
    static std::string homeFolder();

    // The application-support folder "Zentrol"; not created here.
    static std::string applicationSupport();
    static std::string supportFile(std::string_view name);
    static std::string timelineFile();
    // The boot time that every program of this boot computes start times from.
    static std::string bootTimeFile();

    // The typed property list that holds the app's settings domain.
    static std::string settingsFile();
    // The shared container of an application group, read by the widget.
    static std::string groupContainer(std::string_view appGroupID);

    static std::string userLinkFolder(std::string_view home);

    // Joins with exactly one "/" between the parts.
    static std::string join(std::string_view folder, std::string_view name);
    // The folder that holds `path`: "." for a bare name, "/" at the root.
    static std::string folderOf(std::string_view path);
};

}  // namespace zentrol
