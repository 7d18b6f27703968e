#include "platform/linux/DesktopEntryRegistration.h"

#include "core/common/AtomicFile.h"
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

Expected<bool, std::string> DesktopEntryRegistration::ensure(const std::string& dataHome, const std::string& executable)
{
    const std::string path = entryPath(dataHome);
    const std::string text = entryText(executable);
    if (const auto current = AtomicFile::read(path, 64 * 1024); current && current->bytes == text) return false;
    if (auto made = AtomicFile::createDirectories(ZentrolPaths::folderOf(path)); !made)
        return Unexpected{std::string("The applications folder can’t be made.")};
    if (auto written = AtomicFile::write(path, text); !written)
        return Unexpected{std::string("The desktop entry can’t be written.")};
    return true;
}

}  // namespace zentrol
