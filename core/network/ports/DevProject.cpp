#include "core/network/ports/DevProject.h"

#include <algorithm>
#include <array>
#include <map>

#include "core/common/Collation.h"

#include "core/common/UnicodeText.h"

namespace zentrol {
namespace {

using namespace std::string_view_literals;

constexpr std::array repositoryNames{".git"sv, ".hg"sv, ".svn"sv};
constexpr std::array manifestNames{"package.json"sv,     "Gemfile"sv,       "go.mod"sv,       "pyproject.toml"sv,
                                   "requirements.txt"sv, "Cargo.toml"sv,    "pom.xml"sv,      "build.gradle"sv,
                                   "build.gradle.kts"sv, "composer.json"sv, "mix.exs"sv,      "deno.json"sv,
                                   "Package.swift"sv,    "manage.py"sv};
constexpr std::array cutNames{"node_modules"sv, ".venv"sv, "venv"sv, "target"sv};
constexpr std::array genericNames{"src"sv, ".bin"sv, "bin"sv, "dist"sv, "build"sv, "scripts"sv, "lib"sv};

std::vector<std::string_view> components(std::string_view path)
{
    std::vector<std::string_view> out;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t slash = path.find('/', start);
        const size_t end = slash == std::string_view::npos ? path.size() : slash;
        if (end > start) out.push_back(path.substr(start, end - start));
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return out;
}

std::string joined(const std::vector<std::string_view>& parts, size_t count)
{
    std::string out = "/";
    for (size_t i = 0; i < count; ++i) {
        if (i) out += '/';
        out += parts[i];
    }
    return out;
}

template <size_t N>
bool contains(const std::array<std::string_view, N>& names, std::string_view name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

std::string_view lastComponent(std::string_view path)
{
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::span<const std::string_view> ProjectMarkers::repositoryFiles() { return repositoryNames; }
std::span<const std::string_view> ProjectMarkers::manifestFiles() { return manifestNames; }
std::span<const std::string_view> ProjectGrouping::genericFolderNames() { return genericNames; }

const ProjectGrouping::Profile& ProjectGrouping::Profile::macOSProfile()
{
    static const Profile profile{{"/System", "/usr", "/bin", "/sbin", "/private", "/Library", "/Applications",
                                  "/opt/homebrew/Cellar"}};
    return profile;
}

const ProjectGrouping::Profile& ProjectGrouping::Profile::linuxProfile()
{
    static const Profile profile{{"/usr", "/bin", "/sbin", "/lib", "/opt", "/snap", "/var/lib"}};
    return profile;
}

std::vector<uint16_t> DevProject::ports() const
{
    std::vector<uint16_t> out;
    for (const auto& p : processes) out.insert(out.end(), p.ports.begin(), p.ports.end());
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

std::vector<DevServerKind> DevProject::kinds() const
{
    std::vector<DevServerKind> out;
    for (const auto& p : processes)
        if (std::find(out.begin(), out.end(), p.kind) == out.end()) out.push_back(p.kind);
    return out;
}

double DevProject::totalCPUPercent() const
{
    double total = 0;
    for (const auto& p : processes) total += p.cpuPercent.value_or(0);
    return total;
}

uint64_t DevProject::totalMemoryBytes() const
{
    uint64_t total = 0;
    for (const auto& p : processes) total += p.memoryBytes.value_or(0);
    return total;
}

bool DevProject::order(const DevProject& a, const DevProject& b)
{
    if (a.root.empty() != b.root.empty()) return !a.root.empty();
    const bool aPorts = !a.ports().empty(), bPorts = !b.ports().empty();
    if (aPorts != bPorts) return aPorts;
    if (const int r = Collation::localizedCaseInsensitiveCompare(a.name, b.name)) return r < 0;
    return a.root < b.root;
}

std::optional<std::string> ProjectGrouping::projectRoot(std::string_view workingDirectory, std::string_view home,
                                                        const MarkerProbe& probe, const Profile& profile)
{
    auto kept = components(workingDirectory);
    const auto cut = std::find_if(kept.begin(), kept.end(), [](std::string_view c) { return contains(cutNames, c); });
    kept.erase(cut, kept.end());

    const auto homeParts = components(home);
    const std::string homePath = joined(homeParts, homeParts.size());

    std::optional<size_t> found;
    if (probe) {
        std::optional<size_t> manifest;
        for (size_t i = kept.size(); i >= 1; --i) {
            const std::string candidate = joined(kept, i);
            if (candidate == homePath || candidate == "/") break;
            const auto marker = probe(candidate);
            if (marker == ProjectMarker::repository) {
                found = i;
                break;
            }
            if (marker == ProjectMarker::manifest && !manifest) manifest = i;
        }
        if (!found) found = manifest;
    }
    if (found) {
        kept.resize(*found);
    } else {
        while (kept.size() > homeParts.size() + 1 && contains(genericNames, UnicodeText::lowercased(kept.back()))) kept.pop_back();
    }

    if (kept.empty()) return std::nullopt;
    std::string root = joined(kept, kept.size());
    if (root == homePath) return std::nullopt;
    for (const auto& prefix : profile.systemPrefixes)
        if (root == prefix || root.starts_with(prefix + "/")) return std::nullopt;
    return root;
}

std::vector<DevProject> ProjectGrouping::group(const std::vector<DevProcess>& processes, std::string_view home,
                                               const MarkerProbe& probe, const Profile& profile)
{
    std::vector<std::string> keys;
    std::map<std::string, std::vector<DevProcess>> byKey;
    for (const auto& process : processes) {
        std::string key;
        if (process.cwd)
            if (auto root = projectRoot(*process.cwd, home, probe, profile)) key = std::move(*root);
        auto [it, inserted] = byKey.try_emplace(key);
        if (inserted) keys.push_back(key);
        it->second.push_back(process);
    }

    std::vector<DevProject> projects;
    projects.reserve(keys.size());
    for (const auto& key : keys) {
        auto& members = byKey[key];
        std::stable_sort(members.begin(), members.end(),
                         [](const DevProcess& a, const DevProcess& b) { return a.pid < b.pid; });
        projects.push_back(DevProject{key, key.empty() ? "Other" : std::string(lastComponent(key)), std::move(members)});
    }
    std::stable_sort(projects.begin(), projects.end(), DevProject::order);
    return projects;
}

std::string abbreviatedHomePath(std::string_view path, std::string_view home)
{
    if (home.ends_with('/')) home.remove_suffix(1);
    if (path == home) return "~";
    if (!home.empty() && path.size() > home.size() && path.starts_with(home) && path[home.size()] == '/')
        return "~" + std::string(path.substr(home.size()));
    return std::string(path);
}

}  // namespace zentrol
