#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zentrol {

// A place where a Docker engine may keep its socket.
struct DockerSocketCandidate {
    std::string path;
    std::string engine;  // shown to the user
    std::optional<std::string> appBundleID;

    friend bool operator==(const DockerSocketCandidate&, const DockerSocketCandidate&) = default;
};

// Where Docker engines put their Unix sockets, in the order to try them.
struct DockerSocket {
    static constexpr std::string_view dockerDesktopBundleID = "com.docker.docker";
    static constexpr std::string_view orbStackBundleID = "dev.kdrag0n.MacVirt";

    // The fixed places of one platform, after DOCKER_HOST.
    struct Profile {
        enum class Base { home, runtimeDirectory, absolute };
        struct Place {
            Base base;
            std::string path;  // suffix of the base, or absolute
            std::string engine;
            std::optional<std::string> appBundleID;
        };
        std::vector<Place> places;

        static const Profile& macOSProfile();
        // Docker Desktop, Colima and Rancher Desktop for Linux, rootless
        // Docker in $XDG_RUNTIME_DIR, and the system daemon.
        static const Profile& linuxProfile();
    };

    using Environment = std::map<std::string, std::string>;

    // A "unix://" DOCKER_HOST first, then the profile's places; later
    // duplicates of a path are dropped.
    static std::vector<DockerSocketCandidate> candidates(std::string_view home, const Environment& environment,
                                                         const Profile& profile);
    static std::string engineName(std::string_view path);
    static std::optional<std::string> appBundleID(std::string_view engine);
};

}  // namespace zentrol
