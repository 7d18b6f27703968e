#pragma once

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"

namespace zentrol::test {

// The group and the name of the user this test runs as: the group told to
// the daemon as the app's is one the user is in, root's only when root runs
// the tests.
inline std::string ownGroupName()
{
    const group* own = ::getgrgid(::getegid());
    return own ? own->gr_name : std::to_string(::getegid());
}
inline std::string ownUserName()
{
    const passwd* own = ::getpwuid(::geteuid());
    return own ? own->pw_name : std::to_string(::geteuid());
}

// A Unix stream socket listening at `path`, close-on-exec; -1 when it can't be made.
inline int listenAt(const std::string& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        ::close(fd);
        return -1;
    }
    std::memcpy(address.sun_path, path.data(), path.size());
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || ::listen(fd, 8) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A program started as systemd starts a service for its socket unit: the
// socket listening at `path` as descriptor 3 with LISTEN_FDS and LISTEN_PID,
// its output in `log`. Told to stop (SIGTERM) and reaped when the value goes.
class SocketActivated {
public:
    SocketActivated(std::vector<std::string> argv, const std::string& path, const std::string& log)
    {
        const int listener = listenAt(path);
        if (listener < 0) return;
        pid_ = test::forkChild();
        if (pid_ == 0) {
            const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(out, 1);
            ::dup2(out, 2);
            ::dup2(listener, 3);  // the copy keeps no close-on-exec
            ::setenv("LISTEN_FDS", "1", 1);
            ::setenv("LISTEN_PID", std::to_string(::getpid()).c_str(), 1);
            std::vector<char*> words;
            for (auto& a : argv) words.push_back(a.data());
            words.push_back(nullptr);
            ::execv(words[0], words.data());
            ::_exit(127);
        }
        ::close(listener);
    }
    ~SocketActivated()
    {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    SocketActivated(const SocketActivated&) = delete;
    SocketActivated& operator=(const SocketActivated&) = delete;

private:
    pid_t pid_ = -1;
};

}  // namespace zentrol::test
