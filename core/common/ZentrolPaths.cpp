#include "core/common/ZentrolPaths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace zentrol {
namespace {

std::string env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

}  // namespace

std::string ZentrolPaths::folderOf(std::string_view path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos) return ".";
    return slash == 0 ? "/" : std::string(path.substr(0, slash));
}

std::string ZentrolPaths::join(std::string_view folder, std::string_view name)
{
    std::string a(folder);
    std::string_view b = name;
    while (a.size() > 1 && a.back() == '/') a.pop_back();
    while (!b.empty() && b.front() == '/') b.remove_prefix(1);
    if (a.empty()) return std::string(b);
    if (b.empty()) return a;
    if (a == "/") return "/" + std::string(b);
    return a + "/" + std::string(b);
}

std::string ZentrolPaths::homeFolder()
{
    std::string home = env("HOME");
    if (!home.empty()) return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/";
}

std::string ZentrolPaths::dataHome()
{
    if (std::string root = env("ZENTROL_HOME"); !root.empty()) return join(root, "data");
    if (std::string xdg = env("XDG_DATA_HOME"); !xdg.empty() && xdg.front() == '/') return xdg;
    return join(homeFolder(), ".local/share");
}

std::string ZentrolPaths::configHome()
{
    if (std::string root = env("ZENTROL_HOME"); !root.empty()) return join(root, "config");
    if (std::string xdg = env("XDG_CONFIG_HOME"); !xdg.empty() && xdg.front() == '/') return xdg;
    return join(homeFolder(), ".config");
}

std::string ZentrolPaths::applicationSupport() { return join(dataHome(), "Zentrol"); }

std::string ZentrolPaths::supportFile(std::string_view name) { return join(applicationSupport(), name); }

std::string ZentrolPaths::timelineFile() { return supportFile("timeline.zntl"); }

std::string ZentrolPaths::bootTimeFile() { return supportFile("boot-time.json"); }

std::string ZentrolPaths::settingsFile()
{
    std::string name(appBundleID);
    name += ".plist";
    return join(join(configHome(), "Zentrol"), name);
}

std::string ZentrolPaths::groupContainer(std::string_view appGroupID)
{
    return join(join(applicationSupport(), "Group"), appGroupID);
}

std::string ZentrolPaths::userLinkFolder(std::string_view home) { return join(home, ".local/bin"); }

}  // namespace zentrol
