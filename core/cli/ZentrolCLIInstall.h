#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>

#include "core/common/ZentrolPaths.h"

namespace zentrol {

// The `zentrol` link on the user's PATH: its state, made or removed here, or
// as a shell command line for the administrator prompt.
struct ZentrolCLIInstall {
    struct Stale {
        std::string destination;  // standardised
        friend bool operator==(const Stale&, const Stale&) = default;
    };
    struct Absent {
        friend bool operator==(const Absent&, const Absent&) = default;
    };
    struct Installed {
        friend bool operator==(const Installed&, const Installed&) = default;
    };
    struct Foreign {
        friend bool operator==(const Foreign&, const Foreign&) = default;
    };
    // Stale: a link to the command inside another copy of the app. Foreign:
    // anything else that is not a link to the target.
    using LinkState = std::variant<Stale, Absent, Installed, Foreign>;

    // What is at `link`, judged by the link's own destination text (one
    // level, not followed): never fails.
    static LinkState linkState(std::string_view link, std::string_view target);
    // Makes the link, creating its folder; a foreign item is left alone and
    // reported as file_exists. The file system's error otherwise.
    static std::error_code install(std::string_view link, std::string_view target);
    // Removes an installed or stale link; leaves anything else alone.
    static std::error_code uninstall(std::string_view link, std::string_view target);

    // One single-quoted shell word: it's → 'it'\''s'.
    static std::string shellQuoted(std::string_view text);

    // The command lines for the administrator prompt, which only the system
    // link folder needs: nothing for a link anywhere else. Each checks in the
    // shell what the in-process forms check first, so the administrator's
    // rights never replace or delete a file that is not a link to the
    // command inside an app.
    static std::optional<std::string> installCommand(std::string_view link, std::string_view target,
                                                     std::string_view systemFolder = ZentrolPaths::systemLinkFolder);
    static std::optional<std::string> uninstallCommand(std::string_view link,
                                                       std::string_view systemFolder = ZentrolPaths::systemLinkFolder);

    // Whether the folder is one of the PATH value's folders, both standardised.
    static bool isOnPath(std::string_view folder, const std::optional<std::string>& path);

    // The platform's standardisation of a path: "~" expanded, empty and "."
    // components dropped, ".." resolved, a leading "/private" dropped when the
    // rest exists, no trailing "/".
    static std::string standardized(std::string_view path);
    // How a link to the command inside an app ends.
    static constexpr std::string_view bundledToolSuffix = ".app/Contents/Helpers/zentrol";
};

}  // namespace zentrol
