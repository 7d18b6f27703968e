#include "core/network/docker/DockerSocket.h"

#include <unordered_set>

namespace zentrol {

const DockerSocket::Profile& DockerSocket::Profile::macOSProfile()
{
    using B = Base;
    static const Profile profile{{
        {B::home, "/.docker/run/docker.sock", "Docker Desktop", std::string(dockerDesktopBundleID)},
        {B::home, "/.orbstack/run/docker.sock", "OrbStack", std::string(orbStackBundleID)},
        {B::home, "/.colima/default/docker.sock", "Colima", std::nullopt},
        {B::home, "/.colima/docker.sock", "Colima", std::nullopt},
        {B::home, "/.rd/docker.sock", "Rancher Desktop", std::nullopt},
        {B::absolute, "/var/run/docker.sock", "Docker", std::nullopt},
    }};
    return profile;
}

const DockerSocket::Profile& DockerSocket::Profile::linuxProfile()
{
    using B = Base;
    static const Profile profile{{
        {B::home, "/.docker/desktop/docker.sock", "Docker Desktop", std::nullopt},
        {B::home, "/.colima/default/docker.sock", "Colima", std::nullopt},
        {B::home, "/.colima/docker.sock", "Colima", std::nullopt},
        {B::home, "/.rd/docker.sock", "Rancher Desktop", std::nullopt},
        {B::runtimeDirectory, "/docker.sock", "Docker", std::nullopt},
        {B::absolute, "/var/run/docker.sock", "Docker", std::nullopt},
    }};
    return profile;
}

std::vector<DockerSocketCandidate> DockerSocket::candidates(std::string_view home, const Environment& environment,
                                                            const Profile& profile)
{
    if (home.ends_with('/')) home.remove_suffix(1);
    std::vector<DockerSocketCandidate> list;
    if (const auto it = environment.find("DOCKER_HOST"); it != environment.end() && it->second.starts_with("unix://")) {
        const std::string path = it->second.substr(7);
        if (!path.empty()) list.push_back({path, engineName(path), std::nullopt});
    }
    for (const auto& place : profile.places) {
        switch (place.base) {
        case Profile::Base::home: list.push_back({std::string(home) + place.path, place.engine, place.appBundleID}); break;
        case Profile::Base::runtimeDirectory: {
            // Rootless engines live in the user's runtime folder, when there is one.
            const auto it = environment.find("XDG_RUNTIME_DIR");
            if (it == environment.end() || it->second.empty() || it->second.front() != '/') break;
            std::string base = it->second;
            if (base.size() > 1 && base.ends_with('/')) base.pop_back();
            list.push_back({base + place.path, place.engine, place.appBundleID});
            break;
        }
        case Profile::Base::absolute: list.push_back({place.path, place.engine, place.appBundleID}); break;
        }
    }

    std::unordered_set<std::string> seen;
    std::vector<DockerSocketCandidate> out;
    for (auto& candidate : list)
        if (seen.insert(candidate.path).second) out.push_back(std::move(candidate));
    return out;
}

std::string DockerSocket::engineName(std::string_view path)
{
    static constexpr std::pair<std::string_view, std::string_view> rules[] = {
        {"/.orbstack/", "OrbStack"},           {"/.colima/", "Colima"},
        {"/.rd/", "Rancher Desktop"},          {"/.docker/run/", "Docker Desktop"},
        {"/.docker/desktop/", "Docker Desktop"},
    };
    for (const auto& [fragment, name] : rules)
        if (path.find(fragment) != std::string_view::npos) return std::string(name);
    return "Docker";
}

std::optional<std::string> DockerSocket::appBundleID(std::string_view engine)
{
    if (engine == "Docker Desktop") return std::string(dockerDesktopBundleID);
    if (engine == "OrbStack") return std::string(orbStackBundleID);
    return std::nullopt;
}

}  // namespace zentrol
