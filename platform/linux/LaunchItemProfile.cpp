#include "platform/linux/LaunchItemProfile.h"

#include "core/common/ZentrolPaths.h"
#include "platform/linux/LinuxLaunchItems.h"

namespace zentrol {

std::vector<LaunchItemFolder> LaunchItemProfile::folders(LaunchItemDomain domain, std::string_view home,
                                                         std::string_view configHome) const
{
    if (source == Source::launchd) return {{directory(domain, home), LaunchItemFormat::propertyList}};
    const std::string config = configHome.empty() ? ZentrolPaths::join(home, ".config") : std::string(configHome);
    using F = LaunchItemFormat;
    switch (domain) {
    case LaunchItemDomain::userAgents:
        return {{ZentrolPaths::join(config, "systemd/user"), F::systemdUnit},
                {ZentrolPaths::join(config, "autostart"), F::desktopEntry}};
    case LaunchItemDomain::globalAgents:
        return {{"/etc/systemd/user", F::systemdUnit}, {"/etc/xdg/autostart", F::desktopEntry}};
    case LaunchItemDomain::globalDaemons: return {{"/etc/systemd/system", F::systemdUnit}};
    case LaunchItemDomain::systemAgents: return {{"/usr/lib/systemd/user", F::systemdUnit}};
    case LaunchItemDomain::systemDaemons: return {{"/usr/lib/systemd/system", F::systemdUnit}};
    }
    return {};
}

std::string_view LaunchItemProfile::fileSuffix(LaunchItemFormat format)
{
    switch (format) {
    case LaunchItemFormat::propertyList: return ".plist";
    case LaunchItemFormat::systemdUnit: return ".service";
    case LaunchItemFormat::desktopEntry: return ".desktop";
    }
    return ".plist";
}

std::optional<LaunchItem> LaunchItemProfile::parse(LaunchItemFormat format, std::string_view bytes, std::string path,
                                                   LaunchItemDomain domain)
{
    if (!path.ends_with(fileSuffix(format))) return std::nullopt;
    switch (format) {
    case LaunchItemFormat::propertyList: return LaunchItem::parse(bytes, std::move(path), domain);
    case LaunchItemFormat::systemdUnit: return LinuxLaunchItems::fromSystemdUnit(bytes, std::move(path), domain);
    case LaunchItemFormat::desktopEntry: return LinuxLaunchItems::fromDesktopEntry(bytes, std::move(path), domain);
    }
    return std::nullopt;
}

}  // namespace zentrol
