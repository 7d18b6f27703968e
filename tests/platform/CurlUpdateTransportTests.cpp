// Update downloads through curl against a real https server on 127.0.0.1
// with a certificate made for the test.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <thread>

#include "platform/linux/CurlUpdateTransport.h"
#include "platform/linux/LinuxToolRunner.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

namespace zentrol {
namespace {

// Serves a folder over https on a free port of 127.0.0.1.
class HTTPSServer {
public:
    explicit HTTPSServer(const std::string& root) : root_(root)
    {
        const std::string cert = root + "/cert.pem", key = root + "/key.pem";
        ToolRequest make;
        make.path = "openssl";
        make.arguments = {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                          "-keyout", key, "-out", cert, "-days", "1", "-subj", "/CN=127.0.0.1",
                          "-addext", "subjectAltName=IP:127.0.0.1"};
        if (!LinuxToolRunner::shared().run(make).succeeded()) return;
        const std::string script = root + "/serve.py";
        test::writeFile(script, R"(import http.server, ssl, sys, os
os.chdir(sys.argv[1])
server = http.server.HTTPServer(("127.0.0.1", 0), http.server.SimpleHTTPRequestHandler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(sys.argv[2], sys.argv[3])
server.socket = context.wrap_socket(server.socket, server_side=True)
with open(sys.argv[4] + ".tmp", "w") as f:
    f.write(str(server.server_address[1]))
os.rename(sys.argv[4] + ".tmp", sys.argv[4])
server.serve_forever()
)");
        const std::string portFile = root + "/port";
        process_ = std::make_unique<test::ChildProcess>(
            std::vector<std::string>{"python3", script, root + "/www", cert, key, portFile});
        for (int i = 0; i < 400 && port_.empty(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            port_ = test::readFile(portFile);
        }
        cert_ = cert;
    }
    bool ready() const { return !port_.empty(); }
    std::string url(const std::string& path) const { return "https://127.0.0.1:" + port_ + "/" + path; }
    const std::string& certificate() const { return cert_; }

private:
    std::string root_;
    std::string port_;
    std::string cert_;
    std::unique_ptr<test::ChildProcess> process_;
};

TEST(CurlUpdateTransport, FetchesOverHTTPSOnly)
{
    if (!test::onPath("curl") || !test::onPath("python3") || !test::onPath("openssl")) GTEST_SKIP() << "needs curl, python3, openssl";
    // The server is local: a proxy from the environment must not stand between.
    ::setenv("no_proxy", "127.0.0.1,localhost", 1);
    ::setenv("NO_PROXY", "127.0.0.1,localhost", 1);
    test::TempDir dir;
    test::writeFile(dir.path() + "/www/appcast.xml", "<rss/>");
    test::writeFile(dir.path() + "/www/big.bin", std::string(4096, 'x'));
    HTTPSServer server(dir.path());
    ASSERT_TRUE(server.ready());

    CurlUpdateTransport trusted(LinuxToolRunner::shared(), server.certificate(), 20);
    EXPECT_EQ(trusted.fetch(server.url("appcast.xml"), 1024), std::string("<rss/>"));
    const auto tooBig = trusted.fetch(server.url("big.bin"), 1024);
    ASSERT_FALSE(tooBig);
    const auto missing = trusted.fetch(server.url("nothing-here"), 1024);
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().find("404"), std::string::npos) << missing.error();

    // Without the test's anchor the self-made certificate is not trusted.
    CurlUpdateTransport untrusted(LinuxToolRunner::shared(), std::nullopt, 20);
    EXPECT_FALSE(untrusted.fetch(server.url("appcast.xml"), 1024));

    const auto plain = trusted.fetch("http://127.0.0.1:1/appcast.xml", 1024);
    ASSERT_FALSE(plain);
    EXPECT_EQ(plain.error(), "Updates are only fetched over https: http://127.0.0.1:1/appcast.xml");
}

}  // namespace
}  // namespace zentrol
