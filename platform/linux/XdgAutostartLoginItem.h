#pragma once

#include <optional>
#include <string>

#include "zentrol/platform/LoginItem.h"

namespace zentrol {

// The login item as an XDG autostart entry,
// $XDG_CONFIG_HOME/autostart/com.halvora.zentrol.desktop, which the session
// runs at login with LoginItem::launchArgument. Hidden=true or
// X-GNOME-Autostart-enabled=false in it count as not registered.
class XdgAutostartLoginItem final : public LoginItem {
public:
    // `configHome` holds the autostart folder; `executable` is what the entry starts.
    XdgAutostartLoginItem(std::string configHome, std::string executable);

    std::string entryPath() const;
    // The entry's text: quoted program, the launch argument, no field codes.
    static std::string entryText(const std::string& executable);

    Status status() const override;
    Expected<void, std::string> registerItem() override;
    Expected<void, std::string> unregisterItem() override;

private:
    std::string configHome_;
    std::string executable_;
};

// Seconds since the machine booted, sleep included; none when unreadable.
std::optional<double> systemUptimeSeconds();

}  // namespace zentrol
