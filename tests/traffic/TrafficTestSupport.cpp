#include "tests/traffic/TrafficTestSupport.h"

#include <gtest/gtest.h>

#include <QThread>
#include <QThreadPool>

#include <openssl/ssl.h>

#include "core/traffic/X509Builder.h"
#include "platform/linux/LinuxToolRunner.h"

namespace zentrol::test {

namespace {

// The Qt application every store test needs for its event loop.
class TrafficEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "zentrol_traffic_tests";
        static char* argv[] = {name, nullptr};
        app_ = new QCoreApplication(argc, argv);
    }
    // Pool work left by a test, and the pool's threads, end before the
    // statics they use go.
    void TearDown() override
    {
        QThreadPool::globalInstance()->waitForDone();
        waitForThreadsNamedToEnd("Thread (pooled)");
    }

private:
    QCoreApplication* app_ = nullptr;
};

const auto* registered = ::testing::AddGlobalTestEnvironment(new TrafficEnvironment);

}  // namespace

bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

ToolResult runProgram(const std::string& path, std::vector<std::string> arguments, double timeout,
                      std::optional<std::string> input)
{
    ToolRequest request;
    if (input) {
        // ToolRunner gives programs no standard input; a shell pipes it in.
        std::string line = "printf '%s' \"$0\" | \"$1\"";
        for (size_t i = 0; i < arguments.size(); ++i) line += " \"${" + std::to_string(i + 2) + "}\"";
        request.path = "/bin/sh";
        request.arguments = {"-c", line, *input, path};
        request.arguments.insert(request.arguments.end(), arguments.begin(), arguments.end());
    } else {
        request.path = path;
        request.arguments = std::move(arguments);
    }
    request.timeoutSeconds = timeout;
    return LinuxToolRunner::shared().run(request);
}

void TestAuthority::createTrusted(const std::string& pemPath)
{
    ASSERT_TRUE(authority.createAuthority("Test Machine"));
    ASSERT_TRUE(authority.trustAuthority());
    if (!pemPath.empty()) writeFile(pemPath, X509Builder::pem(*authority.installedCertificate()));
}

struct TestOrigin::Connection : std::enable_shared_from_this<Connection> {
    TestOrigin& origin;
    asio::ip::tcp::socket socket;
    std::optional<asio::ssl::stream<asio::ip::tcp::socket&>> tls;
    std::string buffer;
    std::string reply;
    char chunk[16384];

    Connection(TestOrigin& origin, asio::ip::tcp::socket s) : origin(origin), socket(std::move(s))
    {
        if (origin.tls_) tls.emplace(socket, *origin.tls_);
    }

    void start()
    {
        if (!tls) {
            read();
            return;
        }
        tls->async_handshake(asio::ssl::stream_base::server, [self = shared_from_this()](asio::error_code error) {
            if (!error) self->read();
        });
    }

    template <class H>
    void readSome(H handler)
    {
        if (tls) tls->async_read_some(asio::buffer(chunk), std::move(handler));
        else socket.async_read_some(asio::buffer(chunk), std::move(handler));
    }

    void read()
    {
        readSome([self = shared_from_this()](asio::error_code error, size_t size) {
            if (error) return;
            self->buffer.append(self->chunk, size);
            self->answer();
        });
    }

    void answer()
    {
        const size_t end = buffer.find("\r\n\r\n");
        if (end == std::string::npos) {
            read();
            return;
        }
        const std::string head = buffer.substr(0, end);
        buffer.erase(0, end + 4);
        const size_t first = head.find(' ');
        const size_t second = head.find(' ', first + 1);
        const std::string path = head.substr(first + 1, second - first - 1);
        ++origin.requests_;
        const std::string body = origin.respond_ ? origin.respond_(path) : std::string("hello from origin\n");
        reply = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) +
                "\r\n\r\n" + body;
        auto done = [self = shared_from_this()](asio::error_code error, size_t) {
            if (!error) self->answer();
        };
        if (tls) asio::async_write(*tls, asio::buffer(reply), done);
        else asio::async_write(socket, asio::buffer(reply), done);
    }
};

TestOrigin::TestOrigin(CertificateAuthority::Identity identity, Responder respond) : respond_(std::move(respond))
{
    if (identity) {
        tls_ = std::make_shared<asio::ssl::context>(asio::ssl::context::tls_server);
        SSL_CTX_use_certificate(tls_->native_handle(), identity->certificate.get());
        SSL_CTX_use_PrivateKey(tls_->native_handle(), identity->key.get());
    }
    const asio::ip::tcp::endpoint endpoint(asio::ip::address_v4::loopback(), 0);
    acceptor_.open(endpoint.protocol());
    acceptor_.bind(endpoint);
    acceptor_.listen();
    port_ = acceptor_.local_endpoint().port();
    acceptNext();
    thread_ = std::thread([this] { io_.run(); });
}

TestOrigin::~TestOrigin()
{
    io_.stop();
    thread_.join();
}

void TestOrigin::acceptNext()
{
    acceptor_.async_accept([this](asio::error_code error, asio::ip::tcp::socket socket) {
        if (error) return;
        std::make_shared<Connection>(*this, std::move(socket))->start();
        acceptNext();
    });
}

}  // namespace zentrol::test
