#include "platform/linux/DockerEngineClient.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/common/ZentrolPaths.h"
#include "platform/linux/FileDescriptor.h"

namespace zentrol {
namespace {

timeval toTimeval(double seconds)
{
    if (!(seconds > 0)) seconds = 0.001;
    if (seconds > 86400) seconds = 86400;
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(seconds);
    tv.tv_usec = static_cast<suseconds_t>(std::lround((seconds - static_cast<double>(tv.tv_sec)) * 1e6));
    if (tv.tv_usec >= 1'000'000) {
        tv.tv_sec += 1;
        tv.tv_usec -= 1'000'000;
    }
    if (tv.tv_sec == 0 && tv.tv_usec == 0) tv.tv_usec = 1000;
    return tv;
}

bool isSocket(const std::string& path)
{
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

Unexpected<DockerEngineError> failure(DockerEngineError error) { return Unexpected{std::move(error)}; }

}  // namespace

std::optional<DockerSocketCandidate> DockerEngineClient::locate(const std::vector<DockerSocketCandidate>& candidates)
{
    for (const auto& candidate : candidates) {
        if (!isSocket(candidate.path)) continue;
        DockerSocketCandidate chosen = candidate;
        char resolved[PATH_MAX];
        if (::realpath(candidate.path.c_str(), resolved) && candidate.path != resolved) {
            // A link into another engine's folder names that engine.
            const std::string engine = DockerSocket::engineName(resolved);
            if (engine != "Docker") {
                chosen.engine = engine;
                if (!chosen.appBundleID) chosen.appBundleID = DockerSocket::appBundleID(engine);
            }
        }
        return chosen;
    }
    return std::nullopt;
}

std::optional<DockerSocketCandidate> DockerEngineClient::locate()
{
    DockerSocket::Environment environment;
    for (const char* name : {"DOCKER_HOST", "XDG_RUNTIME_DIR"})
        if (const char* value = std::getenv(name)) environment[name] = value;
    return locate(DockerSocket::candidates(ZentrolPaths::homeFolder(), environment,
                                           DockerSocket::Profile::linuxProfile()));
}

DockerEngineClient::DockerEngineClient(std::string socketPath) : DockerEngineClient(std::move(socketPath), Timeouts{}) {}

DockerEngineClient::DockerEngineClient(std::string socketPath, Timeouts timeouts)
    : socketPath_(std::move(socketPath)), timeouts_(timeouts)
{
}

DockerEngineResult<DockerHTTPResponse> DockerEngineClient::exchange(std::string_view method, std::string_view path,
                                                                    double timeoutSeconds) const
{
    if (socketPath_.size() > maxSocketPathBytes || socketPath_.empty())
        return failure(DockerEngineError::notRunning());
    FileDescriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (fd.get() < 0) return failure(DockerEngineError::notRunning());
    const timeval tv = toTimeval(timeoutSeconds);
    ::setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);

    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socketPath_.data(), socketPath_.size());
    int connected;
    do {
        connected = ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (connected != 0 && errno == EINTR);
    if (connected != 0) return failure(DockerEngineError::notRunning());

    // MSG_NOSIGNAL: an engine that hangs up must not end us with SIGPIPE.
    const std::string request = DockerHTTP::request(method, path);
    size_t sent = 0;
    while (sent < request.size()) {
        const ssize_t n = ::send(fd.get(), request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return failure(DockerEngineError::notRunning());
        sent += static_cast<size_t>(n);
    }

    std::string received;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::recv(fd.get(), buffer, sizeof buffer, 0);
        if (n > 0) {
            if (received.size() + static_cast<size_t>(n) > maxResponseBytes)
                return failure(DockerEngineError::unreadable());
            received.append(buffer, static_cast<size_t>(n));
            continue;
        }
        if (n == 0) break;
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return failure(DockerEngineError::timedOut());
        break;  // what came so far is parsed
    }
    auto response = DockerHTTP::parse(received);
    if (!response) return failure(DockerEngineError::unreadable());
    return std::move(*response);
}

DockerEngineResult<std::vector<DockerContainer>> DockerEngineClient::containers() const
{
    auto answer = exchange("GET", DockerAPI::containersPath, timeouts_.list);
    if (!answer) return failure(answer.error());
    if (auto status = DockerAPI::checkStatus(answer->status, answer->body); !status)
        return failure({DockerEngineError::Kind::api, status.error()});
    auto list = DockerParser::containers(answer->body);
    if (!list) return failure(DockerEngineError::unreadable());
    return std::move(*list);
}

std::optional<DockerRawStats> DockerEngineClient::stats(std::string_view containerID) const
{
    const auto path = DockerAPI::statsPath(containerID);
    if (!path) return std::nullopt;
    const auto answer = exchange("GET", *path, timeouts_.stats);
    if (!answer || !DockerAPI::isSuccess(answer->status)) return std::nullopt;
    return DockerParser::stats(answer->body);
}

DockerEngineResult<void> DockerEngineClient::perform(std::string_view containerID, DockerContainerAction action) const
{
    // An id that could change the request line is never sent.
    const auto path = DockerAPI::actionPath(containerID, action);
    if (!path) return failure(DockerEngineError::unreadable());
    const auto answer = exchange("POST", *path, timeouts_.action);
    if (!answer) return failure(answer.error());
    if (auto status = DockerAPI::checkStatus(answer->status, answer->body); !status)
        return failure({DockerEngineError::Kind::api, status.error()});
    return {};
}

}  // namespace zentrol
