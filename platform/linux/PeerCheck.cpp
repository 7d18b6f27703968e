#include "platform/linux/PeerCheck.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <linux/unix_diag.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include <fmt/format.h>

#include "platform/linux/FileDescriptor.h"
#include "platform/linux/ProcFiles.h"
#include "platform/linux/ProcStat.h"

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

namespace {

bool userAllowed(uint32_t uid, const PeerRequirement& requirement)
{
    return (requirement.uid && uid == *requirement.uid) ||
           (requirement.groupID && PeerCheck::userInGroup(uid, *requirement.groupID));
}

}  // namespace

Expected<void, PeerRefusal> PeerCheck::check(const PeerCredentials& peer, const PeerRequirement& requirement)
{
    if (!userAllowed(peer.uid, requirement)) return Unexpected{PeerRefusal::wrongUser};
    // The link as the kernel shows it: a file deleted or replaced since the
    // process started reads " (deleted)" and matches nothing.
    const auto exe = ProcFiles::link(ProcFiles::pidFolder(requirement.procRoot, peer.pid) + "/exe");
    if (!exe || requirement.executable.empty() || *exe != requirement.executable)
        return Unexpected{PeerRefusal::wrongExecutable};
    return {};
}

bool PeerCheck::stampSenders(int socketFD)
{
    const int on = 1;
    return ::setsockopt(socketFD, SOL_SOCKET, SO_PASSCRED, &on, sizeof on) == 0;
}

Expected<ReceivedChunk, int> PeerCheck::receive(int socketFD, std::span<uint8_t> into)
{
    // Room for the credentials and a few descriptors; more descriptors than
    // fit are dropped by the kernel.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred)) + CMSG_SPACE(sizeof(int) * 16)];
    iovec vector{into.data(), into.size()};
    msghdr message{};
    message.msg_iov = &vector;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ssize_t n = -1;
    do {
        n = ::recvmsg(socketFD, &message, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return Unexpected{errno};

    ReceivedChunk chunk;
    chunk.bytes = static_cast<size_t>(n);
    if (message.msg_flags & MSG_CTRUNC) chunk.carriedDescriptors = true;
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level != SOL_SOCKET) continue;
        if (c->cmsg_type == SCM_CREDENTIALS && c->cmsg_len >= CMSG_LEN(sizeof(ucred))) {
            ucred cred{};
            std::memcpy(&cred, CMSG_DATA(c), sizeof cred);
            // A message sent before stamping was asked for carries pid 0.
            if (cred.pid > 0) chunk.sender = PeerCredentials{cred.pid, cred.uid, cred.gid};
        } else if (c->cmsg_type == SCM_RIGHTS) {
            chunk.carriedDescriptors = true;
            const size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
            for (size_t i = 0; i < count; ++i) {
                int fd = -1;
                std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
                if (fd >= 0) ::close(fd);
            }
        }
    }
    return chunk;
}

std::optional<uint64_t> PeerCheck::peerSocketInode(int socketFD)
{
    struct stat own{};
    if (::fstat(socketFD, &own) != 0) return std::nullopt;
    FileDescriptor diag(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
    if (diag.get() < 0) return std::nullopt;
    struct {
        nlmsghdr header;
        unix_diag_req request;
    } ask{};
    ask.header.nlmsg_len = sizeof ask;
    ask.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    ask.header.nlmsg_flags = NLM_F_REQUEST;
    ask.request.sdiag_family = AF_UNIX;
    ask.request.udiag_states = ~0u;
    ask.request.udiag_ino = static_cast<uint32_t>(own.st_ino);
    ask.request.udiag_show = UDIAG_SHOW_PEER;
    ask.request.udiag_cookie[0] = ask.request.udiag_cookie[1] = ~0u;  // no cookie: look up by inode
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(diag.get(), &ask, sizeof ask, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) < 0)
        return std::nullopt;
    alignas(nlmsghdr) char answer[8192];
    const ssize_t n = ::recv(diag.get(), answer, sizeof answer, 0);
    if (n <= 0) return std::nullopt;
    auto* header = reinterpret_cast<nlmsghdr*>(answer);
    int left = static_cast<int>(n);
    for (; NLMSG_OK(header, left); header = NLMSG_NEXT(header, left)) {
        if (header->nlmsg_type != SOCK_DIAG_BY_FAMILY) return std::nullopt;
        const auto* reply = static_cast<const unix_diag_msg*>(NLMSG_DATA(header));
        if (reply->udiag_ino != own.st_ino) continue;
        int attributesLeft = static_cast<int>(header->nlmsg_len - NLMSG_LENGTH(sizeof(unix_diag_msg)));
        auto* attribute = reinterpret_cast<rtattr*>(const_cast<unix_diag_msg*>(reply) + 1);
        for (; RTA_OK(attribute, attributesLeft); attribute = RTA_NEXT(attribute, attributesLeft)) {
            if (attribute->rta_type != UNIX_DIAG_PEER || RTA_PAYLOAD(attribute) < sizeof(uint32_t)) continue;
            uint32_t peer = 0;
            std::memcpy(&peer, RTA_DATA(attribute), sizeof peer);
            if (peer != 0) return peer;
        }
    }
    return std::nullopt;
}

bool PeerCheck::holdsOwnDescriptor(int32_t pid, uint64_t socketInode, const std::string& procRoot)
{
    const std::string folder = ProcFiles::pidFolder(procRoot, pid);
    DIR* fds = ::opendir((folder + "/fd").c_str());
    if (!fds) return false;
    const std::string wanted = "socket:[" + std::to_string(socketInode) + "]";
    bool found = false;
    std::string info;
    while (const dirent* entry = ::readdir(fds)) {
        if (entry->d_name[0] == '.') continue;
        const auto target = ProcFiles::link(folder + "/fd/" + entry->d_name);
        if (!target || *target != wanted) continue;
        // "flags:\t02000002": octal open flags, O_CLOEXEC among them.
        if (ProcFiles::read(folder + "/fdinfo/" + entry->d_name, info) != 0) continue;
        const size_t at = info.find("flags:");
        if (at == std::string::npos) continue;
        const unsigned long flags = std::strtoul(info.c_str() + at + 6, nullptr, 8);
        if (flags & O_CLOEXEC) {
            found = true;
            break;
        }
    }
    ::closedir(fds);
    return found;
}

std::string PeerCheck::extraCodeVariable(std::string_view environment)
{
    // The loader's own ways in, the converters iconv loads, and the folders
    // Qt takes its plugins from. Empty values load nothing.
    static constexpr std::string_view loading[] = {"LD_PRELOAD",     "LD_AUDIT",       "LD_LIBRARY_PATH",
                                                   "GCONV_PATH",     "QT_PLUGIN_PATH", "QT_QPA_PLATFORM_PLUGIN_PATH"};
    while (!environment.empty()) {
        const size_t end = environment.find('\0');
        const std::string_view entry = environment.substr(0, end);
        environment.remove_prefix(end == std::string_view::npos ? environment.size() : end + 1);
        const size_t equals = entry.find('=');
        if (equals == std::string_view::npos || equals + 1 == entry.size()) continue;
        const std::string_view name = entry.substr(0, equals);
        if (std::find(std::begin(loading), std::end(loading), name) != std::end(loading)) return std::string(name);
    }
    return {};
}

std::optional<bool> PeerCheck::traced(int32_t pid, const std::string& procRoot)
{
    // A tracer may hold any one thread, and through it the whole process.
    const std::string tasks = ProcFiles::pidFolder(procRoot, pid) + "/task";
    DIR* folder = ::opendir(tasks.c_str());
    if (!folder) return std::nullopt;
    std::optional<bool> result = false;
    std::string status;
    while (const dirent* entry = ::readdir(folder)) {
        if (entry->d_name[0] == '.') continue;
        // A thread that ended meanwhile has nothing to say.
        if (const int error = ProcFiles::read(tasks + "/" + entry->d_name + "/status", status)) {
            if (error == ENOENT || error == ESRCH) continue;
            result = std::nullopt;
            break;
        }
        const size_t at = status.find("\nTracerPid:");
        const auto tracer = at == std::string::npos ? std::nullopt : ProcFiles::leadingNumber(std::string_view(status).substr(at + 11));
        if (!tracer) {
            result = std::nullopt;
            break;
        }
        if (*tracer != 0) {
            result = true;
            break;
        }
    }
    ::closedir(folder);
    return result;
}

std::optional<bool> PeerCheck::dumpable(int32_t pid, const std::string& procRoot)
{
    // The kernel sets these owners again each time the file is looked up.
    struct stat file{};
    if (::stat((ProcFiles::pidFolder(procRoot, pid) + "/stat").c_str(), &file) != 0) return std::nullopt;
    return file.st_uid != 0;
}

namespace {

// What a /proc/PID/smaps heading line says of one mapping.
struct Mapping {
    std::string_view line;
    bool executable = false;
    std::string_view device;  // "fe:00": major and minor in hexadecimal
    uint64_t inode = 0;
    std::string_view path;    // a file's path, or "[vdso]" and the like; empty for anonymous memory
};

std::optional<Mapping> heading(std::string_view line)
{
    Mapping mapping{line};
    const auto field = [&]() {
        while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
        const size_t end = line.find(' ');
        const std::string_view piece = line.substr(0, end);
        line.remove_prefix(end == std::string_view::npos ? line.size() : end);
        return piece;
    };
    const std::string_view range = field();
    if (range.find('-') == std::string_view::npos || range.find(':') != std::string_view::npos) return std::nullopt;
    const std::string_view permissions = field();
    mapping.executable = permissions.size() == 4 && permissions[2] == 'x';
    field();  // offset
    mapping.device = field();
    const auto inode = ProcFiles::leadingNumber(field());
    if (!inode) return std::nullopt;
    mapping.inode = *inode;
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    mapping.path = line;
    return mapping;
}

// Whether the path names the mapped file, and only root can change it.
bool isSystemFile(const Mapping& mapping)
{
    if (mapping.path.empty() || mapping.path.front() != '/' || mapping.inode == 0) return false;
    const std::string path(mapping.path);
    struct stat file{};
    if (::stat(path.c_str(), &file) != 0 || !S_ISREG(file.st_mode)) return false;
    const std::string device = fmt::format("{:02x}:{:02x}", major(file.st_dev), minor(file.st_dev));
    return file.st_ino == mapping.inode && mapping.device == device && PeerCheck::changeableByOthers(path).empty();
}

}  // namespace

std::string PeerCheck::foreignCode(int32_t pid, const std::string& procRoot)
{
    std::string smaps;
    if (const int error = ProcFiles::read(ProcFiles::pidFolder(procRoot, pid) + "/smaps", smaps))
        return std::string("smaps: ") + std::strerror(error);
    std::string_view rest = smaps;
    std::optional<Mapping> current;
    while (!rest.empty()) {
        const std::string_view line = ProcFiles::nextLine(rest);
        if (auto mapping = heading(line)) {
            current = mapping;
            if (!current->executable) continue;
            // The kernel's own pages for fast system calls.
            if (current->path == "[vdso]" || current->path == "[vsyscall]") continue;
            if (!isSystemFile(*current)) return std::string(current->line);
            continue;
        }
        // A page of the file's code that was written is the process's own
        // copy now, counted as anonymous.
        if (current && current->executable && line.starts_with("Anonymous:") &&
            ProcFiles::leadingNumber(line.substr(10)).value_or(1) != 0)
            return std::string(current->line) + " (changed)";
    }
    if (!current) return "smaps: no mappings";
    return {};
}

Expected<void, PeerRefusal> PeerCheck::checkSender(const PeerCredentials& sender, uint64_t peerInode,
                                                   const PeerRequirement& requirement)
{
    if (!userAllowed(sender.uid, requirement)) return Unexpected{PeerRefusal::wrongUser};
    // Held while looked at: the pid cannot name another process until the
    // descriptor is closed, and a process that ends meanwhile is noticed.
    FileDescriptor pidfd(static_cast<int>(::syscall(SYS_pidfd_open, sender.pid, 0)));
    if (pidfd.get() < 0) return Unexpected{PeerRefusal::noCredentials};
    const auto before = ProcStat::read(sender.pid, requirement.procRoot);
    const auto dumpableBefore = requirement.sealed ? dumpable(sender.pid, requirement.procRoot) : false;
    const auto exe = ProcFiles::link(ProcFiles::pidFolder(requirement.procRoot, sender.pid) + "/exe");
    const bool holds = holdsOwnDescriptor(sender.pid, peerInode, requirement.procRoot);
    // The environment the program started with, as the loader read it.
    std::string environment;
    const int environmentError =
        ProcFiles::read(ProcFiles::pidFolder(requirement.procRoot, sender.pid) + "/environ", environment);
    const auto isTraced = traced(sender.pid, requirement.procRoot);
    // What it runs, read while it is sealed: the second look catches one
    // that let its memory open meanwhile.
    const std::string foreign = requirement.sealed ? foreignCode(sender.pid, requirement.procRoot) : std::string();
    const auto dumpableAfter = requirement.sealed ? dumpable(sender.pid, requirement.procRoot) : false;
    const auto after = ProcStat::read(sender.pid, requirement.procRoot);
    const int alive = static_cast<int>(::syscall(SYS_pidfd_send_signal, pidfd.get(), 0, nullptr, 0));
    if (!before || !after || before->startTicks != after->startTicks || after->mayHaveExecutedAnotherProgram(*before) ||
        (alive != 0 && errno != EPERM))
        return Unexpected{PeerRefusal::noCredentials};
    if (!exe || requirement.executable.empty() || *exe != requirement.executable)
        return Unexpected{PeerRefusal::wrongExecutable};
    if (!holds) return Unexpected{PeerRefusal::foreignSocket};
    if (environmentError != 0 || !isTraced) return Unexpected{PeerRefusal::noCredentials};
    if (!extraCodeVariable(environment).empty()) return Unexpected{PeerRefusal::extraCode};
    if (*isTraced) return Unexpected{PeerRefusal::traced};
    if (!dumpableBefore || !dumpableAfter) return Unexpected{PeerRefusal::noCredentials};
    if (*dumpableBefore || *dumpableAfter) return Unexpected{PeerRefusal::dumpable};
    if (!foreign.empty()) return Unexpected{PeerRefusal::foreignCode};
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

std::string PeerCheck::changeableByOthers(const std::string& path, uint32_t owner)
{
    std::error_code error;
    const std::filesystem::path file = std::filesystem::canonical(path, error);
    if (error) return path;
    // Whoever may write into a folder above the file may put another in its place.
    for (std::filesystem::path at = file;; at = at.parent_path()) {
        struct stat entry{};
        if (::lstat(at.c_str(), &entry) != 0) return at.string();
        const bool owned = entry.st_uid == 0 || entry.st_uid == owner;
        const bool shared = (entry.st_mode & (S_IWGRP | S_IWOTH)) != 0;
        const bool sticky = at != file && S_ISDIR(entry.st_mode) && (entry.st_mode & S_ISVTX) != 0;
        if (!owned || (shared && !sticky)) return at.string();
        if (at == at.parent_path()) return {};
    }
}

}  // namespace zentrol
