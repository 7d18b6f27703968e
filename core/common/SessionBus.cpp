#include "core/common/SessionBus.h"

#include <unistd.h>

#include <cstdlib>

namespace zentrol {
namespace {

std::string_view environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string_view(value) : std::string_view();
}

}  // namespace

std::string SessionBus::escapedAddressValue(std::string_view value)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string escaped;
    escaped.reserve(value.size());
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                           byte == '-' || byte == '_' || byte == '/' || byte == '.' || byte == '\\' || byte == '*';
        if (plain) {
            escaped.push_back(c);
        } else {
            escaped.push_back('%');
            escaped.push_back(hex[byte >> 4]);
            escaped.push_back(hex[byte & 0xF]);
        }
    }
    return escaped;
}

SessionBus SessionBus::chosen(std::string_view givenAddress, std::string_view givenRuntimeFolder, unsigned uid)
{
    SessionBus bus;
    bus.runtimeFolder = givenRuntimeFolder.empty() ? "/run/user/" + std::to_string(uid) : std::string(givenRuntimeFolder);
    bus.address = givenAddress.empty() ? "unix:path=" + escapedAddressValue(bus.runtimeFolder + "/bus")
                                       : std::string(givenAddress);
    return bus;
}

SessionBus SessionBus::ofThisProgram()
{
    return chosen(environment("DBUS_SESSION_BUS_ADDRESS"), environment("XDG_RUNTIME_DIR"), ::getuid());
}

SessionBus SessionBus::useOnlyTheUsersBus()
{
    SessionBus bus = ofThisProgram();
    if (environment("DBUS_SESSION_BUS_ADDRESS").empty()) ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.address.c_str(), 1);
    return bus;
}

}  // namespace zentrol
