#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include <asio/local/stream_protocol.hpp>

#include "core/process/HelperProtocol.h"

namespace zentrol {

class HelperService;

// One accepted connection: reads framed requests, hands each to the service
// and writes the replies back in the order they are ready. Every chunk read
// is checked against the process the kernel says wrote it, not against the
// one that connected: bytes from anyone but the app, and a message that does
// not decode, end the connection without an answer.
class HelperEndpoint : public std::enable_shared_from_this<HelperEndpoint> {
public:
    // `peerInode`: the app's end of this connection.
    HelperEndpoint(HelperService& service, uint64_t owner, asio::local::stream_protocol::socket socket,
                   uint64_t peerInode);

    void start();
    // Ends the connection; the service hears of it once.
    void close();
    uint64_t owner() const { return owner_; }

private:
    void read();
    // Takes what has arrived; false once the connection has ended.
    bool drain();
    void received(size_t count);
    void send(const HelperReply& reply);
    void write();
    void end();

    HelperService& service_;
    const uint64_t owner_;
    asio::local::stream_protocol::socket socket_;
    const uint64_t peerInode_;
    std::array<uint8_t, 16384> incoming_{};
    HelperFrameReader frames_;
    std::deque<std::vector<uint8_t>> outbox_;
    bool writing_ = false;
    bool ended_ = false;
};

}  // namespace zentrol
