// The inspector store on the GUI thread, with its server on loopback and the
// networksetup stand-in behind its system proxy controller.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QThreadPool>
#include <QTimer>

#include <dlfcn.h>
#include <malloc.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <functional>
#include <future>
#include <atomic>
#include <thread>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "Zentrol/TrafficEngine/ProxySession.h"
#include "Zentrol/TrafficEngine/SystemProxyLaunchRecovery.h"
#include "Zentrol/TrafficEngine/TrafficInspectorStore.h"
#include "core/common/SettingsKeys.h"
#include "core/common/UUID.h"
#include "core/traffic/ProxyRulesFile.h"
#include "platform/linux/LinuxProcessReader.h"
#include "platform/linux/LinuxToolRunner.h"
#include "platform/linux/SocketOwnerIndex.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/PipeWaitWatch.h"
#include "tests/traffic/StandInTools.h"
#include "tests/traffic/TrafficTestSupport.h"

namespace zentrol {
namespace {

using Phase = TrafficInspectorStore::Phase;
using test::freePort;
using test::runProgram;
using test::waitFor;

ProxyFlow syntheticFlow(int64_t id, FlowState state = FlowState::completed())
{
    HTTPRequestHead head;
    head.method = "GET";
    head.target = "/";
    head.version = "HTTP/1.1";
    ProxyFlow flow(id, ProxyTarget{"http", "example.test", 80, "/"}, head, std::move(state),
                   Date::fromTimeIntervalSince1970(1'700'000'000));
    return flow;
}

class InspectorStore : public testing::Test {
protected:
    // The quit hook holds this test's controller and store. A client lookup
    // still running on the pool reads `owners`, so it ends before they go.
    void TearDown() override
    {
        SystemProxyLaunchRecovery::resetForTesting();
        store_.reset();
        QThreadPool::globalInstance()->waitForDone();
    }

    std::unique_ptr<TrafficInspectorStore> makeStore()
    {
        TrafficInspectorStore::Services services;
        services.settings = &settings;
        services.authority = &ca.authority;
        services.proxies = &proxies;
        services.hostName = [] { return std::string("Test Machine"); };
        services.applicationName = applicationName;
        services.socketOwners = &owners;
        return std::make_unique<TrafficInspectorStore>(std::move(services));
    }

    TrafficInspectorStore& store()
    {
        if (!store_) store_ = makeStore();
        return *store_;
    }

    // Manual capture on a free port; returns the port.
    int64_t startManual()
    {
        store().setMode(CaptureMode::manual);
        store().setPort(freePort());
        store().start();
        EXPECT_TRUE(waitFor([&] { return store().phase() == Phase::running; })) << store().errorMessage().value_or("");
        return store().port();
    }

    std::string proxyURL() { return "http://127.0.0.1:" + std::to_string(store().port()); }

    // curl through manual capture to an origin that answers only once the
    // store has named the client (or after 15 s), so the connection is still
    // open when the lookup looks for its process.
    // `presentAtStart` gets every pid that ran as capture started;
    // `beforeClient` runs once capture has started, before curl does.
    ToolResult heldRequest(const std::string& body, std::unordered_set<int32_t>* presentAtStart = nullptr,
                           const std::function<void()>& beforeClient = {})
    {
        std::atomic<bool> named = false;
        test::TestOrigin origin({}, [&](const std::string&) {
            for (int i = 0; i < 1500 && !named; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            return body;
        });
        LinuxProcessReader processes;
        const auto listPIDs = [&] {
            if (!presentAtStart) return;
            for (const int32_t pid : processes.listAllPIDs()) presentAtStart->insert(pid);
        };
        // Before and after: the start notes what runs in between.
        listPIDs();
        startManual();
        listPIDs();
        if (beforeClient) beforeClient();
        ToolResult result;
        std::atomic<bool> done = false;
        std::thread client([&] {
            result = runProgram("curl", {"-sS", "-o", "/dev/null", "-x", proxyURL(),
                                         "http://127.0.0.1:" + std::to_string(origin.port()) + "/held"});
            done = true;
        });
        EXPECT_TRUE(waitFor([&] {
            const auto flow = store().flows().flow(1);
            return flow && flow->appName;
        }));
        named = true;
        EXPECT_TRUE(waitFor([&] { return done.load(); }));
        client.join();
        return result;
    }

    test::ScopedZentrolHome home;
    test::TestAuthority ca;
    InMemorySettingsStore settings;
    test::StandInTools tools;
    SystemProxyController proxies{tools, test::StandInTools::table(), ca.authority.inspectorFolder()};
    std::function<std::optional<std::string>(int32_t)> applicationName;
    SocketOwnerIndex owners{SystemClock::shared()};
    std::unique_ptr<TrafficInspectorStore> store_;
};

TEST_F(InspectorStore, ReadsItsSettingsTheWayTheAppStoresThem)
{
    struct Case {
        const char* name;
        std::optional<PlistValue> port;
        std::optional<PlistValue> mode;
        int64_t expectedPort;
        CaptureMode expectedMode;
    };
    const std::vector<Case> cases{
        {"nothing stored", std::nullopt, std::nullopt, 9093, CaptureMode::automatic},
        {"below the range", PlistValue::integer(1023), PlistValue::string("manual"), 9093, CaptureMode::manual},
        {"above the range", PlistValue::integer(70000), PlistValue::string("Manual"), 9093, CaptureMode::automatic},
        {"lowest", PlistValue::integer(1024), PlistValue::string("automatic"), 1024, CaptureMode::automatic},
        {"highest", PlistValue::integer(65535), PlistValue::string("anything"), 65535, CaptureMode::automatic},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        settings.remove(SettingsKeys::inspectorPort);
        settings.remove(SettingsKeys::inspectorMode);
        if (c.port) settings.set(SettingsKeys::inspectorPort, *c.port);
        if (c.mode) settings.set(SettingsKeys::inspectorMode, *c.mode);
        const auto made = makeStore();
        EXPECT_EQ(made->port(), c.expectedPort);
        EXPECT_EQ(made->mode(), c.expectedMode);
        // Creation writes all three keys back.
        EXPECT_EQ(settings.integerValue(SettingsKeys::inspectorPort), c.expectedPort);
        EXPECT_EQ(settings.stringValue(SettingsKeys::inspectorMode), std::string(rawValue(c.expectedMode)));
        EXPECT_EQ(settings.exactBool(SettingsKeys::inspectorAllowLAN), std::optional<bool>(false));
    }
}

TEST_F(InspectorStore, WritesTheRulesFileOnEveryAssignment)
{
    auto rules = store().rules();
    rules.sslProxying.emplace_back(UUID::random(), "api.example.test", true);
    store().setRules(rules);
    const auto stored = ProxyRulesFile::read(test::readFile(store().rulesFilePath()));
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, rules);
    // A new store reads them back.
    store_.reset();
    EXPECT_EQ(store().rules(), rules);
}

TEST_F(InspectorStore, KeepsAnUnreadableRulesFileAsideAndSaysSo)
{
    ca.authority.createInspectorFolder();
    const std::string path = ca.authority.inspectorFolder() + "/rules.json";
    // Every key but one.
    auto json = nlohmann::json::parse(ProxyRulesFile::write(ProxyRuleSet{}));
    json.erase("mapRemoteEnabled");
    const std::string text = json.dump();
    test::writeFile(path, text);

    EXPECT_EQ(store().rules(), ProxyRuleSet{});
    EXPECT_EQ(store().errorMessage(),
              std::optional<std::string>("Zentrol couldn’t read its inspector rules and is using the default rules. The "
                                         "rules file lacks the key “mapRemoteEnabled”. It was kept as "
                                         "“rules.json.unreadable”."));
    EXPECT_EQ(test::readFile(path + ".unreadable"), text);
    EXPECT_FALSE(std::filesystem::exists(path));

    // The next launch finds no file and the copy untouched; the user's
    // first edit writes a fresh one.
    store_.reset();
    EXPECT_EQ(store().errorMessage(), std::nullopt);
    EXPECT_EQ(test::readFile(path + ".unreadable"), text);
}

// A pipe in the rules file's place is not waited on for a writer: kept as it
// is, and the defaults used.
TEST_F(InspectorStore, KeepsAPipeInTheRulesFilesPlaceAsideWithoutWaitingOnIt)
{
    ca.authority.createInspectorFolder();
    const std::string path = ca.authority.inspectorFolder() + "/rules.json";
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    const test::PipeWaitWatch pipeWatch({path, path + ".unreadable"});
    EXPECT_EQ(store().rules(), ProxyRuleSet{});
    EXPECT_EQ(store().errorMessage(),
              std::optional<std::string>("Zentrol couldn’t read its inspector rules and is using the default rules. "
                                         "Couldn’t read “" + path + "”: it isn’t a regular file. It was kept as "
                                         "“rules.json.unreadable”."));
    EXPECT_TRUE(std::filesystem::is_fifo(std::filesystem::symlink_status(path + ".unreadable")));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(path)));
    EXPECT_FALSE(pipeWatch.someoneWaited()) << "it waited on the pipe in the file's place";
}

TEST_F(InspectorStore, ConfiguresTheServerFromItsFields)
{
    store().setAllowLAN(true);
    EXPECT_FALSE(store().configuration().allowLAN);
    store().setMode(CaptureMode::manual);
    EXPECT_TRUE(store().configuration().allowLAN);
    store().setThrottle(ThrottlePreset::custom);
    EXPECT_EQ(store().configuration().throttle, std::nullopt);
    store().setThrottle(ThrottlePreset::edge);
    EXPECT_EQ(store().configuration().throttle, profile(ThrottlePreset::edge));
    EXPECT_FALSE(store().configuration().canDecrypt);
}

TEST_F(InspectorStore, RefusesAPortOutsideTheRange)
{
    store().setPort(80);
    store().start();
    EXPECT_EQ(store().phase(), Phase::stopped);
    EXPECT_EQ(store().errorMessage(), std::optional<std::string>("Choose a port between 1024 and 65535."));
}

TEST_F(InspectorStore, ManualCaptureRecordsFlowsAndFindsTheClientApp)
{
    const std::string body(600000, 'x');
    const auto result = heldRequest(body);
    ASSERT_TRUE(result.succeeded()) << result.standardError;
    ASSERT_TRUE(waitFor([&] {
        const auto flow = store().flows().flow(1);
        return flow && flow->state == FlowState::completed();
    }));
    const auto flow = *store().flows().flow(1);
    EXPECT_EQ(flow.appName, std::optional<std::string>("curl"));
    EXPECT_TRUE(flow.pid);
    EXPECT_EQ(flow.responseBodySize, static_cast<int64_t>(body.size()));

    store().stop();
    ASSERT_TRUE(waitFor([&] { return store().phase() == Phase::stopped; }));
    EXPECT_EQ(store().errorMessage(), std::nullopt);
    // Flows survive a stop.
    EXPECT_TRUE(store().flows().flow(1));
}

TEST_F(InspectorStore, NamesTheClientByItsDesktopApplicationFirst)
{
    std::atomic<int32_t> asked = 0;
    applicationName = [&](int32_t pid) -> std::optional<std::string> {
        asked = pid;
        return std::string("Terminal Downloads");
    };
    ASSERT_TRUE(heldRequest("done").succeeded());
    const auto flow = *store().flows().flow(1);
    EXPECT_EQ(flow.appName, std::optional<std::string>("Terminal Downloads"));
    EXPECT_EQ(flow.pid, std::optional<int32_t>(asked.load()));
}

// The fault: the first client of a capture was looked for through every
// process's open files, which on a busy machine took longer than its answer
// was held, so a client like curl had gone and stayed unnamed. Capture now
// notes what runs as it starts, and a client started after is found among
// the new processes alone.
TEST_F(InspectorStore, TheFirstClientOfACaptureIsFoundWithoutReadingEveryProcess)
{
    ASSERT_TRUE(heldRequest("done").succeeded());
    const auto flow = *store().flows().flow(1);
    EXPECT_EQ(flow.appName, std::optional<std::string>("curl"));
    ASSERT_TRUE(flow.pid);
    EXPECT_EQ(owners.fullScans(), 0);
}

// Pids wrap on a busy machine: a client given the pid of a process that ran
// as capture started is found in its own files all the same, at once,
// rather than left unnamed until a pass over every process is due.
TEST_F(InspectorStore, AClientGivenThePidOfAProcessThatRanAsCaptureStartedIsNamedAtOnce)
{
    if (::geteuid() != 0) GTEST_SKIP() << "Only root can hand the next process a pid of its choice: run the test as root.";
    test::TestOrigin origin({}, [](const std::string&) { return std::string("done"); });
    // Processes that run as capture starts, each of whose pids a client may take.
    std::vector<std::optional<test::ChildProcess>> ran(8);
    for (auto& process : ran) {
        process.emplace(std::vector<std::string>{"sleep", "600"});
        ASSERT_TRUE(process->started());
    }
    const int64_t port = startManual();
    // It waits a moment before it connects, so one that missed the pid can
    // be ended unseen.
    const std::string client = "import socket, time\n"
                               "time.sleep(1)\n"
                               "s = socket.create_connection(('127.0.0.1', " + std::to_string(port) + "))\n"
                               "s.sendall(b'GET http://127.0.0.1:" + std::to_string(origin.port()) +
                               "/wrapped HTTP/1.1\\r\\nHost: 127.0.0.1\\r\\n\\r\\n')\n"
                               "time.sleep(60)\n";
    std::optional<test::ChildProcess> python;
    pid_t taken = 0;
    for (auto& process : ran) {
        const pid_t pid = process->pid();
        process.reset();
        python.emplace(std::vector<std::string>{"python3", "-c", client}, std::nullopt, -1, pid);
        if (python->started() && python->pid() == pid) {
            taken = pid;
            break;
        }
        python.reset();
    }
    if (!taken) GTEST_SKIP() << "Other processes of this machine started first and took each pid.";
    ASSERT_TRUE(waitFor([&] {
        const auto flow = store().flows().flow(1);
        return flow && flow->pid;
    })) << "the client was not named";
    EXPECT_EQ(store().flows().flow(1)->pid, std::optional<int32_t>(taken));
    EXPECT_EQ(store().flows().flow(1)->appName, std::optional<std::string>("python3"));
    EXPECT_EQ(owners.fullScans(), 0) << "found only by a pass over every process";
}

// A client that keeps its connection: the first exchange names it from the
// kernel, the later ones take that name without another look through the
// processes, and no program is started for any of them.
TEST_F(InspectorStore, NamesAKeptAliveConnectionOnce)
{
    test::TestOrigin origin({}, [](const std::string&) { return std::string("done"); });
    const int64_t port = startManual();
    const std::string request = "GET http://127.0.0.1:" + std::to_string(origin.port()) +
                                "/again HTTP/1.1\\r\\nHost: 127.0.0.1:" + std::to_string(origin.port()) + "\\r\\n\\r\\n";
    // Two requests on one connection, a second apart, then it stays open.
    const std::string client = "import socket, time\n"
                               "s = socket.create_connection(('127.0.0.1', " + std::to_string(port) + "))\n"
                               "for i in range(2):\n"
                               "    s.sendall(b'" + request + "')\n"
                               "    got = b''\n"
                               "    while b'done' not in got: got += s.recv(4096)\n"
                               "    time.sleep(1)\n"
                               "time.sleep(60)\n";
    test::ChildProcess python({"python3", "-c", client});
    ASSERT_TRUE(python.started());
    ASSERT_TRUE(waitFor([&] {
        const auto flow = store().flows().flow(1);
        return flow && flow->pid;
    }));
    const int scans = owners.processScans();
    ASSERT_TRUE(waitFor([&] {
        const auto flow = store().flows().flow(2);
        return flow && flow->pid;
    }));
    EXPECT_EQ(store().flows().flow(2)->pid, std::optional<int32_t>(python.pid()));
    EXPECT_EQ(store().flows().flow(2)->appName, store().flows().flow(1)->appName);
    EXPECT_EQ(owners.processScans(), scans) << "the second exchange read no process's files";
    EXPECT_EQ(store().flows().flow(1)->clientPort, store().flows().flow(2)->clientPort);
}

// A connection that ends takes its name along: another one from the same
// port, held by another process, is named afresh.
TEST_F(InspectorStore, AClosedConnectionsNameIsNotGivenToTheNextOnItsPort)
{
    test::TestOrigin origin({}, [](const std::string&) { return std::string("done"); });
    const int64_t port = startManual();
    const int64_t clientPort = freePort();
    const std::string target = "http://127.0.0.1:" + std::to_string(origin.port()) + "/again";
    const std::string host = "127.0.0.1:" + std::to_string(origin.port());
    const std::string script = "import socket, sys, time\n"
                               "s = socket.socket()\n"
                               "s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)\n"
                               "s.bind(('127.0.0.1', " + std::to_string(clientPort) + "))\n"
                               "s.connect(('127.0.0.1', " + std::to_string(port) + "))\n"
                               "def ask(close):\n"
                               "    s.sendall(b'GET " + target + " HTTP/1.1\\r\\nHost: " + host + "\\r\\n' +\n"
                               "              (b'Connection: close\\r\\n' if close else b'') + b'\\r\\n')\n"
                               "    got = b''\n"
                               "    while b'done' not in got: got += s.recv(4096)\n"
                               "if sys.argv[1] == 'first':\n"
                               "    ask(False)\n"
                               "    time.sleep(1)\n"
                               "    ask(True)\n"
                               "    while s.recv(4096): pass\n"
                               "    s.close()\n"
                               "else:\n"
                               "    ask(False)\n"
                               "    time.sleep(60)\n";
    test::ChildProcess first({"python3", "-c", script, "first"});
    ASSERT_TRUE(first.started());
    ASSERT_TRUE(waitFor([&] {
        const auto flow = store().flows().flow(1);
        return flow && flow->pid;
    }));
    const int scans = owners.processScans();
    ASSERT_TRUE(waitFor([&] {
        const auto flow = store().flows().flow(2);
        return flow && flow->state == FlowState::completed() && flow->pid;
    }));
    EXPECT_EQ(store().flows().flow(2)->pid, std::optional<int32_t>(first.pid()));
    EXPECT_EQ(owners.processScans(), scans) << "the connection's second exchange took its first one's name";
    // The proxy closes the connection after the second exchange.
    ASSERT_TRUE(waitFor([&] { return store().namedConnectionCount() == 0; }));
    // Until the first client closes its end, the same two ends can't connect
    // again: the second's connect would fail.
    ASSERT_TRUE(waitFor([&] { return first.exited(); }));

    test::ChildProcess second({"python3", "-c", script, "second"});
    ASSERT_TRUE(second.started());
    ASSERT_TRUE(waitFor([&] {
        const auto flow = store().flows().flow(3);
        return flow && flow->pid;
    }));
    const auto flow = *store().flows().flow(3);
    EXPECT_EQ(flow.clientPort, store().flows().flow(1)->clientPort);
    EXPECT_EQ(flow.pid, std::optional<int32_t>(second.pid()));
    EXPECT_NE(flow.pid, std::optional<int32_t>(first.pid()));
    EXPECT_EQ(store().namedConnectionCount(), 1u);
}

TEST_F(InspectorStore, ABurstOfFlowsCostsOneClientLookup)
{
    int runs = 0;
    QObject::connect(&store(), &TrafficInspectorStore::clientLookupFinished, [&] { ++runs; });
    for (int64_t id = 1; id <= 20; ++id) {
        auto flow = syntheticFlow(id);
        flow.clientPort = static_cast<uint16_t>(40000 + id);
        store().ingest(flow);
    }
    ASSERT_TRUE(waitFor([&] { return runs == 1; }));
    // A flow arriving after the batch was taken starts the next one.
    auto late = syntheticFlow(21);
    late.clientPort = 41000;
    store().ingest(late);
    ASSERT_TRUE(waitFor([&] { return runs == 2; }));
    EXPECT_FALSE(waitFor([&] { return runs > 2; }, std::chrono::milliseconds(400)));
    // Nobody holds those ports: no flow is given a process.
    for (int64_t id = 1; id <= 21; ++id) EXPECT_FALSE(store().flows().flow(id)->pid);
}

TEST_F(InspectorStore, HoldsAFlowAtABreakpointUntilResumed)
{
    test::TestOrigin origin;
    auto rules = store().rules();
    const std::string url = "http://127.0.0.1:" + std::to_string(origin.port()) + "/held";
    rules.breakpoints.emplace_back(UUID::random(), true, url, std::nullopt, true, false);
    store().setRules(rules);
    startManual();
    ToolResult result;
    std::thread client([&] { result = runProgram("curl", {"-sS", "-x", proxyURL(), url}); });
    ASSERT_TRUE(waitFor([&] { return !store().paused().empty(); }));
    const auto [id, phase] = *store().paused().begin();
    EXPECT_EQ(phase, BreakpointPhase::request);
    EXPECT_EQ(store().flows().flow(id)->state, FlowState::pausedRequest());

    const auto held = *store().flows().flow(id);
    store().resume(id, ProxyConnectionMachine::ContinueRequest{held.request, ""});
    client.join();
    EXPECT_EQ(result.standardOutput, "hello from origin\n");
    EXPECT_TRUE(store().paused().empty());
    ASSERT_TRUE(waitFor([&] { return store().flows().flow(id)->state == FlowState::completed(); }));
}

TEST_F(InspectorStore, AutomaticCaptureSwitchesTheProxiesAndPutsThemBack)
{
    store().setPort(freePort());
    store().start();
    ASSERT_TRUE(waitFor([&] { return store().phase() != Phase::starting; }));
    ASSERT_EQ(store().phase(), Phase::running) << store().errorMessage().value_or("");
    EXPECT_EQ(store().appliedService(), std::optional<std::string>("Wi-Fi"));
    EXPECT_NE(tools.networksetup({"-getwebproxy", "Wi-Fi"}).find("Server: 127.0.0.1\nPort: " + std::to_string(store().port())),
              std::string::npos);
    EXPECT_TRUE(proxies.journalExists());

    store().stop();
    ASSERT_TRUE(waitFor([&] { return store().phase() == Phase::stopped; }));
    EXPECT_EQ(store().appliedService(), std::nullopt);
    EXPECT_NE(tools.networksetup({"-getwebproxy", "Wi-Fi"}).find("Enabled: No"), std::string::npos);
    EXPECT_FALSE(proxies.journalExists());
}

// GNOME's proxy settings, in a keyfile of the test's own, as the
// networksetup stand-in mirrors the service with the default route to them.
// The fault: stopping capture put GNOME's mode back but left its http and
// https servers at the proxy's address.
TEST_F(InspectorStore, StoppingAutomaticCaptureGivesGnomeItsProxySettingsBack)
{
    if (!test::onPath("gsettings")) GTEST_SKIP() << "gsettings is not installed";
    test::TempDir desktop;
    tools.extraEnvironment = {"GSETTINGS_BACKEND=keyfile", "XDG_CONFIG_HOME=" + desktop.path()};
    const auto gsettings = [&](std::vector<std::string> arguments) {
        ToolRequest request{"gsettings", std::move(arguments)};
        request.environment = tools.environment();
        const ToolResult result = LinuxToolRunner::shared().run(request);
        EXPECT_TRUE(result.succeeded()) << result.standardError;
        return result.standardOutput;
    };
    const auto listing = [&] { return gsettings({"list-recursively", "org.gnome.system.proxy"}); };
    struct Case {
        const char* name;
        std::vector<std::array<std::string, 3>> before;  // schema, key, value
    };
    const std::string http = "org.gnome.system.proxy.http", https = "org.gnome.system.proxy.https";
    const std::vector<Case> cases{
        {"never set", {}},
        {"off, with servers from an earlier setting",
         {{http, "host", "'proxy.corp.example'"}, {http, "port", "3128"}, {https, "host", "'secure.corp.example'"},
          {https, "port", "8443"}}},
        {"automatic configuration",
         {{"org.gnome.system.proxy", "mode", "'auto'"},
          {"org.gnome.system.proxy", "autoconfig-url", "'http://wpad.corp.example/proxy.pac'"},
          {http, "host", "'proxy.corp.example'"}, {http, "port", "3128"}}},
        {"a proxy in use",
         {{"org.gnome.system.proxy", "mode", "'manual'"}, {http, "host", "'proxy.corp.example'"}, {http, "port", "3128"},
          {https, "host", "'proxy.corp.example'"}, {https, "port", "3129"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(desktop.file("glib-2.0"));
        std::filesystem::remove(tools.stateFile());
        for (const auto& [schema, key, value] : c.before) gsettings({"set", schema, key, value});
        const std::string before = listing();

        store().setPort(freePort());
        store().start();
        ASSERT_TRUE(waitFor([&] { return store().phase() != Phase::starting; }));
        ASSERT_EQ(store().phase(), Phase::running) << store().errorMessage().value_or("");
        const std::string during = listing();
        EXPECT_NE(during.find("org.gnome.system.proxy mode 'manual'"), std::string::npos) << during;
        EXPECT_NE(during.find(https + " host '127.0.0.1'\n" + https + " port " + std::to_string(store().port())),
                  std::string::npos)
            << during;

        store().stop();
        ASSERT_TRUE(waitFor([&] { return store().phase() == Phase::stopped; }));
        EXPECT_EQ(store().errorMessage(), std::nullopt);
        EXPECT_EQ(listing(), before);
        EXPECT_FALSE(proxies.journalExists());
    }
}

TEST_F(InspectorStore, AStopDuringTheSwitchLeavesNothingPointingAtTheProxy)
{
    std::atomic<bool> switching = false;
    tools.beforeRun = [&](const std::string& key) {
        if (!key.starts_with("networksetup -setwebproxy Wi-Fi 127.0.0.1")) return;
        switching = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    };
    store().setPort(freePort());
    store().start();
    ASSERT_TRUE(waitFor([&] { return switching.load(); }));
    store().stop();
    ASSERT_TRUE(waitFor([&] { return store().phase() == Phase::stopped; }));
    // The switch finishes after the stop; its late result is put back too.
    ASSERT_TRUE(waitFor([&] { return !proxies.journalExists(); }));
    tools.beforeRun = {};
    EXPECT_NE(tools.networksetup({"-getwebproxy", "Wi-Fi"}).find("Enabled: No"), std::string::npos);
    EXPECT_EQ(store().appliedService(), std::nullopt);
    std::optional<uint16_t> listening = 1;
    store().server().runOnQueueAndWait([&] { listening = store().server().listeningPort(); });
    EXPECT_EQ(listening, std::nullopt);
}

TEST_F(InspectorStore, AFailedSwitchStopsCaptureAndSaysWhy)
{
    tools.answer["route -n get default"] = [] { return test::StandInTools::exited(0, "   route to: default\n"); };
    store().setPort(freePort());
    store().start();
    ASSERT_TRUE(waitFor([&] { return store().phase() == Phase::stopped; }));
    EXPECT_EQ(store().appliedService(), std::nullopt);
    EXPECT_EQ(store().errorMessage(),
              std::optional<std::string>("Zentrol couldn’t find the active network service (is the Mac online?)."));
}

TEST_F(InspectorStore, KeepsPinnedFlowsAndTheirSelectionWhenClearing)
{
    for (int64_t id : {1, 2, 3}) store().ingest(syntheticFlow(id));
    store().togglePinned(2);
    store().setSelection(2);
    store().clearFlows();
    EXPECT_EQ(store().flows().count(), 1u);
    EXPECT_EQ(store().selection(), std::optional<int64_t>(2));
    store().togglePinned(2);
    store().togglePinned(99);  // never recorded: nothing happens
    store().clearFlows();
    EXPECT_EQ(store().flows().count(), 0u);
    EXPECT_EQ(store().selection(), std::nullopt);
}

TEST_F(InspectorStore, ForgetsAPauseOnlyWhenTheFlowMovesOn)
{
    store().notePaused(7, BreakpointPhase::response);
    store().ingest(syntheticFlow(7, FlowState::pausedResponse()));
    EXPECT_EQ(store().paused().size(), 1u);
    store().ingest(syntheticFlow(7, FlowState::completed()));
    EXPECT_TRUE(store().paused().empty());
}

TEST_F(InspectorStore, DropsTheOldestBodiesBeyondTheBudget)
{
    const std::string body(1024 * 1024, 'b');
    const int64_t count = TrafficInspectorStore::maxBodyBytes / static_cast<int64_t>(body.size()) + 10;
    store().ingest(syntheticFlow(1));
    store().togglePinned(1);
    for (int64_t id = 1; id <= count; ++id) {
        auto flow = syntheticFlow(id);
        flow.responseBody = SharedBytes(body);
        flow.responseBodySize = static_cast<int64_t>(body.size());
        store().ingest(flow);
    }
    // Pinned flows keep what the user pinned them for.
    EXPECT_EQ(store().flows().flow(1)->responseBody.size(), body.size());
    const auto oldest = *store().flows().flow(2);
    EXPECT_TRUE(oldest.responseBody.empty());
    EXPECT_TRUE(oldest.bodiesTruncated);
    EXPECT_EQ(oldest.responseBodySize, static_cast<int64_t>(body.size()));
    EXPECT_EQ(store().flows().flow(count)->responseBody.size(), body.size());
}

// A body still arriving through the proxy holds memory as a stored one
// does: as downloads grow, the oldest stored bodies give way, before any
// further flow comes in.
TEST_F(InspectorStore, BodiesStillArrivingTakeTheirShareOfTheBudget)
{
    const std::string body(1024 * 1024, 'b');
    const int64_t stored = TrafficInspectorStore::maxBodyBytes / static_cast<int64_t>(body.size()) - 8;
    for (int64_t id = 1000; id < 1000 + stored; ++id) {
        auto flow = syntheticFlow(id);
        flow.responseBody = SharedBytes(body);
        flow.responseBodySize = static_cast<int64_t>(body.size());
        store().ingest(flow);
    }
    ASSERT_FALSE(store().flows().flow(1000)->bodiesTruncated);

    // Four bodies of an eighth of the budget each, none past what one flow
    // records.
    const int64_t each = TrafficInspectorStore::maxBodyBytes / 8;
    ASSERT_LE(each, ProxyServer::maxRecordedBody);
    const int64_t port = startManual();
    // An origin that sends all but the last byte of each body and waits,
    // and clients that read whatever comes, through the proxy.
    const std::string script = "import socket, sys, threading, time\n"
                               "n, proxy = int(sys.argv[1]), int(sys.argv[2])\n"
                               "srv = socket.socket(); srv.bind(('127.0.0.1', 0)); srv.listen(8)\n"
                               "port = srv.getsockname()[1]\n"
                               "def answer(c):\n"
                               "    got = b''\n"
                               "    while b'\\r\\n\\r\\n' not in got: got += c.recv(4096)\n"
                               "    c.sendall(b'HTTP/1.1 200 OK\\r\\nContent-Length: %d\\r\\n\\r\\n' % n)\n"
                               "    c.sendall(b'x' * (n - 1)); time.sleep(120)\n"
                               "def origin():\n"
                               "    while True: threading.Thread(target=answer, args=(srv.accept()[0],), daemon=True).start()\n"
                               "def client():\n"
                               "    cl = socket.create_connection(('127.0.0.1', proxy))\n"
                               "    cl.sendall(b'GET http://127.0.0.1:%d/big HTTP/1.1\\r\\nHost: x\\r\\n\\r\\n' % port)\n"
                               "    while cl.recv(1 << 20): pass\n"
                               "threading.Thread(target=origin, daemon=True).start()\n"
                               "for _ in range(4): threading.Thread(target=client, daemon=True).start()\n"
                               "time.sleep(120)\n";
    test::ChildProcess python({"python3", "-c", script, std::to_string(each), std::to_string(port)});
    ASSERT_TRUE(python.started());
    ASSERT_TRUE(waitFor([&] { return store().server().recordingBytes() == 4 * (each - 1); }))
        << store().server().recordingBytes();

    EXPECT_TRUE(waitFor([&] { return store().flows().flow(1000)->bodiesTruncated; }));
    EXPECT_TRUE(store().flows().flow(1000)->responseBody.empty());
    EXPECT_EQ(store().flows().flow(1000 + stored - 1)->responseBody.size(), body.size());
    // What is stored and what is arriving fit the budget again, give or
    // take the growth since the last notice.
    const auto held = [&] {
        int64_t kept = store().server().recordingBytes();
        for (int64_t id = 1000; id < 1000 + stored; ++id)
            kept += static_cast<int64_t>(store().flows().flow(id)->responseBody.size());
        return kept;
    };
    EXPECT_TRUE(waitFor([&] {
        return held() <= TrafficInspectorStore::maxBodyBytes + ProxyServer::recordingNoticeBytes;
    })) << held();
}

// Bodies the budget drops are let go of on the server's file thread: giving
// a megabyte back to the system stalls the thread that does it, and this one
// takes the flows in. The allocator's count of mapped bytes shows when the
// dropped body goes.
TEST_F(InspectorStore, LetsGoOfDroppedBodiesOnTheFileThread)
{
    if (::dlsym(RTLD_DEFAULT, "__asan_init") != nullptr)
        GTEST_SKIP() << "the sanitizers' allocator keeps no such count";
    const auto mapped = [] { return ::mallinfo2().hblkhd; };
    const std::string body(1024 * 1024, 'b');
    const int64_t fit = TrafficInspectorStore::maxBodyBytes / static_cast<int64_t>(body.size());
    for (int64_t id = 1; id <= fit; ++id) {
        auto flow = syntheticFlow(id);
        flow.responseBody = SharedBytes(body);
        flow.responseBodySize = static_cast<int64_t>(body.size());
        store().ingest(flow);
    }

    // The file thread waits until the flow that drops the oldest body is in.
    std::promise<void> ingested;
    std::promise<void> waiting;
    asio::post(store().server().fileQueue(), [&] {
        waiting.set_value();
        ingested.get_future().wait();
    });
    waiting.get_future().wait();
    auto flow = syntheticFlow(fit + 1);
    flow.responseBody = SharedBytes(body);
    flow.responseBodySize = static_cast<int64_t>(body.size());
    const size_t before = mapped();
    store().ingest(flow);
    EXPECT_TRUE(store().flows().find(1)->responseBody.empty());
    EXPECT_GE(mapped(), before);  // still held for the file thread
    ingested.set_value();
    std::promise<void> released;
    asio::post(store().server().fileQueue(), [&] { released.set_value(); });
    released.get_future().wait();
    EXPECT_LE(mapped() + body.size(), before);
}

TEST_F(InspectorStore, ExportsHARWithATimestampedName)
{
    const QDateTime at(QDate(2024, 3, 9), QTime(14, 15, 2));
    EXPECT_EQ(TrafficInspectorStore::defaultHARFileName(at), "Zentrol-2024-03-09-141502.har");
    const std::string path = ca.dir.file("flows.har");
    ASSERT_TRUE(store().exportHAR({syntheticFlow(1)}, path));
    EXPECT_NE(test::readFile(path).find("\"name\": \"Zentrol\""), std::string::npos);
    EXPECT_FALSE(store().exportHAR({syntheticFlow(1)}, ca.dir.file("missing/folder/flows.har")));
    EXPECT_TRUE(store().errorMessage()->starts_with("Export failed: "));
}

TEST_F(InspectorStore, RepeatsThroughTheRunningProxyOnly)
{
    test::TestOrigin origin;
    const ProxyTarget target{"http", "127.0.0.1", origin.port(), "/again"};
    HTTPRequestHead head;
    head.method = "GET";
    head.target = "/again";
    head.version = "HTTP/1.1";
    head.headers = HTTPHeaders({{"Host", "elsewhere"}, {"X-Trace", "1"}, {"Content-Length", "0"}});
    store().repeatRequest(target, head, "");
    EXPECT_EQ(store().errorMessage(), std::optional<std::string>("Start capture to repeat requests."));

    startManual();
    store().repeatRequest(target, head, "");
    ASSERT_TRUE(waitFor([&] {
        const auto flow = store().flows().flow(1);
        return flow && flow->state == FlowState::completed();
    }));
    const auto flow = *store().flows().flow(1);
    EXPECT_EQ(flow.request->headers.firstValue("X-Trace"), std::optional<std::string>("1"));
    EXPECT_EQ(flow.request->headers.firstValue("Host"), std::optional<std::string>("127.0.0.1:" + std::to_string(origin.port())));
    // The app's own requests are never attributed to it.
    QCoreApplication::processEvents();
    EXPECT_FALSE(flow.pid);

    // Framing headers are the new request's own; repeated names keep every value.
    HTTPRequestHead post;
    post.method = "POST";
    post.target = "/again";
    post.version = "HTTP/1.1";
    post.headers = HTTPHeaders({{"content-length", "999"},
                                {"TRANSFER-ENCODING", "chunked"},
                                {"Connection", "close"},
                                {"X-Multi", "a"},
                                {"X-Multi", "b"}});
    store().repeatRequest(target, post, "payload");
    ASSERT_TRUE(waitFor([&] {
        const auto flow = store().flows().flow(2);
        return flow && flow->state == FlowState::completed();
    }));
    const auto posted = *store().flows().flow(2);
    EXPECT_EQ(posted.method(), "POST");
    EXPECT_EQ(posted.requestBody, "payload");
    EXPECT_EQ(posted.request->headers.firstValue("Content-Length"), std::optional<std::string>("7"));
    EXPECT_EQ(posted.request->headers.firstValue("Transfer-Encoding"), std::nullopt);
    std::string multi;
    for (const auto& field : posted.request->headers.fields)
        if (field.name == "X-Multi") multi += (multi.empty() ? "" : ",") + field.value;
    EXPECT_NE(multi.find('a'), std::string::npos);
    EXPECT_NE(multi.find('b'), std::string::npos);
}

TEST_F(InspectorStore, LaunchRecoveryRestoresAJournalLeftBehind)
{
    ASSERT_TRUE(proxies.apply(9093));
    SystemProxyLaunchRecovery::resetForTesting();
    SystemProxyLaunchRecovery::recoverAtLaunch({"Zentrol", "-HalvoraSnapshots", "YES"}, proxies, &store());
    // Screenshots leave it alone.
    EXPECT_TRUE(proxies.journalExists());

    SystemProxyLaunchRecovery::resetForTesting();
    store().setRecoveryMessage("stale");
    SystemProxyLaunchRecovery::recoverAtLaunch({"Zentrol"}, proxies, &store());
    ASSERT_TRUE(waitFor([&] { return !proxies.journalExists(); }));
    ASSERT_TRUE(waitFor([&] { return !store().recoveryMessage(); }));
    EXPECT_NE(tools.networksetup({"-getwebproxy", "Wi-Fi"}).find("Enabled: No"), std::string::npos);
    SystemProxyLaunchRecovery::resetForTesting();
}

// Holds connections to a port from a child process, whose descriptors are
// its own: this process may have none left to take them with.
class ConnectionsFromAChild {
public:
    ConnectionsFromAChild(uint16_t port, const rlimit& childLimits)
    {
        // A test that dies must not leave the child holding its output open.
        child_ = test::forkChild();
        if (child_ != 0) return;
        (void)::setrlimit(RLIMIT_NOFILE, &childLimits);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        for (int i = 0; i < 3; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            (void)::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        }
        for (;;) ::pause();
    }
    ~ConnectionsFromAChild()
    {
        if (child_ <= 0) return;
        ::kill(child_, SIGKILL);
        ::waitpid(child_, nullptr, 0);
    }
    ConnectionsFromAChild(const ConnectionsFromAChild&) = delete;
    ConnectionsFromAChild& operator=(const ConnectionsFromAChild&) = delete;

private:
    pid_t child_ = -1;
};

// Once it was ready, a listener that cannot take connections says so where
// the user looks, and says so again when it can.
TEST_F(InspectorStore, AListenerThatFailsAfterItWasReadyIsShownAndClearedWhenItWorksAgain)
{
    // The sanitizers' runtime opens descriptors of its own while it checks
    // a call, so it cannot run with none to spare.
    if (::dlsym(RTLD_DEFAULT, "__asan_init") != nullptr)
        GTEST_SKIP() << "the sanitizer runtime needs descriptors of its own";
    const int64_t port = startManual();
    ASSERT_FALSE(store().errorMessage());
    rlimit limits{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limits), 0);
    // Not one descriptor more for this process (the count holds the one
    // that reads the folder).
    const auto open = std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                    std::filesystem::directory_iterator());
    rlimit tight = limits;
    tight.rlim_cur = static_cast<rlim_t>(open - 1);
    {
        struct Restore {
            rlimit limits;
            ~Restore() { (void)::setrlimit(RLIMIT_NOFILE, &limits); }
        } restore{limits};
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
        ConnectionsFromAChild clients(static_cast<uint16_t>(port), limits);
        const bool reported =
            waitFor([&] { return store().errorMessage() == std::optional<std::string>("Too many open files"); });
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limits), 0);
        EXPECT_TRUE(reported) << store().errorMessage().value_or("no message");
        EXPECT_EQ(store().phase(), Phase::running);
        // It takes the waiting connections now, and the message goes.
        EXPECT_TRUE(waitFor([&] { return !store().errorMessage(); }));
    }
    const auto result = runProgram("curl", {"-sS", "-o", "/dev/null", "-w", "%{http_code}", "-x", proxyURL(),
                                            "http://127.0.0.1:9/"});
    EXPECT_EQ(result.standardOutput, "502");
}

// Ending the event loop is what tells the app it is about to quit.
void quitTheApp()
{
    QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::quit(); });
    QCoreApplication::exec();
}

TEST_F(InspectorStore, QuitStopsTheServerThenRestores)
{
    startManual();
    ASSERT_TRUE(proxies.apply(store().port()));
    SystemProxyLaunchRecovery::resetForTesting();
    SystemProxyLaunchRecovery::recoverAtLaunch({"Zentrol"}, proxies, &store());
    quitTheApp();
    size_t sessions = 1;
    std::optional<uint16_t> listening = 1;
    store().server().runOnQueueAndWait([&] {
        sessions = store().server().sessionCount();
        listening = store().server().listeningPort();
    });
    EXPECT_EQ(listening, std::nullopt);
    EXPECT_EQ(sessions, 0u);
    EXPECT_FALSE(proxies.journalExists());
    SystemProxyLaunchRecovery::resetForTesting();
}

TEST_F(InspectorStore, ScreenshotsObserveNothingAtQuit)
{
    startManual();
    ASSERT_TRUE(proxies.apply(store().port()));
    SystemProxyLaunchRecovery::resetForTesting();
    SystemProxyLaunchRecovery::recoverAtLaunch({"Zentrol", "-HalvoraSnapshots", "YES"}, proxies, &store());
    quitTheApp();
    std::optional<uint16_t> listening;
    store().server().runOnQueueAndWait([&] { listening = store().server().listeningPort(); });
    EXPECT_TRUE(listening);
    EXPECT_TRUE(proxies.journalExists());
    EXPECT_NE(tools.networksetup({"-getwebproxy", "Wi-Fi"}).find("Enabled: Yes"), std::string::npos);
    SystemProxyLaunchRecovery::resetForTesting();
}

}  // namespace
}  // namespace zentrol
