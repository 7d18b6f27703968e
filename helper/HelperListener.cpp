#include "helper/HelperListener.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <systemd/sd-daemon.h>

#include "platform/linux/FileDescriptor.h"

namespace zentrol {

namespace {

std::string sentence(const std::string& what, int error) { return what + ": " + std::strerror(error) + "."; }

bool someoneAnswers(const sockaddr_un& address)
{
    const FileDescriptor probe(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    return probe.get() >= 0 &&
           ::connect(probe.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

}  // namespace

Expected<std::optional<int>, std::string> HelperListener::inherited()
{
    const int count = sd_listen_fds(1);
    if (count <= 0) return std::optional<int>{};
    if (count > 1) return Unexpected{std::string("systemd passed more than one socket; the helper expects one.")};
    const int fd = SD_LISTEN_FDS_START;
    if (sd_is_socket_unix(fd, SOCK_STREAM, 1, nullptr, 0) <= 0)
        return Unexpected{std::string("The socket systemd passed is not a listening Unix stream socket.")};
    return std::optional<int>(fd);
}

Expected<int, std::string> HelperListener::bind(const std::string& path, std::optional<uint32_t> groupID)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return Unexpected{"The socket path \"" + path + "\" is empty or longer than 107 bytes."};
    std::memcpy(address.sun_path, path.data(), path.size());

    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (!folder.empty()) {
        std::error_code error;
        if (std::filesystem::create_directories(folder, error))
            std::filesystem::permissions(folder, std::filesystem::perms(0755), error);
        if (error) return Unexpected{sentence("Can't make the folder " + folder.string(), error.value())};
    }

    struct stat existing{};
    if (::lstat(path.c_str(), &existing) == 0) {
        if (!S_ISSOCK(existing.st_mode)) return Unexpected{path + " exists and is not a socket."};
        if (someoneAnswers(address)) return Unexpected{"Another helper is already answering at " + path + "."};
        ::unlink(path.c_str());
    }

    FileDescriptor listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (listener.get() < 0) return Unexpected{sentence("Can't make a socket", errno)};
    // Never reachable by anyone outside the group, not even for a moment
    // between bind and chmod.
    const mode_t previous = ::umask(0177);
    const int bound = ::bind(listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
    const int bindError = errno;
    ::umask(previous);
    if (bound != 0) return Unexpected{sentence("Can't listen at " + path, bindError)};
    if (groupID && ::chown(path.c_str(), static_cast<uid_t>(-1), *groupID) != 0)
        return Unexpected{sentence("Can't give " + path + " to its group", errno)};
    if (::chmod(path.c_str(), 0660) != 0) return Unexpected{sentence("Can't set the mode of " + path, errno)};
    if (::listen(listener.get(), SOMAXCONN) != 0) return Unexpected{sentence("Can't listen at " + path, errno)};
    const int fd = ::fcntl(listener.get(), F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return Unexpected{sentence("Can't listen at " + path, errno)};
    return fd;
}

}  // namespace zentrol
