// zentrol-proxy-load: keeps connections alive and sends GET after GET,
// directly or through an HTTP proxy (CONNECT first for https), and reports
// requests per second and latency percentiles. wrk cannot speak to a proxy
// over TLS; this measures intercepted HTTPS the way a browser uses it.
//
//   zentrol-proxy-load URL [--proxy HOST:PORT] [--cafile PEM] [--connections N]
//                      [--threads N] [--seconds S]
//
// Output: one line "requests N seconds S rps R p50us P p99us Q errors E".
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <asio.hpp>
#include <asio/ssl.hpp>

namespace {

using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

struct Options {
    std::string scheme, host, port, path;
    std::string proxyHost, proxyPort;
    std::string caFile;
    int connections = 10;
    int threads = 2;
    double seconds = 10;
};

struct Totals {
    std::mutex mutex;
    std::vector<double> latenciesUs;
    std::atomic<long> errors{0};
};

class Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(asio::io_context& io, asio::ssl::context& tls, const Options& options, Clock::time_point until,
               std::vector<double>& latencies, Totals& totals)
        : options_(options), until_(until), latencies_(latencies), totals_(totals), resolver_(io), socket_(io),
          stream_(socket_, tls)
    {
        request_ = "GET " + options_.path + " HTTP/1.1\r\nHost: " + options_.host + ":" + options_.port +
                   "\r\nUser-Agent: zentrol-proxy-load\r\nAccept: */*\r\n\r\n";
        if (options_.scheme == "http" && !options_.proxyHost.empty())
            request_ = "GET http://" + options_.host + ":" + options_.port + options_.path + " HTTP/1.1\r\nHost: " +
                       options_.host + ":" + options_.port + "\r\nUser-Agent: zentrol-proxy-load\r\nAccept: */*\r\n\r\n";
    }

    void start()
    {
        const bool viaProxy = !options_.proxyHost.empty();
        resolver_.async_resolve(viaProxy ? options_.proxyHost : options_.host,
                                viaProxy ? options_.proxyPort : options_.port,
                                [self = shared_from_this()](asio::error_code e, tcp::resolver::results_type r) {
                                    if (e) return self->fail();
                                    asio::async_connect(self->socket_, r, [self](asio::error_code e, const tcp::endpoint&) {
                                        if (e) return self->fail();
                                        self->socket_.set_option(tcp::no_delay(true));
                                        self->connected();
                                    });
                                });
    }

private:
    bool tls() const { return options_.scheme == "https"; }

    void connected()
    {
        if (tls() && !options_.proxyHost.empty()) {
            connect_ = "CONNECT " + options_.host + ":" + options_.port + " HTTP/1.1\r\nHost: " + options_.host + ":" +
                       options_.port + "\r\n\r\n";
            asio::async_write(socket_, asio::buffer(connect_), [self = shared_from_this()](asio::error_code e, size_t) {
                if (e) return self->fail();
                asio::async_read_until(self->socket_, asio::dynamic_buffer(self->tunnelReply_), "\r\n\r\n",
                                       [self](asio::error_code e, size_t) {
                                           if (e || self->tunnelReply_.find(" 200") == std::string::npos)
                                               return self->fail();
                                           self->handshake();
                                       });
            });
            return;
        }
        if (tls()) handshake();
        else send();
    }

    void handshake()
    {
        SSL_set_tlsext_host_name(stream_.native_handle(), options_.host.c_str());
        stream_.async_handshake(asio::ssl::stream_base::client, [self = shared_from_this()](asio::error_code e) {
            if (e) return self->fail();
            self->send();
        });
    }

    template <class H>
    void write(H handler)
    {
        if (tls()) asio::async_write(stream_, asio::buffer(request_), std::move(handler));
        else asio::async_write(socket_, asio::buffer(request_), std::move(handler));
    }

    template <class H>
    void readSome(H handler)
    {
        if (tls()) stream_.async_read_some(asio::buffer(chunk_), std::move(handler));
        else socket_.async_read_some(asio::buffer(chunk_), std::move(handler));
    }

    void send()
    {
        if (Clock::now() >= until_) return;
        sent_ = Clock::now();
        buffer_.clear();
        bodyLeft_ = -1;
        write([self = shared_from_this()](asio::error_code e, size_t) {
            if (e) return self->fail();
            self->receive();
        });
    }

    void receive()
    {
        readSome([self = shared_from_this()](asio::error_code e, size_t n) {
            if (e) return self->fail();
            self->consume(n);
        });
    }

    void consume(size_t n)
    {
        if (bodyLeft_ < 0) {
            buffer_.append(chunk_, n);
            const size_t end = buffer_.find("\r\n\r\n");
            if (end == std::string::npos) return receive();
            std::string head = buffer_.substr(0, end);
            for (auto& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            const size_t at = head.find("content-length:");
            if (at == std::string::npos) return fail();
            bodyLeft_ = std::stoll(head.substr(at + 15));
            bodyLeft_ -= static_cast<long long>(buffer_.size() - end - 4);
        } else {
            bodyLeft_ -= static_cast<long long>(n);
        }
        if (bodyLeft_ > 0) return receive();
        latencies_.push_back(std::chrono::duration<double, std::micro>(Clock::now() - sent_).count());
        send();
    }

    void fail()
    {
        if (Clock::now() < until_) ++totals_.errors;
    }

    const Options& options_;
    Clock::time_point until_;
    std::vector<double>& latencies_;
    Totals& totals_;
    tcp::resolver resolver_;
    tcp::socket socket_;
    asio::ssl::stream<tcp::socket&> stream_;
    std::string request_, connect_, tunnelReply_, buffer_;
    char chunk_[65536];
    long long bodyLeft_ = -1;
    Clock::time_point sent_;
};

bool parseURL(const std::string& url, Options& o)
{
    const size_t scheme = url.find("://");
    if (scheme == std::string::npos) return false;
    o.scheme = url.substr(0, scheme);
    const size_t slash = url.find('/', scheme + 3);
    const std::string authority = url.substr(scheme + 3, slash - scheme - 3);
    o.path = slash == std::string::npos ? "/" : url.substr(slash);
    const size_t colon = authority.rfind(':');
    o.host = colon == std::string::npos ? authority : authority.substr(0, colon);
    o.port = colon == std::string::npos ? (o.scheme == "https" ? "443" : "80") : authority.substr(colon + 1);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (argc < 2 || !parseURL(argv[1], options)) {
        std::fprintf(stderr, "usage: zentrol-proxy-load URL [--proxy HOST:PORT] [--cafile PEM] [--connections N] "
                             "[--threads N] [--seconds S]\n");
        return 64;
    }
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string a = argv[i], v = argv[i + 1];
        if (a == "--proxy") {
            options.proxyHost = v.substr(0, v.rfind(':'));
            options.proxyPort = v.substr(v.rfind(':') + 1);
        } else if (a == "--cafile") options.caFile = v;
        else if (a == "--connections") options.connections = std::stoi(v);
        else if (a == "--threads") options.threads = std::stoi(v);
        else if (a == "--seconds") options.seconds = std::stod(v);
    }

    asio::ssl::context tls(asio::ssl::context::tls_client);
    if (!options.caFile.empty()) tls.load_verify_file(options.caFile);
    tls.set_verify_mode(options.caFile.empty() ? asio::ssl::verify_none : asio::ssl::verify_peer);

    Totals totals;
    const auto began = Clock::now();
    const auto until = began + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options.seconds));
    std::vector<std::thread> threads;
    std::vector<std::vector<double>> latencies(static_cast<size_t>(options.threads));
    for (int t = 0; t < options.threads; ++t) {
        threads.emplace_back([&, t] {
            asio::io_context io;
            for (int c = t; c < options.connections; c += options.threads)
                std::make_shared<Connection>(io, tls, options, until, latencies[static_cast<size_t>(t)], totals)->start();
            io.run();
        });
    }
    for (auto& thread : threads) thread.join();
    const double elapsed = std::chrono::duration<double>(Clock::now() - began).count();
    std::vector<double> all;
    for (const auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
    std::sort(all.begin(), all.end());
    const auto percentile = [&](double p) {
        return all.empty() ? 0.0 : all[std::min(all.size() - 1, static_cast<size_t>(p * static_cast<double>(all.size())))];
    };
    std::printf("requests %zu seconds %.2f rps %.0f p50us %.0f p99us %.0f errors %ld\n", all.size(), elapsed,
                static_cast<double>(all.size()) / elapsed, percentile(0.5), percentile(0.99), totals.errors.load());
    return 0;
}
