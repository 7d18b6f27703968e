#pragma once

#include <string>
#include <string_view>

namespace zentrol {

// The session bus a program of Zentrol's talks to. Given no address (a cron
// job, an ssh shell, a desktop's widget host, a login item), it is the
// user's bus at its place in the runtime folder, or none: never one started
// for the launch, which libdbus would do by forking the program to run
// dbus-launch. The app and the widget program follow the same rule, and hand
// what they use to the programs they start (xdg-open), which would otherwise
// start buses of their own.
struct SessionBus {
    std::string address;        // as DBUS_SESSION_BUS_ADDRESS holds it
    std::string runtimeFolder;  // as XDG_RUNTIME_DIR holds it

    // From the values of DBUS_SESSION_BUS_ADDRESS and XDG_RUNTIME_DIR (empty
    // when unset) and the user's id: a given address stands; otherwise the
    // runtime folder's "bus" (the folder given, else /run/user/UID).
    static SessionBus chosen(std::string_view givenAddress, std::string_view givenRuntimeFolder, unsigned uid);
    // What this program's environment chooses.
    static SessionBus ofThisProgram();
    // Before anything asks for a bus: this program's environment is given
    // the address it would lack, and what it uses is returned.
    static SessionBus useOnlyTheUsersBus();

    // A D-Bus address value: every byte but [-0-9A-Za-z_/.\*] as %XX.
    static std::string escapedAddressValue(std::string_view value);
};

}  // namespace zentrol
