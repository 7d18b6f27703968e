#include "platform/linux/LinuxMountInfo.h"

#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <map>

#include "platform/linux/ProcFiles.h"

namespace zentrol {
namespace {

std::vector<std::string_view> fields(std::string_view line)
{
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ') ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

// The kernel writes space, tab, newline and backslash as three octal digits.
std::string unescaped(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        const auto octal = [&](size_t k) { return s[k] >= '0' && s[k] <= '7'; };
        if (s[i] == '\\' && i + 3 < s.size() && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
            out.push_back(static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0')));
            i += 3;
            continue;
        }
        out.push_back(s[i]);
    }
    return out;
}

std::string lastComponent(const std::string& path)
{
    std::string_view p = path;
    while (p.size() > 1 && p.back() == '/') p.remove_suffix(1);
    const size_t slash = p.rfind('/');
    if (slash == std::string_view::npos || p.size() == 1) return std::string(p);
    return std::string(p.substr(slash + 1));
}

}  // namespace

std::vector<LinuxMountInfo::Mount> LinuxMountInfo::parse(std::string_view mountinfo)
{
    std::vector<Mount> out;
    while (!mountinfo.empty()) {
        const auto f = fields(ProcFiles::nextLine(mountinfo));
        // id parent major:minor root mountpoint options [optional…] - fstype source superoptions
        size_t dash = 6;
        while (dash < f.size() && f[dash] != "-") ++dash;
        if (dash + 2 >= f.size()) continue;
        out.push_back(Mount{std::string(f[2]), unescaped(f[3]), unescaped(f[4]), unescaped(f[dash + 1]),
                            unescaped(f[dash + 2])});
    }
    return out;
}

std::vector<LinuxMountInfo::Mount> LinuxMountInfo::volumeMounts(const std::vector<Mount>& mounts)
{
    std::vector<Mount> out;
    std::map<std::string, size_t> byDevice;
    for (const Mount& m : mounts) {
        if (m.source.rfind("/dev/", 0) != 0 || m.fileSystem == "squashfs" || m.fileSystem == "erofs") continue;
        const auto [it, fresh] = byDevice.try_emplace(m.device, out.size());
        if (fresh)
            out.push_back(m);
        else if (m.mountPoint == "/")
            out[it->second] = m;
    }
    return out;
}

LinuxMountInfo::Mount LinuxMountInfo::startupMount(const std::vector<Mount>& mounts, const Mount& root)
{
    // Mounts stacked on "/" are listed in order: the last one is seen.
    const auto atRoot = std::find_if(mounts.rbegin(), mounts.rend(), [](const Mount& m) { return m.mountPoint == "/"; });
    if (atRoot != mounts.rend()) return *atRoot;
    const auto sameDevice = std::find_if(mounts.begin(), mounts.end(), [&](const Mount& m) { return m.device == root.device; });
    if (sameDevice == mounts.end()) return root;
    // Seen at "/", where the caller's root is.
    return Mount{sameDevice->device, root.root, root.mountPoint, sameDevice->fileSystem, sameDevice->source};
}

LinuxMountInfo::Mount LinuxMountInfo::rootAsStatSeesIt(const std::string& sysRoot)
{
    Mount root;
    root.mountPoint = "/";
    struct stat st{};
    if (::stat("/", &st) != 0) return root;
    root.device = std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev));
    struct statfs fs{};
    if (::statfs("/", &fs) == 0) root.fileSystem = fileSystemName(static_cast<int64_t>(fs.f_type));
    // The device node's name, as the kernel gives it to udev.
    std::string uevent;
    if (ProcFiles::read(sysRoot + "/dev/block/" + root.device + "/uevent", uevent) == 0) {
        std::string_view rest = uevent;
        while (!rest.empty()) {
            const std::string_view line = ProcFiles::nextLine(rest);
            if (line.starts_with("DEVNAME=")) root.source = "/dev/" + std::string(line.substr(8));
        }
    }
    return root;
}

std::string LinuxMountInfo::fileSystemName(int64_t magic)
{
    static const std::map<int64_t, std::string> names{
        {0xEF53, "ext4"},           {0x58465342, "xfs"},  {0x9123683E, "btrfs"}, {0xF2F52010, "f2fs"},
        {0x2FC12FC1, "zfs"},        {0x01021994, "tmpfs"}, {0x794C7630, "overlay"}, {0x4D44, "vfat"},
        {0x5346544E, "ntfs"},       {0x3153464A, "jfs"},  {0x52654973, "reiserfs"}, {0xCA451A4E, "bcachefs"},
    };
    const auto it = names.find(magic);
    return it == names.end() ? std::string() : it->second;
}

std::optional<VolumeInfo> LinuxMountInfo::volume(const Mount& mount, uint64_t totalBytes, uint64_t availableBytes,
                                                 const DeviceFacts& facts)
{
    if (totalBytes == 0) return std::nullopt;
    const bool isRoot = mount.mountPoint == "/";
    std::string name = facts.label && !facts.label->empty() ? *facts.label : lastComponent(mount.mountPoint);
    return VolumeInfo(mount.mountPoint, std::move(name), mount.fileSystem, totalBytes, availableBytes, std::nullopt,
                      true, facts.isInternal, facts.isRemovable, facts.isEjectable, isRoot);
}

}  // namespace zentrol
