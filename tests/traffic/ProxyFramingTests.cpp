// Requests framed every way the RFCs allow and a few they don't, sent
// through the real proxy to an origin that reads HTTP as leniently as many
// servers do: it trims names, takes bare line feeds, frames by any
// Transfer-Encoding that mentions chunked, reads Content-Length as Python's
// int() does, and closes after each HTTP/1.0 answer. Whatever the client
// sends, the origin must see exactly the requests the proxy recorded.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <condition_variable>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <span>
#include <sstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include "Zentrol/TrafficEngine/ProxyServer.h"
#include "core/common/UUID.h"
#include "core/traffic/CurlExporter.h"
#include "core/traffic/HARExporter.h"
#include "core/traffic/HTTPMessageParser.h"
#include "tests/support/ChildProcess.h"
#include "tests/traffic/TrafficTestSupport.h"

namespace zentrol::framing {
namespace {

using tcp = asio::ip::tcp;
using namespace std::string_literals;

// The origin: one thread per connection; it logs each request it reads as a
// JSON line before it answers, and each connection's opening and end. The
// path chooses the answer.
constexpr std::string_view lenientOrigin = R"PY(
import json, os, socket, sys, threading, time
port, log_path = int(sys.argv[1]), sys.argv[2]
lock = threading.Lock()
log = open(log_path, 'a')
# With a certificate and its key, the origin speaks HTTPS.
tls = None
if len(sys.argv) > 4:
    import ssl
    tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    tls.load_cert_chain(sys.argv[3], sys.argv[4])

def note(entry):
    with lock:
        log.write(json.dumps(entry) + '\n')
        log.flush()

def line(conn, buf):
    while b'\n' not in buf[0]:
        more = conn.recv(65536)
        if not more:
            return None
        buf[0] += more
    got, buf[0] = buf[0].split(b'\n', 1)
    return got[:-1] if got.endswith(b'\r') else got

def take(conn, buf, n):
    while len(buf[0]) < n:
        more = conn.recv(65536)
        if not more:
            return None
        buf[0] += more
    got, buf[0] = buf[0][:n], buf[0][n:]
    return got

def answer(path):
    body = b'seen ' + path
    if b'/bad-name' in path:
        return b'HTTP/1.1 200 OK\r\nX-Odd\x0b: 1\r\nContent-Length: 2\r\n\r\nok', False
    if b'/bare-lf' in path:
        return b'HTTP/1.1 200 OK\nContent-Length: %d\nX-Lines: bare\n\n' % len(body) + body, False
    if b'/switch-unasked' in path:
        return b'HTTP/1.1 101 Switching Protocols\r\n\r\n', False
    if b'/interim' in path:
        return b'HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n' % len(body) + body, False
    if b'/v10' in path:
        return b'HTTP/1.0 200 OK\r\nContent-Length: %d\r\n\r\n' % len(body) + body, True
    return b'HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n' % len(body) + body, False

def rest(conn, buf):
    got = buf[0]
    while True:
        try:
            more = conn.recv(65536)
        except OSError:
            return got
        if not more:
            return got
        got += more

def switched(conn, buf):
    # The new protocol: every byte comes back as it came, until the end.
    raw = buf[0]
    if raw:
        conn.sendall(raw)
    while True:
        more = conn.recv(65536)
        if not more:
            break
        raw += more
        conn.sendall(more)
    note({'raw': raw.decode('latin-1')})

def serve(conn):
    if tls:
        try:
            conn = tls.wrap_socket(conn, server_side=True)
        except Exception:
            # The start-up probe, which speaks no TLS.
            conn.close()
            note({'closed': True})
            return
    buf = [b'']
    try:
        while True:
            start = line(conn, buf)
            while start == b'':
                start = line(conn, buf)
            if start is None:
                return
            parts = start.split()
            headers, chunked, length = [], False, 0
            while True:
                field = line(conn, buf)
                if field is None:
                    return
                if field == b'':
                    break
                name, _, value = field.partition(b':')
                name = name.decode('latin-1').strip()
                value = value.decode('latin-1').strip()
                headers.append([name, value])
                if name.lower() == 'transfer-encoding' and 'chunked' in value.lower():
                    chunked = True
                elif name.lower() == 'content-length' and not chunked:
                    length = int(value.split(',')[0])
            body = b''
            if b'/switch-early' in parts[1]:
                # It switches as soon as it has the head: what follows, of
                # the body or not, is the new protocol's.
                note({'method': parts[0].decode('latin-1'), 'target': parts[1].decode('latin-1'),
                      'headers': headers, 'body': ''})
                conn.sendall(b'HTTP/1.1 101 Switching Protocols\r\nConnection: Upgrade\r\nUpgrade: foo/1\r\n\r\n')
                switched(conn, buf)
                return
            if b'/early' in parts[1]:
                # It answers at once, and logs what came of the body before
                # the proxy closed the connection.
                conn.sendall(b'HTTP/1.1 413 Content Too Large\r\nContent-Length: 0\r\n\r\n')
                note({'method': parts[0].decode('latin-1'), 'target': parts[1].decode('latin-1'),
                      'headers': headers, 'body': rest(conn, buf).decode('latin-1')})
                return
            if chunked:
                while True:
                    size = int(line(conn, buf).split(b';')[0], 16)
                    if size == 0:
                        while line(conn, buf):
                            pass
                        break
                    body += take(conn, buf, size)
                    line(conn, buf)
            elif length > 0:
                body = take(conn, buf, length)
            note({'method': parts[0].decode('latin-1'), 'target': parts[1].decode('latin-1'),
                  'headers': headers, 'body': body.decode('latin-1')})
            if b'/upgrade' in parts[1]:
                # Held until the test says, when it asks to be.
                wait_for = dict((n.lower(), v) for n, v in headers).get('x-answer-after')
                for _ in range(2000 if wait_for else 0):
                    if os.path.exists(wait_for):
                        break
                    time.sleep(0.01)
                conn.sendall(b'HTTP/1.1 101 Switching Protocols\r\nConnection: Upgrade\r\nUpgrade: foo/1\r\n\r\n')
                switched(conn, buf)
                return
            reply, close = answer(parts[1])
            conn.sendall(reply)
            if close:
                return
    except Exception as error:
        note({'error': repr(error)})
    finally:
        conn.close()
        note({'closed': True})

server = socket.socket()
server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
server.bind(('127.0.0.1', port))
server.listen(64)
while True:
    conn, _ = server.accept()
    note({'opened': True})
    threading.Thread(target=serve, args=(conn,), daemon=True).start()
)PY";

// A request as one side saw it: what the origin parsed, or what the proxy
// recorded of one it sent.
struct Seen {
    std::string method;
    std::string path;
    std::string body;
    friend bool operator==(const Seen&, const Seen&) = default;
};

// A read that gives up after 20 s: a bound on a test that fails, never a
// measure of one that passes. (asio's own blocking read would wait on.)
size_t readSome(tcp::socket& socket, std::span<char> buffer, asio::error_code& error)
{
    pollfd ready{socket.native_handle(), POLLIN, 0};
    if (::poll(&ready, 1, 20000) != 1) {
        error = asio::error::timed_out;
        return 0;
    }
    return socket.read_some(asio::buffer(buffer.data(), buffer.size()), error);
}

void PrintTo(const Seen& seen, std::ostream* os) { *os << seen.method << " " << seen.path << " [" << seen.body << "]"; }

struct OriginLog {
    std::vector<Seen> requests;
    std::vector<std::vector<std::pair<std::string, std::string>>> headers;
    int opened = 0;
    int closed = 0;
    std::vector<std::string> errors;
    // What each connection that switched protocols carried after the switch.
    std::vector<std::string> switched;
};

// Latin-1 text back to the bytes it stood for.
std::string bytesOf(const std::string& latin1)
{
    std::string out;
    for (size_t i = 0; i < latin1.size(); ++i) {
        const auto c = static_cast<unsigned char>(latin1[i]);
        if (c < 0x80) out += static_cast<char>(c);
        else if (i + 1 < latin1.size()) out += static_cast<char>(((c & 0x1f) << 6) | (latin1[++i] & 0x3f));
    }
    return out;
}

struct Case {
    std::string name;
    std::string prefix;                 // the case's paths start with it
    std::string request;                // what the client sends, at once; "{o}" is the origin's authority
    std::vector<int64_t> statuses;      // the answers it gets, in order
    std::vector<std::string> reaching;  // the paths the origin sees, in order
};

class ProxyFraming : public testing::Test {
protected:
    void SetUp() override
    {
        startOrigin({});
        if (HasFatalFailure()) return;
        startProxy({});
    }

    // `tls`: the origin's certificate and key files, for an origin of HTTPS.
    void startOrigin(const std::vector<std::string>& tls)
    {
        originPort = test::freePort();
        std::vector<std::string> command{"python3", "-c", std::string(lenientOrigin), std::to_string(originPort),
                                         dir.file("origin.log")};
        command.insert(command.end(), tls.begin(), tls.end());
        origin = std::make_unique<test::ChildProcess>(command);
        ASSERT_TRUE(origin->started());
        ASSERT_TRUE(test::waitFor(*origin, [&] {
            asio::io_context io;
            tcp::socket probe(io);
            asio::error_code error;
            probe.connect({asio::ip::address_v4::loopback(), originPort}, error);
            return !error;
        })) << "the origin did not start";
        // The probe's connection.
        ASSERT_TRUE(test::waitFor(*origin, [&] { return readLog().closed == 1; }));
    }

    void startProxy(ProxyServer::Configuration config)
    {
        server = std::make_unique<ProxyServer>(ca.authority);
        server->onFlow = [this](const ProxyFlow& flow) {
            std::lock_guard lock(mutex);
            flows[flow.id] = flow;
        };
        config.port = 0;
        std::promise<std::optional<std::error_code>> done;
        server->start(config, [&](std::optional<std::error_code> error) { done.set_value(error); });
        ASSERT_FALSE(done.get_future().get());
        server->runOnQueueAndWait([&] { proxyPort = server->listeningPort().value_or(0); });
    }
    void TearDown() override { server.reset(); }

    OriginLog readLog() const
    {
        OriginLog log;
        std::ifstream file(dir.file("origin.log"));
        std::string line;
        while (std::getline(file, line)) {
            const auto entry = nlohmann::json::parse(line, nullptr, false);
            if (entry.is_discarded()) continue;  // still being written
            if (entry.contains("opened")) ++log.opened;
            else if (entry.contains("closed")) ++log.closed;
            else if (entry.contains("raw")) log.switched.push_back(bytesOf(entry["raw"]));
            else if (entry.contains("error")) log.errors.push_back(entry["error"]);
            else {
                log.requests.push_back({entry["method"], entry["target"], bytesOf(entry["body"])});
                std::vector<std::pair<std::string, std::string>> fields;
                for (const auto& field : entry["headers"]) fields.emplace_back(field[0], bytesOf(field[1]));
                log.headers.push_back(std::move(fields));
            }
        }
        return log;
    }

    std::string authority() const { return "127.0.0.1:" + std::to_string(originPort); }

    // Sends the bytes at once and reads the answers until there are
    // `answers` of them, or the proxy closes; the statuses, and whether it
    // closed.
    std::pair<std::vector<int64_t>, bool> send(const std::string& bytes, size_t answers, bool waitForClose)
    {
        asio::io_context io;
        tcp::socket client(io);
        client.connect({asio::ip::address_v4::loopback(), proxyPort});
        asio::write(client, asio::buffer(bytes));
        HTTPMessageParser reader(HTTPMessageParser::Kind::response);
        std::vector<int64_t> statuses;
        bool closed = false;
        std::array<char, 65536> buffer{};
        while (!(statuses.size() >= answers && !waitForClose)) {
            asio::error_code error;
            const size_t got = readSome(client, buffer, error);
            if (error) {
                closed = error == asio::error::eof || error == asio::error::connection_reset;
                break;
            }
            auto events = reader.parse(std::string_view(buffer.data(), got));
            if (!events) {
                ADD_FAILURE() << "the client got an answer it can't read";
                break;
            }
            for (const auto& event : *events)
                if (event.type() == HTTPMessageParser::Event::Type::responseHead) statuses.push_back(event.response().status);
        }
        return {statuses, closed};
    }

    // The requests the proxy recorded as sent whole to the origin, whose
    // path starts with `prefix`, in the order recorded.
    std::vector<Seen> recordedSent(const std::string& prefix)
    {
        std::lock_guard lock(mutex);
        std::vector<Seen> out;
        for (const auto& [_, flow] : flows)
            if (flow.timings.requestSent && flow.target.path.starts_with(prefix))
                out.push_back({flow.request->method, flow.target.path, flow.requestBody.str()});
        return out;
    }

    std::vector<Seen> originSaw(const std::string& prefix) const
    {
        std::vector<Seen> out;
        for (const auto& seen : readLog().requests)
            if (seen.path.starts_with(prefix)) out.push_back(seen);
        return out;
    }

    // Every connection the proxy opened to the origin has ended: the origin
    // has read all it was sent.
    bool originIdle() const
    {
        const OriginLog log = readLog();
        return log.opened == log.closed;
    }

    test::ScopedZentrolHome home;
    test::TempDir dir;
    test::TestAuthority ca;
    std::unique_ptr<test::ChildProcess> origin;
    uint16_t originPort = 0;
    uint16_t proxyPort = 0;
    std::unique_ptr<ProxyServer> server;
    std::mutex mutex;
    std::map<int64_t, ProxyFlow> flows;
};

std::string replaced(std::string text, const std::string& authority)
{
    for (size_t at = text.find("{o}"); at != std::string::npos; at = text.find("{o}", at))
        text.replace(at, 3, authority);
    return text;
}

// A POST whose declared length covers a chunked body and a second request
// behind it: a server that reads the body as chunked sees that second one.
std::string smuggling(const std::string& prefix, const std::string& encodingLine)
{
    const std::string hidden = "0\r\n\r\nGET " + prefix + "/smuggled HTTP/1.1\r\nHost: {o}\r\n\r\n";
    return "POST http://{o}" + prefix + "/a HTTP/1.1\r\nHost: {o}\r\n" + encodingLine +
           fmt::format("Content-Length: {}\r\n\r\n", hidden.size()) + hidden;
}

std::vector<Case> cases()
{
    std::vector<Case> all;
    // Bytes a lenient server trims from a name, before it and after it.
    int n = 0;
    for (const char byte : {'\x0b', '\x0c', '\x1c', '\x1d', '\x1e', '\x1f'}) {
        for (const bool after : {true, false}) {
            const std::string prefix = fmt::format("/name{}", n++);
            const std::string name = after ? "Transfer-Encoding"s + byte : byte + "Transfer-Encoding"s;
            all.push_back({fmt::format("byte {:#04x} {} a name", static_cast<int>(byte), after ? "after" : "before"),
                           prefix + "/", smuggling(prefix, name + ": chunked\r\n"), {400}, {}});
        }
    }
    all.push_back({"a space before the colon", "/space/", smuggling("/space", "Transfer-Encoding : chunked\r\n"), {400}, {}});
    all.push_back({"a folded Transfer-Encoding", "/fold/", smuggling("/fold", "Transfer-Encoding:\r\n chunked\r\n"), {400}, {}});
    // Both framings: chunked wins, and the length never reaches the origin.
    all.push_back({"chunked beside a length",
                   "/both/", "POST http://{o}/both/a HTTP/1.1\r\nHost: {o}\r\nTransfer-Encoding: chunked\r\nContent-Length: 3\r\n\r\n"
                   "5\r\nhello\r\n0\r\n\r\n",
                   {200},
                   {"/both/a"}});
    all.push_back({"a length with a sign",
                   "/plus/", "POST http://{o}/plus/a HTTP/1.1\r\nHost: {o}\r\nContent-Length: +62\r\n\r\nhello",
                   {400},
                   {}});
    // A lenient origin may take other spaces than SP and HTAB around a
    // length as blanks; the proxy refuses them rather than guess alike.
    all.push_back({"a length with a no-break space after it",
                   "/nbsp/", "POST http://{o}/nbsp/a HTTP/1.1\r\nHost: {o}\r\nContent-Length: 5\xc2\xa0\r\n\r\nhello",
                   {400},
                   {}});
    all.push_back({"a list of equal lengths",
                   "/list/", "POST http://{o}/list/a HTTP/1.1\r\nHost: {o}\r\nContent-Length: 5, 5\r\n\r\nhello"
                   "GET http://{o}/list/b HTTP/1.1\r\nHost: {o}\r\n\r\n",
                   {200, 200},
                   {"/list/a", "/list/b"}});
    all.push_back({"a list of different lengths",
                   "/lists/", "POST http://{o}/lists/a HTTP/1.1\r\nHost: {o}\r\nContent-Length: 5, 50\r\n\r\nhello", {400}, {}});
    all.push_back({"two Host fields",
                   "/hosts/", "GET http://{o}/hosts/a HTTP/1.1\r\nHost: {o}\r\nHost: elsewhere.test\r\n\r\n", {400}, {}});
    all.push_back({"a NUL in a value", "/nul/", "GET http://{o}/nul/a HTTP/1.1\r\nHost: {o}\r\nX: a\0b\r\n\r\n"s, {400}, {}});
    all.push_back({"a control byte in a value", "/ctl/", "GET http://{o}/ctl/a HTTP/1.1\r\nHost: {o}\r\nX: a\x01z\r\n\r\n", {400}, {}});
    all.push_back({"a DEL in a value", "/del/", "GET http://{o}/del/a HTTP/1.1\r\nHost: {o}\r\nX: a\x7f\r\n\r\n", {400}, {}});
    all.push_back({"a bare carriage return in a value",
                   "/cr/", "GET http://{o}/cr/a HTTP/1.1\r\nHost: {o}\r\nX: a\rGET /cr/smuggled HTTP/1.1\r\n\r\n", {400}, {}});
    all.push_back({"a NUL in the target", "/nult/", "GET http://{o}/nult/a\0b HTTP/1.1\r\nHost: {o}\r\n\r\n"s, {400}, {}});
    all.push_back({"a head of bare line feeds",
                   "/lf/", "GET http://{o}/lf/a HTTP/1.1\nHost: {o}\n\nPOST http://{o}/lf/b HTTP/1.1\nContent-Length: 2\n\nok",
                   {200, 200},
                   {"/lf/a", "/lf/b"}});
    all.push_back({"a bare line feed inside a CR LF head",
                   "/mixed/", "GET http://{o}/mixed/a HTTP/1.1\r\nHost: {o}\nX: 1\r\n\r\n", {200}, {"/mixed/a"}});
    all.push_back({"bytes that are not UTF-8",
                   "/latin/", "GET http://{o}/latin/a HTTP/1.1\r\nHost: {o}\r\nContent-Disposition: attachment; filename=\"caf\xe9.txt\"\r\n\r\n",
                   {200},
                   {"/latin/a"}});
    all.push_back({"pipelined to an HTTP/1.0 origin",
                   "/v10/", "GET http://{o}/v10/1 HTTP/1.1\r\nHost: {o}\r\n\r\nGET http://{o}/v10/2 HTTP/1.1\r\nHost: {o}\r\n\r\n"
                   "GET http://{o}/v10/3 HTTP/1.1\r\nHost: {o}\r\n\r\n",
                   {200, 200, 200},
                   {"/v10/1", "/v10/2", "/v10/3"}});
    all.push_back({"a malformed request pipelined behind one",
                   "/behind/", "GET http://{o}/behind/a HTTP/1.1\r\nHost: {o}\r\n\r\nGET http://{o}/behind/b HTTP/1.1\r\nHost: {o}\r\n"
                   "Content-Length\x0c: 5\r\n\r\n",
                   {200, 400},
                   {"/behind/a"}});
    all.push_back({"a response with a control byte in a name",
                   "/badresp/", "GET http://{o}/badresp/bad-name HTTP/1.1\r\nHost: {o}\r\n\r\n", {502}, {"/badresp/bad-name"}});
    all.push_back({"a response of bare line feeds",
                   "/lfresp/", "GET http://{o}/lfresp/bare-lf HTTP/1.1\r\nHost: {o}\r\n\r\n", {200}, {"/lfresp/bare-lf"}});
    all.push_back({"the old loop marker from a client",
                   "/hop/", "GET http://{o}/hop/a HTTP/1.1\r\nHost: {o}\r\nX-Zentrol-Hop: 1\r\n\r\n", {200}, {"/hop/a"}});
    return all;
}

TEST_F(ProxyFraming, TheOriginSeesExactlyTheRequestsTheProxyRecorded)
{
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        const std::string& prefix = c.prefix;
        // A refusal closes the connection: nothing after it is read.
        const bool refused = c.statuses.back() >= 400;
        const auto [statuses, closed] = send(replaced(c.request, authority()), c.statuses.size(), refused);
        EXPECT_EQ(statuses, c.statuses);
        if (refused) {
            EXPECT_TRUE(closed) << "the connection stayed open after the refusal";
        }
        ASSERT_TRUE(test::waitFor(*origin, [&] { return originIdle(); })) << "the proxy kept a connection to the origin";
        // The last reports of the flows come beside the answers.
        EXPECT_TRUE(test::waitFor(*origin, [&] {
            std::lock_guard lock(mutex);
            return std::ranges::all_of(flows, [&](const auto& entry) {
                return !entry.second.target.path.starts_with(prefix) || entry.second.state.isFinished();
            });
        }));
        std::vector<std::string> paths;
        for (const auto& seen : originSaw(prefix)) paths.push_back(seen.path);
        EXPECT_EQ(paths, c.reaching) << "the origin saw other requests";
        EXPECT_EQ(originSaw(prefix), recordedSent(prefix)) << "the origin saw other requests than the proxy recorded";
    }
    // Bytes go on as they came, and nothing is added.
    const OriginLog log = readLog();
    EXPECT_TRUE(log.errors.empty()) << log.errors.front();
    for (size_t i = 0; i < log.requests.size(); ++i) {
        SCOPED_TRACE(log.requests[i].path);
        std::vector<std::string> names;
        for (const auto& [name, value] : log.headers[i]) {
            names.push_back(name);
            if (name == "Content-Disposition") {
                EXPECT_EQ(value, "attachment; filename=\"caf\xe9.txt\"");
            }
            if (name == "Content-Length") {
                EXPECT_TRUE(value == "5" || value == "2") << value;
            }
        }
        const bool clientSentMarker = log.requests[i].path.starts_with("/hop/");
        EXPECT_EQ(std::ranges::count(names, "X-Zentrol-Hop"), clientSentMarker ? 1 : 0);
        EXPECT_LE(std::ranges::count(names, "Content-Length"), 1);
        if (log.requests[i].path == "/both/a") {
            EXPECT_EQ(std::ranges::count(names, "Content-Length"), 0);
        }
    }
    {
        std::lock_guard lock(mutex);
        for (const auto& [_, flow] : flows) {
            if (flow.target.path == "/badresp/bad-name") {
                EXPECT_EQ(flow.state, FlowState::failed("The server sent a response Zentrol couldn’t read (malformedHeader)."));
            }
            if (flow.target.path == "/latin/a") {
                EXPECT_EQ(flow.request->headers.firstValue("Content-Disposition"), "attachment; filename=\"caf\xe9.txt\"");
            }
        }
    }
}

// An HTTP/1.0 client's expectation stays with the proxy, and so does the
// 100 the origin sends anyway.
TEST_F(ProxyFraming, AnHTTP10ClientGetsNoInterimAnswer)
{
    const std::string request = replaced("POST http://{o}/interim/a HTTP/1.0\r\nHost: {o}\r\nExpect: 100-continue\r\n"
                                         "Content-Length: 2\r\n\r\nok",
                                         authority());
    const auto [statuses, closed] = send(request, 1, true);
    EXPECT_EQ(statuses, (std::vector<int64_t>{200}));
    EXPECT_TRUE(closed);
    ASSERT_TRUE(test::waitFor(*origin, [&] { return originSaw("/interim/").size() == 1; }));
    EXPECT_EQ(originSaw("/interim/"), (std::vector<Seen>{{"POST", "/interim/a", "ok"}}));
    const OriginLog log = readLog();
    ASSERT_FALSE(log.headers.empty());
    for (const auto& [name, value] : log.headers.back()) EXPECT_NE(name, "Expect") << value;
}

// Paced, bytes leave one piece at a time as the bucket allows; each piece
// the socket takes at once lets the next follow. Bodies of many pieces,
// one request behind another, still reach the origin whole and in order.
TEST_F(ProxyFraming, ThrottledRequestsReachTheOriginWholeAndInOrder)
{
    server->stopAndWait();
    ProxyServer::Configuration config;
    config.port = 0;
    config.throttle = ThrottleProfile{400000, 400000, 0};
    std::promise<std::optional<std::error_code>> done;
    server->start(config, [&](std::optional<std::error_code> error) { done.set_value(error); });
    ASSERT_FALSE(done.get_future().get());
    server->runOnQueueAndWait([&] { proxyPort = server->listeningPort().value_or(0); });

    std::string first(150000, 'a');
    for (size_t i = 0; i < first.size(); i += 1000) first[i] = static_cast<char>('b' + (i / 1000) % 20);
    const std::string second(70000, 'z');
    const std::string request =
        fmt::format("POST http://{0}/paced/1 HTTP/1.1\r\nHost: {0}\r\nContent-Length: {1}\r\n\r\n{2}"
                    "POST http://{0}/paced/2 HTTP/1.1\r\nHost: {0}\r\nTransfer-Encoding: chunked\r\n\r\n"
                    "{3:x}\r\n{4}\r\n0\r\n\r\n",
                    authority(), first.size(), first, second.size(), second);
    const auto [statuses, closed] = send(request, 2, false);
    EXPECT_EQ(statuses, (std::vector<int64_t>{200, 200}));
    ASSERT_TRUE(test::waitFor(*origin, [&] { return originSaw("/paced/").size() == 2; }));
    const std::vector<Seen> expected{{"POST", "/paced/1", first}, {"POST", "/paced/2", second}};
    EXPECT_EQ(originSaw("/paced/"), expected);
    EXPECT_TRUE(test::waitFor(*origin, [&] { return recordedSent("/paced/") == expected; }));
}

// A head that never ends is closed after the time limit with a 408; a
// connection in the middle of a body, one in a tunnel and one kept between
// requests are left alone.
TEST_F(ProxyFraming, AnUnfinishedHeadIsClosedAfterTheTimeLimitAndBusyConnectionsAreNot)
{
    server->stopAndWait();
    server->headTimeLimit = std::chrono::seconds(1);
    std::promise<std::optional<std::error_code>> done;
    server->start({.port = 0}, [&](std::optional<std::error_code> error) { done.set_value(error); });
    ASSERT_FALSE(done.get_future().get());
    server->runOnQueueAndWait([&] { proxyPort = server->listeningPort().value_or(0); });

    asio::io_context io;
    const tcp::endpoint proxyEndpoint(asio::ip::address_v4::loopback(), proxyPort);
    const auto connect = [&] {
        auto socket = std::make_unique<tcp::socket>(io);
        socket->connect(proxyEndpoint);
        return socket;
    };
    // Reads until `until` holds of what came, or the connection ends.
    const auto readUntil = [](tcp::socket& socket, const std::function<bool(const std::string&)>& until) {
        std::string got;
        std::array<char, 4096> buffer{};
        while (!until(got)) {
            asio::error_code error;
            const size_t n = readSome(socket, buffer, error);
            if (error) return std::pair{got, error != asio::error::timed_out};
            got.append(buffer.data(), n);
        }
        return std::pair{got, false};
    };
    const auto answered = [](const std::string& got) { return got.find("seen ") != std::string::npos; };

    // The busy ones start first: had the limit reached them, it would have
    // ended them before the heads that started later.
    auto body = connect();
    asio::write(*body, asio::buffer(replaced("POST http://{o}/slow/body HTTP/1.1\r\nHost: {o}\r\nContent-Length: 10\r\n\r\nabc",
                                             authority())));
    auto tunnel = connect();
    asio::write(*tunnel, asio::buffer(replaced("CONNECT {o} HTTP/1.1\r\nHost: {o}\r\n\r\n", authority())));
    ASSERT_NE(readUntil(*tunnel, [](const std::string& got) { return got.ends_with("\r\n\r\n"); }).first.find(" 200 "),
              std::string::npos);
    auto kept = connect();
    asio::write(*kept, asio::buffer(replaced("GET http://{o}/slow/first HTTP/1.1\r\nHost: {o}\r\n\r\n", authority())));
    ASSERT_TRUE(answered(readUntil(*kept, answered).first));

    std::vector<std::unique_ptr<tcp::socket>> heads;
    for (int i = 0; i < 20; ++i) {
        heads.push_back(connect());
        asio::write(*heads.back(), asio::buffer(replaced("GET http://{o}/slow/never HTTP/1.1\r\nHost: {o}\r\nX-Wait: ", authority())));
    }
    for (auto& head : heads) {
        const auto [got, closed] = readUntil(*head, [](const std::string&) { return false; });
        ASSERT_TRUE(closed);
        EXPECT_TRUE(got.starts_with("HTTP/1.1 408 Request Timeout\r\n")) << got;
        EXPECT_TRUE(got.ends_with("The request’s head didn’t arrive in time.")) << got;
    }

    asio::write(*body, asio::buffer("defghij"s));
    EXPECT_TRUE(answered(readUntil(*body, answered).first)) << "the body's connection was ended";
    asio::write(*tunnel, asio::buffer(replaced("GET /slow/tunnelled HTTP/1.1\r\nHost: {o}\r\n\r\n", authority())));
    EXPECT_TRUE(answered(readUntil(*tunnel, answered).first)) << "the tunnel was ended";
    asio::write(*kept, asio::buffer(replaced("GET http://{o}/slow/second HTTP/1.1\r\nHost: {o}\r\n\r\n", authority())));
    EXPECT_TRUE(answered(readUntil(*kept, answered).first)) << "the kept connection was ended";

    std::vector<std::string> paths;
    for (const auto& seen : originSaw("/slow/")) paths.push_back(seen.path);
    std::ranges::sort(paths);
    EXPECT_EQ(paths, (std::vector<std::string>{"/slow/body", "/slow/first", "/slow/second", "/slow/tunnelled"}));
}

// A client of the proxy, through its port or inside a CONNECT tunnel the
// proxy decrypts, that can end its sending side and read on. Reads give up
// after 20 s: a bound on a test that fails, never a measure of one that
// passes.
class Client {
public:
    // `tunnel`: the host:port to CONNECT to, and the authority file its
    // TLS is checked against.
    Client(uint16_t proxyPort, const std::optional<std::pair<std::string, std::string>>& tunnel)
    {
        socket_.connect({asio::ip::address_v4::loopback(), proxyPort});
        const timeval limit{20, 0};
        ::setsockopt(socket_.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        if (!tunnel) return;
        const auto& [to, authorityFile] = *tunnel;
        asio::write(socket_, asio::buffer("CONNECT " + to + " HTTP/1.1\r\nHost: " + to + "\r\n\r\n"));
        // The answer to CONNECT and nothing more: the TLS starts behind it.
        std::string head;
        char byte = 0;
        while (!head.ends_with("\r\n\r\n") && ::recv(socket_.native_handle(), &byte, 1, 0) == 1) head += byte;
        if (!head.starts_with("HTTP/1.1 200 ")) {
            ADD_FAILURE() << "the tunnel was refused: " << head;
            return;
        }
        context_.reset(SSL_CTX_new(TLS_client_method()));
        SSL_CTX_load_verify_locations(context_.get(), authorityFile.c_str(), nullptr);
        SSL_CTX_set_verify(context_.get(), SSL_VERIFY_PEER, nullptr);
        tls_.reset(SSL_new(context_.get()));
        const std::string host = to.substr(0, to.rfind(':'));
        SSL_set_tlsext_host_name(tls_.get(), host.c_str());
        SSL_set1_host(tls_.get(), host.c_str());
        SSL_set_fd(tls_.get(), socket_.native_handle());
        if (SSL_connect(tls_.get()) != 1) ADD_FAILURE() << "the TLS handshake through the tunnel failed";
    }

    // What of the bytes the connection takes without waiting.
    size_t sendSome(std::string_view bytes)
    {
        const ssize_t sent = ::send(socket_.native_handle(), bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        return sent > 0 ? static_cast<size_t>(sent) : 0;
    }
    int descriptor() { return socket_.native_handle(); }

    void send(std::string_view bytes)
    {
        if (!tls_) {
            asio::write(socket_, asio::buffer(bytes.data(), bytes.size()));
            return;
        }
        size_t written = 0;
        ASSERT_EQ(SSL_write_ex(tls_.get(), bytes.data(), bytes.size(), &written), 1);
    }

    // Sends nothing more, as `shutdown(SHUT_WR)` says (inside the tunnel a
    // close_notify first), and reads on.
    void finishSending()
    {
        if (tls_) SSL_shutdown(tls_.get());
        ::shutdown(socket_.native_handle(), SHUT_WR);
    }

    // Reads until `enough` holds of all that came, the connection ends or
    // the time is up.
    void readUntil(const std::function<bool(const std::string&)>& enough)
    {
        std::array<char, 65536> buffer{};
        while (!closed && !timedOut && !enough(received)) {
            if (tls_) {
                size_t got = 0;
                if (SSL_read_ex(tls_.get(), buffer.data(), buffer.size(), &got) == 1) {
                    received.append(buffer.data(), got);
                    continue;
                }
                const int error = SSL_get_error(tls_.get(), 0);
                timedOut = error == SSL_ERROR_WANT_READ;
                closed = !timedOut;
                continue;
            }
            const ssize_t got = ::recv(socket_.native_handle(), buffer.data(), buffer.size(), 0);
            if (got > 0) received.append(buffer.data(), static_cast<size_t>(got));
            else if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) timedOut = true;
            else closed = true;
        }
    }
    void readToEnd()
    {
        readUntil([](const std::string&) { return false; });
    }

    // The statuses of the answers that came, in order.
    std::vector<int64_t> statuses() const
    {
        HTTPMessageParser reader(HTTPMessageParser::Kind::response);
        std::vector<HTTPMessageParser::Event> events;
        if (reader.parse(received, events)) ADD_FAILURE() << "the client got an answer it can't read";
        std::vector<int64_t> out;
        for (const auto& event : events)
            if (event.type() == HTTPMessageParser::Event::Type::responseHead) out.push_back(event.response().status);
        return out;
    }

    std::string received;
    bool closed = false;
    bool timedOut = false;

private:
    struct FreeContext {
        void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
    };
    struct FreeTLS {
        void operator()(SSL* tls) const { SSL_free(tls); }
    };
    asio::io_context io_;
    tcp::socket socket_{io_};
    std::unique_ptr<SSL_CTX, FreeContext> context_;
    std::unique_ptr<SSL, FreeTLS> tls_;
};

void writePEM(const std::string& path, const std::function<int(BIO*)>& write)
{
    BIO* file = BIO_new_file(path.c_str(), "w");
    ASSERT_TRUE(file);
    EXPECT_EQ(write(file), 1);
    BIO_free(file);
}

// The same through the proxy's port ("Plain") and inside a TLS tunnel it
// decrypts to an origin of HTTPS ("Intercepted"). In a request, "{t}" is
// what comes before the path (the origin's address, or nothing inside the
// tunnel) and "{o}" is the origin's authority.
class ProxyFramingEitherWay : public ProxyFraming, public testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        if (!intercepted()) {
            ProxyFraming::SetUp();
            return;
        }
        // The origin's own authority, which the proxy trusts as a
        // corporate root would be; the client trusts Zentrol's.
        originCA.createTrusted(dir.file("origin-ca.pem"));
        ASSERT_EQ(ca.trust.trustAsRoot(*originCA.authority.installedCertificate()), KeychainStatus::success);
        const auto identity = originCA.authority.identity("localhost");
        ASSERT_TRUE(identity);
        writePEM(dir.file("origin.pem"), [&](BIO* file) { return PEM_write_bio_X509(file, (*identity)->certificate.get()); });
        writePEM(dir.file("origin.key"), [&](BIO* file) {
            return PEM_write_bio_PrivateKey(file, (*identity)->key.get(), nullptr, nullptr, 0, nullptr, nullptr);
        });
        startOrigin({dir.file("origin.pem"), dir.file("origin.key")});
        if (HasFatalFailure()) return;
        ca.createTrusted(dir.file("zentrol-ca.pem"));
        ProxyServer::Configuration config;
        config.canDecrypt = true;
        config.rules.sslProxying.emplace_back(UUID::random(), "localhost", true);
        startProxy(config);
    }

    bool intercepted() const { return GetParam(); }
    std::string originAuthority() const
    {
        return (intercepted() ? "localhost:" : "127.0.0.1:") + std::to_string(originPort);
    }
    std::string written(std::string text) const
    {
        const std::string before = intercepted() ? "" : "http://" + originAuthority();
        for (size_t at = text.find("{t}"); at != std::string::npos; at = text.find("{t}", at)) text.replace(at, 3, before);
        return replaced(text, originAuthority());
    }
    std::unique_ptr<Client> client()
    {
        if (!intercepted()) return std::make_unique<Client>(proxyPort, std::nullopt);
        return std::make_unique<Client>(proxyPort, std::pair{originAuthority(), dir.file("zentrol-ca.pem")});
    }

    // The finished flow of the path; the test fails without one.
    ProxyFlow finishedFlow(const std::string& path)
    {
        std::optional<ProxyFlow> found;
        EXPECT_TRUE(test::waitFor(*origin, [&] {
            std::lock_guard lock(mutex);
            for (const auto& [_, flow] : flows)
                if (flow.target.path == path && flow.state.isFinished()) found = flow;
            return found.has_value();
        })) << "no finished flow for " << path;
        return found.value_or(ProxyFlow());
    }
    std::vector<ProxyFlow> flowsUnder(const std::string& prefix)
    {
        std::lock_guard lock(mutex);
        std::vector<ProxyFlow> out;
        for (const auto& [_, flow] : flows)
            if (flow.target.path.starts_with(prefix)) out.push_back(flow);
        return out;
    }
    // The fields of each request of the path the origin saw, in order.
    std::vector<std::vector<std::pair<std::string, std::string>>> originHeadersAll(const std::string& path) const
    {
        const OriginLog log = readLog();
        std::vector<std::vector<std::pair<std::string, std::string>>> out;
        for (size_t i = 0; i < log.requests.size(); ++i)
            if (log.requests[i].path == path) out.push_back(log.headers[i]);
        return out;
    }
    std::vector<std::pair<std::string, std::string>> originHeadersOf(const std::string& path) const
    {
        const OriginLog log = readLog();
        for (size_t i = 0; i < log.requests.size(); ++i)
            if (log.requests[i].path == path) return log.headers[i];
        ADD_FAILURE() << "the origin never saw " << path;
        return {};
    }

    test::TestAuthority originCA;
};

INSTANTIATE_TEST_SUITE_P(BothWays, ProxyFramingEitherWay, testing::Bool(),
                         [](const auto& info) { return info.param ? "Intercepted" : "Plain"; });

// What the HAR export says of the flow.
nlohmann::json harEntry(const ProxyFlow& flow)
{
    const auto document = HARExporter::exportFlows({flow}, "test");
    EXPECT_TRUE(document);
    return nlohmann::json::parse(document.value_or("{}"))["log"]["entries"][0];
}

std::vector<std::pair<std::string, std::string>> harHeaders(const nlohmann::json& request)
{
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& field : request["headers"]) out.emplace_back(field["name"], field["value"]);
    return out;
}

std::vector<std::pair<std::string, std::string>> recordedHeaders(const ProxyFlow& flow)
{
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& field : flow.request->headers) out.emplace_back(field.name, field.value);
    return out;
}

std::vector<std::pair<std::string, std::string>> sorted(std::vector<std::pair<std::string, std::string>> fields)
{
    std::ranges::sort(fields);
    return fields;
}

// After a switch the origin gets every byte the client sent behind its
// offer, in order, as the new protocol's: a request there is not read, not
// recorded and not lost. What it sends comes back the same way.
TEST_P(ProxyFramingEitherWay, BytesBehindATakenOfferReachTheOriginAsTheNewProtocols)
{
    const std::string behind = written("GET {t}/upgrade/hidden HTTP/1.1\r\nHost: {o}\r\n\r\n") + "\x81\x05hello" +
                               written("POST {t}/upgrade/other HTTP/1.1\r\nHost: {o}\r\nContent-Length: 2\r\n\r\nok");
    const std::string later = "and later\r\n\r\n";
    auto c = client();
    c->send(written("GET {t}/upgrade/a HTTP/1.1\r\nHost: {o}\r\nConnection: upgrade\r\nUpgrade: foo/1\r\n\r\n") + behind);
    const std::string switching = "HTTP/1.1 101 Switching Protocols\r\nConnection: Upgrade\r\nUpgrade: foo/1\r\n\r\n";
    c->readUntil([&](const std::string& got) { return got.size() >= switching.size() + behind.size(); });
    c->send(later);
    c->readUntil([&](const std::string& got) { return got.size() >= switching.size() + behind.size() + later.size(); });
    EXPECT_EQ(c->received, switching + behind + later);
    c.reset();
    ASSERT_TRUE(test::waitFor(*origin, [&] { return !readLog().switched.empty(); })) << "the switched connection never ended";
    EXPECT_EQ(readLog().switched, std::vector<std::string>{behind + later});
    EXPECT_EQ(originSaw("/upgrade/"), (std::vector<Seen>{{"GET", "/upgrade/a", ""}}));
    const ProxyFlow switched = finishedFlow("/upgrade/a");
    EXPECT_EQ(switched.state, FlowState::completed());
    EXPECT_EQ(switched.status(), 101);
    EXPECT_EQ(flowsUnder("/upgrade/").size(), 1u) << "a request behind the offer was recorded";
}

// While the server has not answered an offer, the proxy keeps what the
// client sends behind it only up to a bound, and reads on after the switch:
// everything still reaches the origin, in order.
TEST_F(ProxyFraming, BytesBehindAnOfferBeyondWhatIsKeptWaitAndStillFollowTheSwitch)
{
    const std::string answerAfter = dir.file("answer-now");
    Client c(proxyPort, std::nullopt);
    c.send(replaced("GET http://{o}/upgrade/held HTTP/1.1\r\nHost: {o}\r\nConnection: upgrade\r\nUpgrade: foo/1\r\n"
                    "X-Answer-After: " + answerAfter + "\r\n\r\n",
                    authority()));
    // Until the proxy reads no more: far less than a proxy that kept it all
    // would take.
    constexpr size_t most = 64 * 1024 * 1024;
    std::string behind;
    std::string block(65536, '\0');
    while (behind.size() < most) {
        for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>((behind.size() + i) % 251);
        if (const size_t taken = c.sendSome(block); taken > 0) {
            behind.append(block, 0, taken);
            continue;
        }
        pollfd writable{c.descriptor(), POLLOUT, 0};
        if (::poll(&writable, 1, 500) == 0) break;
    }
    EXPECT_LT(behind.size(), most) << "the proxy kept reading what waits for the answer";
    test::writeFile(answerAfter, "");
    const std::string switching = "HTTP/1.1 101 Switching Protocols\r\nConnection: Upgrade\r\nUpgrade: foo/1\r\n\r\n";
    c.readUntil([&](const std::string& got) { return got.size() >= switching.size() + behind.size(); });
    EXPECT_EQ(c.received.size(), switching.size() + behind.size());
    EXPECT_TRUE(c.received == switching + behind) << "the bytes came back otherwise than sent";
}

// A switch the client didn't ask for gets a 502, and the client's next
// request never reaches the origin unread; the record says why.
TEST_P(ProxyFramingEitherWay, ASwitchTheClientDidNotAskForEndsWithA502)
{
    auto c = client();
    c->send(written("GET {t}/switch-unasked/a HTTP/1.1\r\nHost: {o}\r\n\r\n"
                    "GET {t}/switch-unasked/next HTTP/1.1\r\nHost: {o}\r\n\r\n"));
    c->readToEnd();
    EXPECT_TRUE(c->closed);
    EXPECT_EQ(c->statuses(), (std::vector<int64_t>{502}));
    ASSERT_TRUE(test::waitFor(*origin, [&] { return originIdle(); }));
    EXPECT_EQ(originSaw("/switch-unasked/"), (std::vector<Seen>{{"GET", "/switch-unasked/a", ""}}));
    EXPECT_EQ(originSaw("http://"), std::vector<Seen>{}) << "the next request passed unread";
    const std::string unasked = "The server switched to a protocol the client didn’t ask for.";
    EXPECT_EQ(finishedFlow("/switch-unasked/a").state, FlowState::failed(unasked));
    EXPECT_NE(c->received.find(unasked), std::string::npos) << c->received;
    EXPECT_EQ(flowsUnder("/switch-unasked/").size(), 1u);
}

// The origin answers before a body ends: the flow says the body was cut and
// holds what the origin got of it, and so do the exports; the client's
// next request goes on a connection of its own.
TEST_P(ProxyFramingEitherWay, ARequestBodyAnEarlyAnswerCutIsRecordedAsTheOriginGotIt)
{
    auto c = client();
    c->send(written("POST {t}/early/a HTTP/1.1\r\nHost: {o}\r\nContent-Length: 445\r\n\r\n0123456789"));
    c->readUntil([](const std::string& got) { return got.find("\r\n\r\n") != std::string::npos; });
    c->send(std::string(435, 'x') + written("GET {t}/then/b HTTP/1.1\r\nHost: {o}\r\n\r\n"));
    c->readUntil([&](const std::string&) { return c->statuses().size() == 2; });
    EXPECT_EQ(c->statuses(), (std::vector<int64_t>{413, 200}));
    ASSERT_TRUE(test::waitFor(*origin, [&] { return originSaw("/early/").size() == 1; }));
    const Seen got = originSaw("/early/").front();
    EXPECT_EQ(got.body, "0123456789") << "the client's write came to the proxy in pieces";
    const ProxyFlow cut = finishedFlow("/early/a");
    EXPECT_EQ(cut.state, FlowState::completed());
    EXPECT_TRUE(cut.requestBodyCut);
    EXPECT_EQ(cut.requestBodySize, static_cast<int64_t>(got.body.size()));
    EXPECT_EQ(cut.requestBody, got.body);
    EXPECT_FALSE(finishedFlow("/then/b").requestBodyCut);

    const auto entry = harEntry(cut);
    EXPECT_EQ(entry["request"]["bodySize"], got.body.size());
    EXPECT_EQ(entry["request"]["postData"]["text"], got.body);
    EXPECT_EQ(entry["request"]["comment"], "Body cut short: the exchange ended before it did");
    EXPECT_EQ(harHeaders(entry["request"]), originHeadersOf("/early/a"));
    const std::string curl = CurlExporter::command(cut);
    EXPECT_NE(curl.find("--data-raw '" + got.body + "'"), std::string::npos) << curl;
    EXPECT_NE(curl.find(fmt::format("\n# The request’s body was cut short after {} bytes, and no command can send a "
                                    "body that stops part way",
                                    got.body.size())),
              std::string::npos)
        << curl;
}

// A client that ends its side after whole requests, as `printf … | nc -N`
// does, gets every answer, then the proxy closes the connection.
TEST_P(ProxyFramingEitherWay, AClientThatHalfClosesAfterItsRequestsGetsItsAnswers)
{
    auto c = client();
    c->send(written("GET {t}/half/a HTTP/1.1\r\nHost: {o}\r\n\r\n"
                    "POST {t}/half/b HTTP/1.1\r\nHost: {o}\r\nContent-Length: 2\r\n\r\nok"));
    c->finishSending();
    c->readToEnd();
    EXPECT_TRUE(c->closed) << "the proxy kept the connection";
    EXPECT_FALSE(c->timedOut);
    EXPECT_EQ(c->statuses(), (std::vector<int64_t>{200, 200}));
    EXPECT_NE(c->received.find("seen /half/b"), std::string::npos) << c->received;
    EXPECT_EQ(originSaw("/half/"), (std::vector<Seen>{{"GET", "/half/a", ""}, {"POST", "/half/b", "ok"}}));
    EXPECT_EQ(finishedFlow("/half/a").state, FlowState::completed());
    EXPECT_EQ(finishedFlow("/half/b").state, FlowState::completed());
    EXPECT_TRUE(test::waitFor(*origin, [&] { return originIdle(); })) << "the proxy kept its connection to the origin";
}

// An HTTP/1.0 client's expectation and offer to switch stay with the
// proxy: the origin gets neither, and neither the record nor an export
// says they were sent.
TEST_P(ProxyFramingEitherWay, WhatAnHTTP10ClientsHeadAsksOfNoInterimAnswerIsNeitherSentNorRecorded)
{
    auto c = client();
    c->send(written("POST {t}/interim/a HTTP/1.0\r\nHost: {o}\r\nExpect: 100-continue\r\nUpgrade: foo/1\r\n"
                    "Content-Type: text/plain\r\nContent-Length: 2\r\n\r\nok"));
    c->readToEnd();
    EXPECT_EQ(c->statuses(), (std::vector<int64_t>{200}));
    const ProxyFlow flow = finishedFlow("/interim/a");
    const auto sent = originHeadersOf("/interim/a");
    std::vector<std::pair<std::string, std::string>> recorded;
    for (const auto& field : flow.request->headers) recorded.emplace_back(field.name, field.value);
    EXPECT_EQ(recorded, sent);
    EXPECT_EQ(harHeaders(harEntry(flow)["request"]), sent);
    const std::string curl = CurlExporter::command(flow);
    EXPECT_EQ(curl.find("Expect"), std::string::npos) << curl;
    EXPECT_EQ(curl.find("Upgrade"), std::string::npos) << curl;
    EXPECT_NE(curl.find("-H 'Content-Type: text/plain'"), std::string::npos) << curl;
    for (const auto& [name, value] : sent) {
        EXPECT_NE(name, "Expect");
        EXPECT_NE(name, "Upgrade");
    }
}

// What the proxy drops of a head (the connection's own fields, those its
// Connection field names, an expectation that names itself so) is in no
// record and no export, and framing fields are as the origin got them: the
// recorded fields, the HAR's and those of the curl command, run for real
// against the origin, are the fields the origin got through the proxy.
TEST_P(ProxyFramingEitherWay, TheRecordAndEveryExportHoldTheFieldsTheOriginGot)
{
    const std::string common = "User-Agent: probe/1\r\nAccept: */*\r\n";
    struct Case {
        std::string path;
        std::string request;  // after the request line and Host
        std::string body;     // as the origin reads it
    };
    const std::vector<Case> cases{
        {"/fields/expect",
         "Connection: expect\r\nExpect: 100-continue\r\nContent-Type: text/plain\r\nContent-Length: 2\r\n\r\nok", "ok"},
        {"/fields/hop",
         "Connection: x-hop, keep-alive\r\nX-Hop: 1\r\nProxy-Connection: keep-alive\r\nKeep-Alive: timeout=5\r\n"
         "TE: trailers\r\nTrailer: X-T\r\nX-Kept: 1\r\n\r\n",
         ""},
        {"/fields/chunked",
         "Content-Type: text/plain\r\nTransfer-Encoding: chunked\r\nContent-Length: 3\r\n\r\n5\r\nhello\r\n0\r\n\r\n",
         "hello"},
        {"/fields/lengths", "Content-Type: text/plain\r\nContent-Length: 2, 2\r\n\r\nok", "ok"},
    };
    std::string requests;
    for (const Case& c : cases)
        requests += written((c.body.empty() ? "GET {t}" : "POST {t}") + c.path + " HTTP/1.1\r\nHost: {o}\r\n") + common +
                    c.request;
    auto client = this->client();
    client->send(requests);
    client->readUntil([&](const std::string&) { return client->statuses().size() == cases.size(); });
    ASSERT_EQ(client->statuses(), std::vector<int64_t>(cases.size(), 200));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const ProxyFlow flow = finishedFlow(c.path);
        const auto sent = originHeadersOf(c.path);
        for (const auto& [name, value] : sent) {
            EXPECT_NE(name, "Expect");
            EXPECT_NE(name, "X-Hop");
            EXPECT_NE(name, "Connection");
            EXPECT_NE(name, "Proxy-Connection");
            EXPECT_NE(name, "Keep-Alive");
            EXPECT_NE(name, "TE");
            EXPECT_NE(name, "Trailer");
        }
        EXPECT_EQ(recordedHeaders(flow), sent) << "the record";
        EXPECT_EQ(harHeaders(harEntry(flow)["request"]), sent) << "the HAR";
        EXPECT_EQ(flow.requestBody, c.body);

        // The command as a user would paste it, straight to the origin.
        const std::string command = CurlExporter::command(flow);
        test::writeFile(dir.file("repeat.sh"), "CURL_CA_BUNDLE=" + dir.file("origin-ca.pem") + " " + command + "\n");
        const ToolResult ran = test::runProgram("/bin/sh", {dir.file("repeat.sh")});
        EXPECT_EQ(ran.exitCode, 0) << command << "\n" << ran.standardError;
        std::vector<std::vector<std::pair<std::string, std::string>>> both;
        ASSERT_TRUE(test::waitFor(*origin, [&] { return (both = originHeadersAll(c.path)).size() == 2; })) << command;
        EXPECT_EQ(sorted(both[1]), sorted(sent)) << command;
        const auto bodies = originSaw(c.path);
        ASSERT_EQ(bodies.size(), 2u);
        EXPECT_EQ(bodies[1], bodies[0]) << command;
    }
}

// A switch before the declared body ended: every byte still reaches the
// origin in order, and the flow, its HAR entry and its curl command say the
// body was cut at what came before the switch. So with the body held back
// for a 100 the origin never sends.
TEST_P(ProxyFramingEitherWay, ABodyASwitchEndedIsRecordedCutAtWhatCameBeforeIt)
{
    struct Case {
        std::string name;
        std::string path;
        std::string head;
        std::string before;  // of the body, before the answer
        std::string after;   // sent as the new protocol's
    };
    const std::string switching = "HTTP/1.1 101 Switching Protocols\r\nConnection: Upgrade\r\nUpgrade: foo/1\r\n\r\n";
    for (const Case& c : std::vector<Case>{
             {"10 of 100 bytes", "/switch-early/a", "Content-Length: 100\r\n", "0123456789", std::string(90, 'x')},
             {"a body held back for a 100", "/switch-early/b", "Expect: 100-continue\r\nContent-Length: 10\r\n", "",
              "0123456789"},
         }) {
        SCOPED_TRACE(c.name);
        auto client = this->client();
        client->send(written("POST {t}" + c.path + " HTTP/1.1\r\nHost: {o}\r\nConnection: upgrade\r\nUpgrade: foo/1\r\n") +
                     c.head + "\r\n" + c.before);
        client->readUntil([&](const std::string& got) { return got.size() >= switching.size() + c.before.size(); });
        client->send(c.after);
        client->readUntil([&](const std::string& got) { return got.size() >= switching.size() + c.before.size() + c.after.size(); });
        EXPECT_EQ(client->received, switching + c.before + c.after) << "the origin's echo";
        client.reset();
        ASSERT_TRUE(test::waitFor(*origin, [&] { return originIdle(); }));
        EXPECT_EQ(readLog().switched.back(), c.before + c.after) << "what reached the origin behind the head";

        const ProxyFlow flow = finishedFlow(c.path);
        EXPECT_EQ(flow.status(), 101);
        EXPECT_TRUE(flow.requestBodyCut);
        EXPECT_EQ(flow.requestBody, c.before);
        EXPECT_EQ(flow.requestBodySize, static_cast<int64_t>(c.before.size()));
        const auto entry = harEntry(flow);
        EXPECT_EQ(entry["request"]["bodySize"], c.before.size());
        EXPECT_EQ(entry["request"]["comment"], "Body cut short: the exchange ended before it did");
        const std::string curl = CurlExporter::command(flow);
        const std::string said =
            c.before.empty()
                ? "\n# The request’s body was cut short before any of it came, and no command can send a body that "
                  "stops part way: this command sends none of it."
                : fmt::format("\n# The request’s body was cut short after {} bytes, and no command can send a body "
                              "that stops part way: this command sends those bytes as a whole body.",
                              c.before.size());
        EXPECT_TRUE(curl.ends_with(said)) << curl;
    }
}

// Inside a tunnel the proxy decrypts, a client that sends plain HTTP, or
// one that ends the handshake with an alert, reaches nothing and leaves a
// failed flow that says why; a tunnel passed through untouched carries the
// same plain request to the origin.
TEST_P(ProxyFramingEitherWay, ATunnelWhoseClientSpeaksNoTLSSaysSo)
{
    const std::string request = "GET /no-tls/a HTTP/1.1\r\nHost: " + originAuthority() + "\r\n\r\n";
    const auto tunnelFlows = [&] {
        std::lock_guard lock(mutex);
        std::vector<ProxyFlow> out;
        for (const auto& [_, flow] : flows)
            if (flow.request->isConnect()) out.push_back(flow);
        return out;
    };
    {
        Client c(proxyPort, std::nullopt);
        c.send("CONNECT " + originAuthority() + " HTTP/1.1\r\nHost: " + originAuthority() + "\r\n\r\n" + request);
        if (!intercepted()) {
            c.readUntil([](const std::string& got) { return got.find("seen /no-tls/a") != std::string::npos; });
            EXPECT_NE(c.received.find("seen /no-tls/a"), std::string::npos) << c.received;
            ASSERT_EQ(tunnelFlows().size(), 1u);
            EXPECT_EQ(tunnelFlows().front().state, FlowState::tunnelled());
            return;
        }
        c.readToEnd();
        EXPECT_TRUE(c.closed) << "the proxy kept a tunnel that carries no TLS";
        EXPECT_EQ(c.received, "HTTP/1.1 200 Connection Established\r\n\r\n");
    }
    const std::string noTLS = "The client sent no TLS inside the tunnel.";
    ASSERT_TRUE(test::waitFor(*origin, [&] {
        const auto tunnels = tunnelFlows();
        return tunnels.size() == 1 && tunnels.front().state.kind == FlowState::Kind::failed;
    })) << "the tunnel's flow never said its TLS failed";
    EXPECT_EQ(tunnelFlows().front().state, FlowState::failed(noTLS));
    EXPECT_TRUE(originSaw("/no-tls/").empty()) << "the plain request reached the origin";

    // A client that doesn't trust the certificate ends the handshake with
    // an alert, whose own words the flow keeps.
    {
        asio::io_context io;
        tcp::socket socket(io);
        socket.connect({asio::ip::address_v4::loopback(), proxyPort});
        asio::write(socket, asio::buffer("CONNECT " + originAuthority() + " HTTP/1.1\r\n\r\n"));
        std::string head;
        char byte = 0;
        while (!head.ends_with("\r\n\r\n") && ::recv(socket.native_handle(), &byte, 1, 0) == 1) head += byte;
        ASSERT_TRUE(head.starts_with("HTTP/1.1 200 ")) << head;
        SSL_CTX* context = SSL_CTX_new(TLS_client_method());
        SSL_CTX_load_verify_locations(context, dir.file("origin-ca.pem").c_str(), nullptr);
        SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
        SSL* tls = SSL_new(context);
        SSL_set_tlsext_host_name(tls, "localhost");
        SSL_set_fd(tls, socket.native_handle());
        EXPECT_NE(SSL_connect(tls), 1) << "a certificate of Zentrol's passed for the origin's";
        SSL_free(tls);
        SSL_CTX_free(context);
    }
    ASSERT_TRUE(test::waitFor(*origin, [&] {
        const auto tunnels = tunnelFlows();
        return tunnels.size() == 2 && std::ranges::all_of(tunnels, [](const ProxyFlow& flow) {
                   return flow.state.kind == FlowState::Kind::failed;
               });
    })) << "the second tunnel's flow never said its TLS failed";
    const std::string alert = "The TLS handshake with the client failed (tlsv1 alert unknown ca).";
    EXPECT_EQ(tunnelFlows().back().state, FlowState::failed(alert));
}

// A client that ends its side inside a tunnel the proxy passes through
// untouched has that end passed on: the origin reads it, answers what came
// before it and closes, and so the client's connection closes too.
TEST_F(ProxyFraming, AClientsHalfCloseInsideATunnelReachesTheOrigin)
{
    Client c(proxyPort, std::nullopt);
    c.send(replaced("CONNECT {o} HTTP/1.1\r\nHost: {o}\r\n\r\nGET /tunnel-half/a HTTP/1.1\r\nHost: {o}\r\n\r\n",
                    authority()));
    // At once, before anything came back: the answer is still to come.
    c.finishSending();
    c.readToEnd();
    EXPECT_TRUE(c.closed) << "the origin never heard the client's end";
    EXPECT_FALSE(c.timedOut);
    EXPECT_NE(c.received.find("seen /tunnel-half/a"), std::string::npos) << c.received;
    EXPECT_TRUE(test::waitFor(*origin, [&] { return originIdle(); }));
}

}  // namespace
}  // namespace zentrol::framing
