#include "helper/HelperEndpoint.h"

#include <asio/buffer.hpp>
#include <asio/write.hpp>

#include <cerrno>

#include "helper/HelperService.h"
#include "platform/linux/PeerCheck.h"

namespace zentrol {

HelperEndpoint::HelperEndpoint(HelperService& service, uint64_t owner, asio::local::stream_protocol::socket socket,
                               uint64_t peerInode)
    : service_(service), owner_(owner), socket_(std::move(socket)), peerInode_(peerInode)
{
}

void HelperEndpoint::start() { read(); }

void HelperEndpoint::read()
{
    socket_.async_wait(asio::socket_base::wait_read, [self = shared_from_this()](const asio::error_code& error) {
        if (error) {
            self->end();
            return;
        }
        if (self->drain()) self->read();
    });
}

bool HelperEndpoint::drain()
{
    for (;;) {
        if (ended_) return false;
        const auto chunk = PeerCheck::receive(socket_.native_handle(), incoming_);
        if (!chunk) {
            if (chunk.error() == EAGAIN || chunk.error() == EWOULDBLOCK) return true;
            end();
            return false;
        }
        if (chunk->bytes == 0) {
            end();
            return false;
        }
        // The writer of these bytes, whoever connected: a process that only
        // shares the app's socket, or took the app's place, gets nothing.
        if (chunk->carriedDescriptors || !chunk->sender ||
            !PeerCheck::checkSender(*chunk->sender, peerInode_, service_.settings().peer)) {
            close();
            return false;
        }
        received(chunk->bytes);
    }
}

void HelperEndpoint::received(size_t count)
{
    frames_.append(std::span(incoming_.data(), count));
    while (auto message = frames_.next()) {
        const auto request = HelperRequest::decode(*message);
        if (!request) {
            close();
            return;
        }
        std::weak_ptr<HelperEndpoint> weak = weak_from_this();
        service_.handle(owner_, *request, [weak](HelperReply reply) {
            if (auto self = weak.lock()) self->send(reply);
        });
        if (ended_) return;
    }
    if (frames_.broken()) close();
}

void HelperEndpoint::send(const HelperReply& reply)
{
    if (ended_) return;
    outbox_.push_back(HelperProtocol::frame(reply.encode()));
    write();
}

void HelperEndpoint::write()
{
    if (writing_ || outbox_.empty() || ended_) return;
    writing_ = true;
    asio::async_write(socket_, asio::buffer(outbox_.front()), [self = shared_from_this()](const asio::error_code& error, size_t) {
        self->writing_ = false;
        if (error) {
            self->end();
            return;
        }
        self->outbox_.pop_front();
        self->write();
    });
}

void HelperEndpoint::close() { end(); }

void HelperEndpoint::end()
{
    if (ended_) return;
    ended_ = true;
    asio::error_code ignored;
    socket_.shutdown(asio::socket_base::shutdown_both, ignored);
    socket_.close(ignored);
    service_.connectionEnded(owner_);
}

}  // namespace zentrol
