#pragma once

#include <sys/socket.h>
#include <sys/uio.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include <asio.hpp>
#include <asio/ssl.hpp>

namespace zentrol {

// One end of a proxied connection: a TCP socket, or TLS over one. Reads and
// writes have the same shape either way.
class ProxyStream {
public:
    using Socket = asio::ip::tcp::socket;
    using TLSStream = asio::ssl::stream<Socket>;

    explicit ProxyStream(Socket socket) : plain_(std::move(socket)) {}
    ProxyStream(Socket socket, asio::ssl::context& context) : tls_(std::in_place, std::move(socket), context) {}

    bool isTLS() const { return tls_.has_value(); }
    Socket& socket() { return tls_ ? tls_->next_layer() : *plain_; }
    TLSStream* tls() { return tls_ ? &*tls_ : nullptr; }

    template <class Handler>
    void readSome(asio::mutable_buffer buffer, Handler&& handler)
    {
        if (tls_) tls_->async_read_some(buffer, std::forward<Handler>(handler));
        else plain_->async_read_some(buffer, std::forward<Handler>(handler));
    }

    // Writes every byte of `buffers`. True when the socket took them all at
    // once (a plain socket nearly always does): the write is over and no
    // handler is made. Otherwise `makeHandler()` gives the handler that is
    // called with the outcome and the count, never before the caller
    // returns.
    template <class MakeHandler>
    bool write(std::span<const asio::const_buffer> buffers, MakeHandler&& makeHandler)
    {
        if (tls_) {
            asio::async_write(*tls_, buffers, makeHandler());
            return false;
        }
        // Sent here, a write needs none of the machinery a waiting one does.
        size_t total = 0;
        iovec pieces[maxPieces];
        const size_t count = std::min(buffers.size(), maxPieces);
        for (size_t i = 0; i < count; ++i) {
            pieces[i] = {const_cast<void*>(buffers[i].data()), buffers[i].size()};
            total += buffers[i].size();
        }
        msghdr message{};
        message.msg_iov = pieces;
        message.msg_iovlen = count;
        const ssize_t sent = count == buffers.size() ? ::sendmsg(plain_->native_handle(), &message, MSG_NOSIGNAL | MSG_DONTWAIT)
                                                     : 0;
        if (sent >= 0 && static_cast<size_t>(sent) == total) return true;
        if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            const asio::error_code error(errno, asio::error::get_system_category());
            asio::post(plain_->get_executor(), [handler = makeHandler(), error]() mutable { handler(error, 0); });
            return false;
        }
        // The rest waits until the socket takes more.
        const size_t done = sent > 0 ? static_cast<size_t>(sent) : 0;
        std::vector<asio::const_buffer> rest;
        size_t skip = done;
        for (const auto& buffer : buffers) {
            if (skip >= buffer.size()) {
                skip -= buffer.size();
                continue;
            }
            rest.push_back(buffer + skip);
            skip = 0;
        }
        asio::async_write(*plain_, std::move(rest),
                          [handler = makeHandler(), done](asio::error_code error, size_t size) mutable {
                              handler(error, done + size);
                          });
        return false;
    }

    void close()
    {
        asio::error_code ignored;
        socket().close(ignored);
    }

private:
    static constexpr size_t maxPieces = 64;
    std::optional<Socket> plain_;
    std::optional<TLSStream> tls_;
};

}  // namespace zentrol
