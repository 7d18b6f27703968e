#include "platform/linux/PeerCheck.h"

#include <grp.h>
#include <pwd.h>
#include <sys/socket.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "platform/linux/ProcFiles.h"

namespace zentrol {

std::optional<PeerCredentials> PeerCheck::credentials(int socketFD)
{
    ucred cred{};
    socklen_t size = sizeof cred;
    if (::getsockopt(socketFD, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0 || size != sizeof cred || cred.pid <= 0)
        return std::nullopt;
    return PeerCredentials{cred.pid, cred.uid, cred.gid};
}

Expected<void, PeerRefusal> PeerCheck::check(int socketFD, const PeerRequirement& requirement)
{
    const auto peer = credentials(socketFD);
    if (!peer) return Unexpected{PeerRefusal::noCredentials};
    return check(*peer, requirement);
}

Expected<void, PeerRefusal> PeerCheck::check(const PeerCredentials& peer, const PeerRequirement& requirement)
{
    const bool userMatches = requirement.uid && peer.uid == *requirement.uid;
    const bool groupMatches = requirement.groupID && userInGroup(peer.uid, *requirement.groupID);
    if (!userMatches && !groupMatches) return Unexpected{PeerRefusal::wrongUser};
    // The link as the kernel shows it: a file deleted or replaced since the
    // process started reads " (deleted)" and matches nothing.
    const auto exe = ProcFiles::link(ProcFiles::pidFolder(requirement.procRoot, peer.pid) + "/exe");
    if (!exe || requirement.executable.empty() || *exe != requirement.executable)
        return Unexpected{PeerRefusal::wrongExecutable};
    return {};
}

bool PeerCheck::userInGroup(uint32_t uid, uint32_t groupID)
{
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return false;
    if (found->pw_gid == groupID) return true;
    int count = 64;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    if (::getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) < 0) {
        groups.resize(static_cast<size_t>(count));
        if (::getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) < 0) return false;
    }
    groups.resize(static_cast<size_t>(count));
    return std::find(groups.begin(), groups.end(), groupID) != groups.end();
}

std::optional<uint32_t> PeerCheck::groupID(std::string_view name)
{
    group entry{};
    group* found = nullptr;
    std::vector<char> buffer(16384);
    const std::string text(name);
    if (::getgrnam_r(text.c_str(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return std::nullopt;
    return found->gr_gid;
}

std::string PeerCheck::canonicalExecutable(const std::string& path)
{
    std::error_code error;
    const auto canonical = std::filesystem::weakly_canonical(path, error);
    return error ? path : canonical.string();
}

}  // namespace zentrol
