#include "platform/linux/XdgAutostartLoginItem.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>

#include "core/common/AtomicFile.h"
#include "core/common/StoredDamage.h"
#include "core/common/ZentrolPaths.h"
#include "platform/linux/KeyFile.h"

namespace zentrol {

namespace {

// More than any entry of ours holds.
constexpr uint64_t maxEntryBytes = 64 * 1024;

}  // namespace

XdgAutostartLoginItem::XdgAutostartLoginItem(std::string configHome, std::string executable)
    : configHome_(std::move(configHome)), executable_(std::move(executable))
{
}

std::string XdgAutostartLoginItem::entryPath() const
{
    std::string name(ZentrolPaths::appBundleID);
    name.append(".desktop");
    return ZentrolPaths::join(ZentrolPaths::join(configHome_, "autostart"), name);
}

std::string XdgAutostartLoginItem::entryText(const std::string& executable)
{
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Zentrol\n"
           "Comment=System monitor\n"
           "Exec=" + keyfile::quotedExecArgument(executable) + " " + LoginItem::launchArgument + "\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

bool XdgAutostartLoginItem::unreadable() const
{
    const auto read = AtomicFile::readStored(entryPath(), maxEntryBytes);
    if (!read) return read.error().code != ENOENT;
    if (read->truncated) return true;
    const keyfile::KeyFile file = keyfile::readKeyFile(read->bytes, false);
    return file.find("Desktop Entry") == file.end();
}

std::optional<std::string> XdgAutostartLoginItem::damage() const
{
    if (unreadable())
        return StoredDamage::left("login item", entryPath(), "showing Launch at login as off") +
               " Turning it on sets that file aside and adds a new one.";
    if (keptAs_) return StoredDamage::kept("login item", "starting at login with a new one", *keptAs_);
    return std::nullopt;
}

LoginItem::Status XdgAutostartLoginItem::status() const
{
    // Without waiting: a pipe in its place is no entry.
    const auto read = AtomicFile::readStored(entryPath(), maxEntryBytes);
    if (!read || read->truncated) return Status::notRegistered;
    using namespace keyfile;
    const KeyFile file = readKeyFile(read->bytes, false);
    const std::string group = "Desktop Entry";
    if (file.find(group) == file.end()) return Status::notRegistered;
    if (isTrue(lastValue(file, group, "Hidden")) || isFalse(lastValue(file, group, "X-GNOME-Autostart-enabled")))
        return Status::notRegistered;
    return Status::enabled;
}

Expected<void, std::string> XdgAutostartLoginItem::registerItem()
{
    std::error_code error;
    std::filesystem::create_directories(ZentrolPaths::folderOf(entryPath()), error);
    // A link, folder or pipe in its place, or an entry it can't read, is
    // kept beside the new entry.
    if (AtomicFile::holdsOtherThanRegularFile(entryPath()) || unreadable()) {
        const auto kept = AtomicFile::keepAside(entryPath());
        if (!kept) return Unexpected{std::string("Zentrol couldn’t add itself to the programs started at login.")};
        keptAs_ = *kept;
    }
    if (auto written = AtomicFile::write(entryPath(), entryText(executable_)); !written)
        return Unexpected{std::string("Zentrol couldn’t add itself to the programs started at login.")};
    return {};
}

Expected<void, std::string> XdgAutostartLoginItem::unregisterItem()
{
    std::error_code error;
    std::filesystem::remove(entryPath(), error);
    if (error) return Unexpected{std::string("Zentrol couldn’t remove itself from the programs started at login.")};
    return {};
}

std::optional<double> systemUptimeSeconds()
{
    timespec now{};
    if (::clock_gettime(CLOCK_BOOTTIME, &now) != 0) return std::nullopt;
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

}  // namespace zentrol
