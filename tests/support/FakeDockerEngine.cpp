#include "tests/support/FakeDockerEngine.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <sstream>
#include <stdexcept>

namespace zentrol::test {

FakeDockerEngine::FakeDockerEngine(std::string socketPath) : path_(std::move(socketPath))
{
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path_.size() >= sizeof address.sun_path) throw std::runtime_error("socket path too long");
    std::memcpy(address.sun_path, path_.c_str(), path_.size() + 1);
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 8) != 0 ||
        ::pipe2(stopPipe_, O_CLOEXEC) != 0)
        throw std::runtime_error("fake engine could not listen");
    thread_ = std::thread([this] { serve(); });
}

FakeDockerEngine::~FakeDockerEngine()
{
    ::write(stopPipe_[1], "x", 1);
    thread_.join();
    ::close(listener_);
    ::close(stopPipe_[0]);
    ::close(stopPipe_[1]);
    ::unlink(path_.c_str());
}

void FakeDockerEngine::on(const std::string& method, const std::string& path, Reply reply)
{
    std::lock_guard guard(lock_);
    replies_[method + " " + path + " "] = std::move(reply);
}

std::vector<std::string> FakeDockerEngine::requests() const
{
    std::lock_guard guard(lock_);
    return requests_;
}

std::string FakeDockerEngine::response(int status, const std::string& body, const std::string& reason)
{
    std::ostringstream out;
    out << "HTTP/1.1 " << status << " " << reason << "\r\nApi-Version: 1.45\r\nContent-Type: application/json\r\n"
        << "Docker-Experimental: false\r\nServer: Docker/26.1.0 (linux)\r\nContent-Length: " << body.size()
        << "\r\n\r\n" << body;
    return out.str();
}

std::vector<std::string> FakeDockerEngine::chunkedResponse(int status, const std::vector<std::string>& chunks)
{
    std::vector<std::string> pieces;
    pieces.push_back("HTTP/1.1 " + std::to_string(status) +
                     " OK\r\nApi-Version: 1.45\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n");
    for (const auto& chunk : chunks) {
        std::ostringstream size;
        size << std::hex << chunk.size();
        pieces.push_back(size.str() + "\r\n" + chunk + "\r\n");
    }
    pieces.push_back("0\r\n\r\n");
    return pieces;
}

void FakeDockerEngine::serve()
{
    for (;;) {
        pollfd fds[2] = {{listener_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) continue;
        if (fds[1].revents) return;
        const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) continue;
        handle(connection);
        ::close(connection);
    }
}

void FakeDockerEngine::handle(int connection)
{
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos) {
        pollfd fds[2] = {{connection, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        if (::poll(fds, 2, 5000) <= 0 || fds[1].revents) return;
        const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
        if (n <= 0) return;
        request.append(buffer, static_cast<size_t>(n));
    }
    Reply reply{{response(404, R"({"message":"page not found"})", "Not Found")}, false};
    {
        std::lock_guard guard(lock_);
        requests_.push_back(request);
        for (const auto& [prefix, r] : replies_)
            if (request.starts_with(prefix)) reply = r;
    }
    if (reply.hang) {
        // Until the client closes its end or the engine stops.
        pollfd fds[2] = {{connection, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        ::poll(fds, 2, 30000);
        return;
    }
    for (const auto& piece : reply.pieces) ::send(connection, piece.data(), piece.size(), MSG_NOSIGNAL);
}

}  // namespace zentrol::test
