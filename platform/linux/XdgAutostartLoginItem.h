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
    // An entry it can't read (no permission, bytes of no desktop entry, a
    // folder, a pipe, a link to nothing) is set aside when the item is
    // turned on, never written over.
    std::optional<std::string> damage() const override;

private:
    // Why the entry in place can't be read; none when it reads or is missing.
    bool unreadable() const;

    std::string configHome_;
    std::string executable_;
    std::optional<std::string> keptAs_;  // where this run set a damaged entry aside
};

// Seconds since the machine booted, sleep included; none when unreadable.
std::optional<double> systemUptimeSeconds();

}  // namespace zentrol
