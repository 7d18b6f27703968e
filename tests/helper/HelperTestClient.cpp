#include "tests/helper/HelperTestClient.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zentrol::test {

HelperTestClient::HelperTestClient(const std::string& socketPath)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socketPath.size() >= sizeof address.sun_path) return;
    std::memcpy(address.sun_path, socketPath.data(), socketPath.size());
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ >= 0 && ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) close();
}

HelperTestClient::~HelperTestClient() { close(); }

void HelperTestClient::close()
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool HelperTestClient::sendBytes(const std::vector<uint8_t>& bytes)
{
    size_t sent = 0;
    while (fd_ >= 0 && sent < bytes.size()) {
        const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return fd_ >= 0;
}

bool HelperTestClient::send(const HelperRequest& request) { return sendBytes(HelperProtocol::frame(request.encode())); }

bool HelperTestClient::readExactly(uint8_t* into, size_t count)
{
    size_t got = 0;
    while (fd_ >= 0 && got < count) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 20'000) <= 0) return false;
        const ssize_t n = ::recv(fd_, into + got, count - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        got += static_cast<size_t>(n);
    }
    return fd_ >= 0;
}

std::optional<HelperReply> HelperTestClient::receive()
{
    uint8_t length[HelperProtocol::lengthSize];
    if (!readExactly(length, sizeof length)) return std::nullopt;
    const uint32_t n = length[0] | length[1] << 8 | length[2] << 16 | static_cast<uint32_t>(length[3]) << 24;
    if (n > HelperProtocol::maxMessageSize) return std::nullopt;
    std::vector<uint8_t> message(n);
    if (!readExactly(message.data(), n)) return std::nullopt;
    return HelperReply::decode(message);
}

std::optional<HelperReply> HelperTestClient::ask(const HelperRequest::Body& body)
{
    const HelperRequest request{nextID_++, body};
    if (!send(request)) return std::nullopt;
    return receive();
}

bool HelperTestClient::closedWithoutReply()
{
    uint8_t byte = 0;
    pollfd p{fd_, POLLIN, 0};
    if (fd_ < 0 || ::poll(&p, 1, 20'000) <= 0) return false;
    return ::recv(fd_, &byte, 1, 0) <= 0;
}

}  // namespace zentrol::test
