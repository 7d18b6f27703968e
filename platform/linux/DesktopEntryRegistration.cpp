#include "platform/linux/DesktopEntryRegistration.h"

#include <cerrno>

#include "core/common/AtomicFile.h"
#include "core/common/StoredDamage.h"
#include "core/common/ZentrolPaths.h"
#include "platform/linux/KeyFile.h"

namespace zentrol {

std::string DesktopEntryRegistration::entryText(const std::string& executable)
{
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Zentrol\n"
           "GenericName=System Monitor\n"
           "Comment=See what your computer is doing, and which process is doing it\n"
           "Exec=" + keyfile::quotedExecArgument(executable) + " %u\n"
           "Terminal=false\n"
           "Categories=System;Monitor;\n"
           "MimeType=x-scheme-handler/zentrol;\n"
           "StartupWMClass=Zentrol\n";
}

std::string DesktopEntryRegistration::entryPath(const std::string& dataHome)
{
    std::string name(ZentrolPaths::appBundleID);
    name.append(".desktop");
    return ZentrolPaths::join(ZentrolPaths::join(dataHome, "applications"), name);
}

namespace {

// An entry of Zentrol's own, for this program or another copy.
bool isZentrolsEntry(const std::string& text)
{
    const keyfile::KeyFile file = keyfile::readKeyFile(text, false);
    const auto types = keyfile::lastValue(file, "Desktop Entry", "MimeType");
    return types && types->find("x-scheme-handler/zentrol") != std::string::npos;
}

}  // namespace

Expected<DesktopEntryRegistration::Outcome, std::string> DesktopEntryRegistration::ensure(const std::string& dataHome,
                                                                                         const std::string& executable)
{
    const std::string path = entryPath(dataHome);
    const std::string text = entryText(executable);
    Outcome outcome;
    std::string keptAs;
    const auto current = AtomicFile::readStored(path, 64 * 1024);
    const bool placeHoldsOther = AtomicFile::holdsOtherThanRegularFile(path);
    if (current && !placeHoldsOther && current->bytes == text) return outcome;
    const bool missing = !current && (current.error().code == ENOENT || current.error().code == ENOTDIR);
    const std::string reason = current ? std::string() : StoredDamage::reason(current.error());
    if (!missing && (placeHoldsOther || !current || !isZentrolsEntry(current->bytes))) {
        // Rebuilt beside what was there, never in its place.
        const auto kept = AtomicFile::keepAside(path);
        if (!kept) {
            outcome.damage = StoredDamage::left("desktop entry", path, "writing no new one", false, reason);
            return outcome;
        }
        keptAs = *kept;
        outcome.damage = StoredDamage::kept("desktop entry", "writing a new one", keptAs, reason);
    }
    if (auto made = AtomicFile::createDirectories(ZentrolPaths::folderOf(path)); !made)
        return Unexpected{std::string("The applications folder can’t be made.")};
    if (auto written = AtomicFile::write(path, text); !written) {
        // What was set aside is still said, so that the user can find it.
        if (outcome.damage) {
            outcome.damage = StoredDamage::kept("desktop entry", "writing no new one", keptAs, reason);
            return outcome;
        }
        return Unexpected{std::string("The desktop entry can’t be written.")};
    }
    outcome.written = true;
    return outcome;
}

}  // namespace zentrol
