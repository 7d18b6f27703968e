#include "tests/support/LiveDockerEngine.h"

#include "tests/support/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace zentrol::test {

namespace {

constexpr const char* dockerd = "/usr/sbin/dockerd";
constexpr const char* client = "/usr/bin/docker";

std::string quote(const std::string& s)
{
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs a shell command line; its status and standard output.
int shell(const std::string& command, std::string* output)
{
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return -1;
    std::string text;
    std::array<char, 4096> buffer{};
    size_t n = 0;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) text.append(buffer.data(), n);
    const int status = ::pclose(pipe);
    if (output) *output = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool answers(const std::string& socketPath)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    socketPath.copy(address.sun_path, sizeof(address.sun_path) - 1);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    if (ok) {
        const std::string ping = "GET /_ping HTTP/1.0\r\nHost: docker\r\n\r\n";
        ok = ::write(fd, ping.data(), ping.size()) == static_cast<ssize_t>(ping.size());
        char reply[64] = {};
        ok = ok && ::read(fd, reply, sizeof(reply) - 1) > 0 && std::string(reply).find(" 200 ") != std::string::npos;
    }
    ::close(fd);
    return ok;
}

// The message of a logfmt line (msg="…", its quotes escaped), or the line.
std::string messageOf(const std::string& line)
{
    const auto at = line.find(" msg=\"");
    if (at == std::string::npos) return line;
    std::string message;
    for (size_t i = at + 6; i < line.size() && line[i] != '"'; ++i) {
        if (line[i] == '\\' && i + 1 < line.size()) ++i;
        message += line[i];
    }
    return message;
}

}  // namespace

std::string LiveDockerEngine::notStartedReason(const std::string& log, bool ended)
{
    // What it said last at its gravest: a fatal error, else an error, else a
    // line of its own that is no report of progress.
    std::string fatal, error, plain;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty()) continue;
        if (line.find("level=fatal") != std::string::npos) fatal = messageOf(line);
        else if (line.find("level=error") != std::string::npos) error = messageOf(line);
        else if (line.find("level=") == std::string::npos) plain = line;
    }
    std::string why = !fatal.empty() ? fatal : !error.empty() ? error : plain;
    while (!why.empty() && (why.back() == '.' || why.back() == ' ' || why.back() == '\r')) why.pop_back();
    if (!ended) {
        return why.empty() ? "the private Docker engine did not answer on its socket within 30 s"
                           : "the private Docker engine did not answer on its socket within 30 s; it said “" + why + "”";
    }
    return why.empty() ? "the private Docker engine ended without saying why"
                       : "the private Docker engine could not start: “" + why + "”";
}

LiveDockerEngine::LiveDockerEngine()
{
    if (::geteuid() != 0) {
        skipReason_ = "a private Docker engine needs root";
        return;
    }
    if (!fs::exists(dockerd) || !fs::exists(client)) {
        skipReason_ = "Debian's docker.io is not installed (scripts/bootstrap --test installs it)";
        return;
    }
    if (!fs::exists("/bin/busybox")) {
        skipReason_ = "busybox-static is not installed (scripts/bootstrap --test installs it)";
        return;
    }
    lock_ = std::make_unique<TestLock>("dockerd");
    // Short, so the socket path fits a Unix address.
    char templ[] = "/tmp/ztd.XXXXXX";
    if (!::mkdtemp(templ)) {
        skipReason_ = "no scratch folder for the engine";
        return;
    }
    dir_ = templ;
    socket_ = dir_ + "/docker.sock";
    fs::create_directories(dir_ + "/img/bin");
    shell("ip link del docker0", nullptr);  // left over by an engine that was killed
    // Asked to end as a quit would when the test program ends first, so it
    // stops its containers.
    const pid_t child = forkOnALastingThread(
        [&] {
            const int log = ::open((dir_ + "/dockerd.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (log >= 0) {
                ::dup2(log, 1);
                ::dup2(log, 2);
            }
            ::setsid();
            const std::string data = "--data-root=" + dir_ + "/data", exec = "--exec-root=" + dir_ + "/exec",
                              pidfile = "--pidfile=" + dir_ + "/dockerd.pid", host = "--host=unix://" + socket_;
            ::execl(dockerd, dockerd, "--iptables=false", "--ip6tables=false", "--ip-forward=false", data.c_str(),
                    exec.c_str(), pidfile.c_str(), host.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        },
        SIGTERM);
    pid_ = child;
    bool up = false;
    for (int i = 0; i < 300 && !up; ++i) {
        up = answers(socket_);
        if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        int status = 0;
        if (!up && ::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            break;
        }
    }
    if (!up) {
        std::ifstream log(dir_ + "/dockerd.log");
        const std::string said{std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>()};
        skipReason_ = notStartedReason(said, pid_ < 0);
        return;
    }
    fs::copy_file("/bin/busybox", dir_ + "/img/bin/busybox");
    for (const char* applet : {"sh", "sleep", "httpd", "true"})
        fs::create_symlink("busybox", dir_ + "/img/bin/" + applet);
    std::string out;
    if (shell("tar -C " + quote(dir_ + "/img") + " -c . | DOCKER_HOST=" + quote("unix://" + socket_) + " " + client +
                  " import - zentrol-test:latest",
              &out) != 0) {
        while (!out.empty() && (out.back() == '\n' || out.back() == '.')) out.pop_back();
        skipReason_ = "the private Docker engine started but could not import the test image: “" + out + "”";
    }
}

LiveDockerEngine::~LiveDockerEngine()
{
    if (pid_ > 0) {
        std::string ids;
        docker({"ps", "-aq"}, &ids);
        if (!ids.empty()) shell("DOCKER_HOST=" + quote("unix://" + socket_) + " " + client + " rm -f " + ids.substr(0, ids.find_last_not_of('\n') + 1).c_str(), nullptr);
        ::kill(pid_, SIGTERM);
        int status = 0;
        for (int i = 0; i < 150; ++i) {
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
        }
        shell("ip link del docker0", nullptr);
    }
    if (!dir_.empty()) {
        shell("umount -R " + quote(dir_ + "/exec") + " " + quote(dir_ + "/data") + " >/dev/null 2>&1", nullptr);
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
}

int LiveDockerEngine::docker(const std::vector<std::string>& arguments, std::string* output) const
{
    std::string command = "DOCKER_HOST=" + quote("unix://" + socket_) + " " + client;
    for (const auto& a : arguments) command += " " + quote(a);
    return shell(command, output);
}

std::optional<std::string> LiveDockerEngine::run(const std::vector<std::string>& arguments) const
{
    std::vector<std::string> all{"run", "-d", "--init"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::string out;
    if (docker(all, &out) != 0) return std::nullopt;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    const auto line = out.rfind('\n');
    return line == std::string::npos ? out : out.substr(line + 1);
}

std::string LiveDockerEngine::state(const std::string& container) const
{
    std::string out;
    docker({"inspect", "-f", "{{.State.Status}}", container}, &out);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

}  // namespace zentrol::test
