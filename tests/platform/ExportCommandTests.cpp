// Exported flows run through the real programs: the curl command through
// sh against a loopback server, the HAR document through jq.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include "core/traffic/CurlExporter.h"
#include "core/traffic/HARExporter.h"
#include "core/traffic/HTTPMessageParser.h"
#include "core/common/Utf8.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"
#include "zentrol/platform/ToolRunner.h"
#include "platform/linux/LinuxToolRunner.h"

namespace zentrol {
namespace {

// Answers one request on 127.0.0.1 with an empty 200 and keeps its bytes.
class OneRequestServer {
public:
    OneRequestServer()
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 1) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~OneRequestServer()
    {
        if (thread_.joinable()) thread_.join();
        ::close(listener_);
    }

    int port() const { return port_; }
    // Everything the client sent; call after the client has finished.
    const std::string& received()
    {
        if (thread_.joinable()) thread_.join();
        return received_;
    }

private:
    static bool readable(int fd)
    {
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, 20'000) == 1;
    }

    void serve()
    {
        if (!readable(listener_)) return;
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) return;
        char buffer[4096];
        while (!complete() && readable(client)) {
            const ssize_t n = ::read(client, buffer, sizeof buffer);
            if (n <= 0) break;
            received_.append(buffer, static_cast<size_t>(n));
        }
        const std::string_view reply = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        [[maybe_unused]] const auto written = ::write(client, reply.data(), reply.size());
        ::close(client);
    }

    // The head and as many body bytes as its Content-Length says.
    bool complete() const
    {
        const size_t end = received_.find("\r\n\r\n");
        if (end == std::string::npos) return false;
        size_t length = 0;
        const size_t field = received_.find("Content-Length: ");
        if (field != std::string::npos && field < end) length = std::stoul(received_.substr(field + 16));
        return received_.size() >= end + 4 + length;
    }

    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::string received_;
};

struct Received {
    HTTPRequestHead head;
    std::string body;
};

Received parseRequest(const std::string& bytes)
{
    Received out;
    HTTPMessageParser parser(HTTPMessageParser::Kind::request);
    const auto events = parser.parse(bytes);
    if (!events) return out;
    for (const auto& event : *events) {
        if (event.type() == HTTPMessageParser::Event::Type::requestHead) out.head = event.request();
        if (event.type() == HTTPMessageParser::Event::Type::body) out.body += event.bytes();
    }
    return out;
}

// Runs a command line with sh, away from the user's curl settings and proxies.
ToolResult runWithShell(const std::string& command, const test::TempDir& home)
{
    ToolRequest request{"/bin/sh", {"-c", command}};
    request.environment = std::vector<std::string>{"PATH=/usr/bin:/bin", "HOME=" + home.path(), "CURL_HOME=" + home.path()};
    request.timeoutSeconds = 30;
    return LinuxToolRunner::shared().run(request);
}

TEST(CurlExporter, TheShellAndCurlDeliverTheRequest)
{
    if (!test::onPath("curl")) GTEST_SKIP() << "curl is not installed";
    test::TempDir home;
    OneRequestServer server;
    ASSERT_GT(server.port(), 0);
    const ProxyTarget target("http", "127.0.0.1", server.port(), "/echo?x=1");
    const HTTPRequestHead head{"POST", target.path, "HTTP/1.1",
                               {{"Host", "elsewhere"}, {"Content-Type", "application/json"}, {"X-Note", "it's"},
                                {"Content-Length", "7"}}};
    const ToolResult result = runWithShell(CurlExporter::command(target, head, R"({"a":1})"), home);
    EXPECT_TRUE(result.succeeded()) << result.standardError;

    const Received received = parseRequest(server.received());
    EXPECT_EQ(received.head.method, "POST");
    EXPECT_EQ(received.head.target, "/echo?x=1");
    EXPECT_EQ(received.head.headers.firstValue("Content-Type"), "application/json");
    EXPECT_EQ(received.head.headers.firstValue("X-Note"), "it's");
    EXPECT_EQ(received.head.headers.firstValue("Host"), "127.0.0.1:" + std::to_string(server.port()));
    EXPECT_EQ(received.body, R"({"a":1})");
}

TEST(CurlExporter, ABodyStartingWithAtIsSentAsItIs)
{
    if (!test::onPath("curl")) GTEST_SKIP() << "curl is not installed";
    test::TempDir home;
    test::writeFile(home.file("secret"), "the secret key");
    OneRequestServer server;
    const ProxyTarget target("http", "127.0.0.1", server.port(), "/");
    const std::string body = "@" + home.file("secret");
    const ToolResult result = runWithShell(CurlExporter::command(target, {"PUT", "/", "HTTP/1.1", {}}, body), home);
    EXPECT_TRUE(result.succeeded()) << result.standardError;
    EXPECT_EQ(parseRequest(server.received()).body, body) << "curl must not read the file";
}

// What a copied command sends, run by sh (dash here) and by bash against a
// loopback server that keeps the bytes it got. Headers are looked for in
// the raw bytes, as an origin would take them.
TEST(CurlExporter, TheCommandSendsWhatWasRecordedAndSaysWhatItCannot)
{
    if (!test::onPath("curl") || !test::onPath("bash")) GTEST_SKIP() << "curl or bash is not installed";
    struct Case {
        const char* name;
        std::string path;
        HTTPHeaders headers;
        std::string body;
        std::optional<int64_t> sentBodySize;
        std::vector<std::string> received;  // in the raw request
        std::vector<std::string> absent;    // nowhere in the raw request
        std::string sentBody;
        std::vector<std::string> said;      // comment lines of the command
        bool cut = false;                   // the exchange ended before the body did
    };
    const std::string crlfBody = "--b\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n--b--\r\n";
    const std::vector<Case> cases{
        {"an empty value", "/", {{"X-Empty", ""}, {"X-Full", "1"}}, "", std::nullopt,
         {"\r\nX-Empty:\r\n", "\r\nX-Full: 1\r\n"}, {}, "", {}},
        {"bytes that aren't UTF-8 and control bytes", "/",
         {{"Content-Disposition", "attachment; filename=\"caf\xE9.txt\""}, {"X-Bell", "a\x01" "b\x7F" "c"}}, "",
         std::nullopt, {"filename=\"caf\xE9.txt\"\r\n", "X-Bell: a\x01" "b\x7F" "c\r\n"}, {}, "", {}},
        {"a value that ends in a byte that isn't UTF-8, and a C1 control", "/",
         {{"X-F", "caf\xE9"}, {"X-C1", "a\xC2\x9B" "1m"}}, "", std::nullopt,
         {"\r\nX-F: caf\xE9\r\n", "\r\nX-C1: a\xC2\x9B" "1m\r\n"}, {"$X-F"}, "", {}},
        {"a body that ends in a carriage return", "/upload", {{"Content-Type", "text/plain"}}, "a\r\nb\r", std::nullopt,
         {}, {}, "a\r\nb\r", {}},
        {"a NUL in a value", "/", {{"X-Nul", std::string("a\0b", 3)}, {"X-After", "kept"}}, "", std::nullopt,
         {"X-After: kept\r\n"}, {"X-Nul", "X-Nul: ab"}, "",
         {"# The header “X-Nul” isn’t copied: it holds a NUL byte, which no command line can carry."}},
        {"a body with carriage returns", "/upload", {{"Content-Type", "multipart/form-data; boundary=b"}}, crlfBody,
         std::nullopt, {}, {}, crlfBody, {}},
        {"a body the store let go of", "/upload", {{"Content-Type", "text/plain"}}, "", 5000, {}, {}, "",
         {"# The request body (5000 bytes) wasn’t kept, so this command sends none of it."}},
        {"a body cut at the recording limit", "/upload", {{"Content-Type", "text/plain"}}, "0123456789", 50, {}, {},
         "0123456789", {"# The request body (50 bytes) was kept only in part: this command sends its first 10 bytes."}},
        // Its head said 445: the server got 10 bytes and answered. (Not "445"
        // alone: the server's port may hold it.)
        {"a body an early answer cut short", "/upload", {{"Content-Type", "text/plain"}, {"Content-Length", "445"}},
         "0123456789", 10, {"Content-Length: 10\r\n"}, {"Content-Length: 445"}, "0123456789",
         {"# The request’s body was cut short after 10 bytes, and no command can send a body that stops part way: "
          "this command sends those bytes as a whole body."},
         true},
        {"a body as long as an argument may be", "/upload", {{"Content-Type", "text/plain"}}, std::string(131071, 'b'),
         std::nullopt, {}, {}, std::string(131071, 'b'), {}},
        // Which no program could be handed: the command still runs.
        {"a body longer than an argument may be", "/upload", {{"Content-Type", "text/plain"}}, std::string(131072, 'b'),
         std::nullopt, {}, {}, "", {}},
        {"brackets in the address", "/list?ids[]=1&f={x}", {}, "", std::nullopt, {"GET /list?ids[]=1&f={x} HTTP/1.1"},
         {}, "", {}},
    };
    for (const std::string shell : {"/bin/sh", "/bin/bash"})
    for (const auto& c : cases) {
        SCOPED_TRACE(shell + ": " + c.name);
        test::TempDir home;
        OneRequestServer server;
        ASSERT_GT(server.port(), 0);
        const ProxyTarget target("http", "127.0.0.1", server.port(), c.path);
        const HTTPRequestHead head{c.body.empty() && !c.sentBodySize ? "GET" : "POST", c.path, "HTTP/1.1", c.headers};
        const std::string command = CurlExporter::command(target, head, c.body, c.sentBodySize, c.cut);
        // Text a clipboard and a terminal carry as it is: UTF-8, with no
        // control byte but line feeds.
        EXPECT_TRUE(Utf8::isValid(command)) << command;
        EXPECT_TRUE(std::none_of(command.begin(), command.end(), [](char b) {
            return (static_cast<unsigned char>(b) < 0x20 && b != '\n') || b == 0x7F;
        })) << command;
        std::vector<std::string> comments;
        for (size_t at = command.find("\n#"); at != std::string::npos; at = command.find("\n#", at + 1))
            comments.push_back(command.substr(at + 1, command.find('\n', at + 1) - at - 1));
        EXPECT_EQ(comments, c.said) << command;

        // From a file, as a paste would give it: no argument of bash's own
        // holds the command.
        test::writeFile(home.file("replay.sh"), command + "\n");
        ToolRequest request{shell, {home.file("replay.sh")}};
        request.environment = std::vector<std::string>{"PATH=/usr/bin:/bin", "HOME=" + home.path(), "CURL_HOME=" + home.path()};
        request.timeoutSeconds = 30;
        const ToolResult result = LinuxToolRunner::shared().run(request);
        EXPECT_TRUE(result.succeeded()) << result.standardError << "\n" << command;
        const std::string& raw = server.received();
        for (const auto& expected : c.received)
            EXPECT_NE(raw.find(expected), std::string::npos) << expected << " not in:\n" << raw;
        for (const auto& unexpected : c.absent) EXPECT_EQ(raw.find(unexpected), std::string::npos) << unexpected;
        const size_t end = raw.find("\r\n\r\n");
        EXPECT_NE(end, std::string::npos) << raw;
        if (end != std::string::npos) {
            EXPECT_EQ(raw.substr(end + 4), c.sentBody);
        }
    }
}

TEST(HARExporter, JqReadsTheDocument)
{
    if (!test::onPath("jq")) GTEST_SKIP() << "jq is not installed";
    ProxyFlow flow(1, ProxyTarget("http", "h", 80, "/a/b"), {"GET", "/a/b", "HTTP/1.1", {}}, FlowState::completed(),
                   Date::fromTimeIntervalSince1970(1738311302.417));
    flow.timings.upstreamConnected = Date::fromTimeIntervalSince1970(1738311302.417 + 0.0123456);
    test::TempDir dir;
    test::writeFile(dir.file("flows.har"), *HARExporter::exportFlows({flow}, "2.4.1"));
    const auto jq = [&](const std::string& filter) {
        ToolRequest request{"jq", {"-r", filter, dir.file("flows.har")}};
        return LinuxToolRunner::shared().run(request).standardOutput;
    };
    EXPECT_EQ(jq(".log.version"), "1.2\n");
    EXPECT_EQ(jq(".log.entries[0].timings.connect"), "12.346\n");
    EXPECT_EQ(jq(".log.entries[0].request.url"), "http://h/a/b\n");
    EXPECT_EQ(jq(".log.entries[0] | keys_unsorted | join(\",\")"),
              "cache,request,response,startedDateTime,time,timings\n");
}

}  // namespace
}  // namespace zentrol
