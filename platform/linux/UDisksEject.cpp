#include "platform/linux/UDisksEject.h"

#include <systemd/sd-bus.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/linux/LinuxMountInfo.h"

namespace zentrol {
namespace {

struct Bus {
    sd_bus* bus = nullptr;
    ~Bus() { sd_bus_flush_close_unref(bus); }
};

std::string errorText(const sd_bus_error& error, int r)
{
    if (error.message && *error.message) return error.message;
    if (error.name) return error.name;
    return std::string("The volume couldn’t be ejected (error ") + std::to_string(-r) + ").";
}

// A method taking only an options dictionary (a{sv}), left empty.
int callWithOptions(sd_bus* bus, const std::string& object, const char* interface, const char* method,
                    sd_bus_error* error, sd_bus_message** reply)
{
    sd_bus_message* call = nullptr;
    int r = sd_bus_message_new_method_call(bus, &call, "org.freedesktop.UDisks2", object.c_str(), interface, method);
    if (r >= 0) r = sd_bus_message_open_container(call, SD_BUS_TYPE_ARRAY, "{sv}");
    if (r >= 0) r = sd_bus_message_close_container(call);
    if (r >= 0) r = sd_bus_call(bus, call, UDisksEject::timeoutMicroseconds, error, reply);
    sd_bus_message_unref(call);
    return r;
}

}  // namespace

std::string UDisksEject::blockObjectPath(const std::string& kernelName)
{
    // D-Bus object path elements allow [A-Za-z0-9_]; UDisks escapes the rest as _XX.
    std::string out = "/org/freedesktop/UDisks2/block_devices/";
    static const char* hex = "0123456789abcdef";
    for (const unsigned char c : kernelName) {
        if (std::isalnum(c)) {
            out += static_cast<char>(c);
        } else {
            out += '_';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::optional<std::string> UDisksEject::deviceAt(const std::string& path, const std::string& mountinfo,
                                                 const std::optional<LinuxMountInfo::Mount>& root)
{
    const auto mounts = LinuxMountInfo::parse(mountinfo);
    const bool listed = std::any_of(mounts.begin(), mounts.end(), [&](const auto& m) { return m.mountPoint == path; });
    if (!listed && path == "/" && root) {
        const auto startup = LinuxMountInfo::startupMount(mounts, *root);
        if (startup.source.starts_with("/dev/")) return startup.source.substr(5);
        return std::nullopt;
    }
    for (const auto& mount : mounts)
        if (mount.mountPoint == path && mount.source.starts_with("/dev/")) return mount.source.substr(5);
    return std::nullopt;
}

Expected<void, std::string> UDisksEject::eject(const std::string& path)
{
    std::ifstream in("/proc/self/mountinfo");
    std::stringstream text;
    text << in.rdbuf();
    return eject(path, text.str(), std::nullopt, LinuxMountInfo::rootAsStatSeesIt("/sys"));
}

Expected<void, std::string> UDisksEject::eject(const std::string& path, const std::string& mountinfo,
                                               const std::optional<std::string>& busAddress,
                                               const std::optional<LinuxMountInfo::Mount>& root)
{
    const auto device = deviceAt(path, mountinfo, root);
    if (!device) return Unexpected{std::string("“") + path + "” isn’t a mounted disk."};
    Bus b;
    int r = 0;
    if (busAddress) {
        r = sd_bus_new(&b.bus);
        if (r >= 0) r = sd_bus_set_address(b.bus, busAddress->c_str());
        if (r >= 0) r = sd_bus_set_bus_client(b.bus, 1);
        if (r >= 0) r = sd_bus_start(b.bus);
    } else {
        r = sd_bus_open_system(&b.bus);
    }
    if (r < 0) return Unexpected{std::string("The disk service isn’t available, so the volume can’t be ejected.")};

    const std::string object = blockObjectPath(*device);
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    r = callWithOptions(b.bus, object, "org.freedesktop.UDisks2.Filesystem", "Unmount", &error, &reply);
    sd_bus_message_unref(reply);
    reply = nullptr;
    if (r < 0) {
        const bool noService = sd_bus_error_has_name(&error, SD_BUS_ERROR_SERVICE_UNKNOWN) ||
                               sd_bus_error_has_name(&error, SD_BUS_ERROR_NAME_HAS_NO_OWNER);
        std::string message = noService ? "The disk service isn’t available, so the volume can’t be ejected."
                                        : errorText(error, r);
        sd_bus_error_free(&error);
        return Unexpected{message};
    }
    sd_bus_error_free(&error);

    // The drive behind the block device; powering it off is best effort once unmounted.
    char* drive = nullptr;
    if (sd_bus_get_property_string(b.bus, "org.freedesktop.UDisks2", object.c_str(), "org.freedesktop.UDisks2.Block",
                                   "Drive", &error, &drive) >= 0 &&
        drive && std::string(drive) != "/") {
        sd_bus_error_free(&error);
        (void)callWithOptions(b.bus, drive, "org.freedesktop.UDisks2.Drive", "PowerOff", &error, &reply);
        sd_bus_message_unref(reply);
    }
    free(drive);
    sd_bus_error_free(&error);
    return {};
}

}  // namespace zentrol
