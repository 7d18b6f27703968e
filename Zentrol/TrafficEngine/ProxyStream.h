#pragma once

#include <optional>
#include <utility>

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

    template <class Buffers, class Handler>
    void write(const Buffers& buffers, Handler&& handler)
    {
        if (tls_) asio::async_write(*tls_, buffers, std::forward<Handler>(handler));
        else asio::async_write(*plain_, buffers, std::forward<Handler>(handler));
    }

    void close()
    {
        asio::error_code ignored;
        socket().close(ignored);
    }

private:
    std::optional<Socket> plain_;
    std::optional<TLSStream> tls_;
};

}  // namespace zentrol
