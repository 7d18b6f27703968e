#include "helper/HelperEndpoint.h"

#include <asio/buffer.hpp>
#include <asio/write.hpp>

#include "helper/HelperService.h"

namespace zentrol {

HelperEndpoint::HelperEndpoint(HelperService& service, uint64_t owner, asio::local::stream_protocol::socket socket)
    : service_(service), owner_(owner), socket_(std::move(socket))
{
}

void HelperEndpoint::start() { read(); }

void HelperEndpoint::read()
{
    socket_.async_read_some(asio::buffer(incoming_), [self = shared_from_this()](const asio::error_code& error, size_t n) {
        if (error) {
            self->end();
            return;
        }
        self->received(n);
    });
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
    if (frames_.broken()) {
        close();
        return;
    }
    read();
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
