#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/process/HelperProtocol.h"

namespace zentrol::test {

// A blocking client of the helper's socket, standing in for the app.
class HelperTestClient {
public:
    explicit HelperTestClient(const std::string& socketPath);
    ~HelperTestClient();
    HelperTestClient(const HelperTestClient&) = delete;
    HelperTestClient& operator=(const HelperTestClient&) = delete;

    bool connected() const { return fd_ >= 0; }
    bool send(const HelperRequest& request);
    bool sendBytes(const std::vector<uint8_t>& bytes);
    // The next reply, or nothing when the connection ends first or nothing
    // comes within 20 s.
    std::optional<HelperReply> receive();
    // Sends and waits for the reply to it.
    std::optional<HelperReply> ask(const HelperRequest::Body& body);
    // Whether the helper ends the connection without another byte.
    bool closedWithoutReply();
    void close();

private:
    bool readExactly(uint8_t* into, size_t count);

    int fd_ = -1;
    uint32_t nextID_ = 1;
};

}  // namespace zentrol::test
