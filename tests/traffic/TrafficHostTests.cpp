// The inspector as the app runs it, in its own process: a crash while the
// web proxies point at it, and the next launch putting them back.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "core/common/ZentrolPaths.h"
#include "platform/linux/LinuxToolRunner.h"
#include "tests/support/ChildProcess.h"
#include "tests/traffic/TrafficTestSupport.h"

namespace zentrol {
namespace {

// The interface of this machine's default route, which the route stand-in reports.
std::optional<std::string> defaultInterface()
{
    std::ifstream route("/proc/net/route");
    std::string line;
    std::getline(route, line);
    while (std::getline(route, line)) {
        std::istringstream fields(line);
        std::string name, destination;
        fields >> name >> destination;
        if (destination == "00000000") return name;
    }
    return std::nullopt;
}

class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const std::string& value) : name_(name) { ::setenv(name, value.c_str(), 1); }
    ~ScopedEnvironment() { ::unsetenv(name_); }

private:
    const char* name_;
};

class TrafficHost : public testing::Test {
protected:
    void SetUp() override
    {
        interface = defaultInterface();
        if (!interface) GTEST_SKIP() << "this machine has no default route";
        // networksetup's view of the machine: the routed interface is Wi-Fi.
        test::writeNetworkDevice(dir.file("machine/sys"), *interface, 2, true, true, true, "3c:22:fb:12:34:56");
        test::writeFile(dir.file("machine/proc/net/route"),
                        "Iface\tDestination\tGateway\tFlags\tRefCnt\tUse\tMetric\tMask\tMTU\tWindow\tIRTT\n" +
                            *interface + "\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n");
        root.emplace("ZENTROL_NETWORKSETUP_ROOT", dir.file("machine"));
        state.emplace("ZENTROL_NETWORKSETUP_STATE", dir.file("networksetup-proxies.json"));
    }

    std::string webProxy()
    {
        ToolRequest request;
        request.path = std::string(ZENTROL_BUNDLE_OUTPUT) + "/Helpers/tools/networksetup";
        request.arguments = {"-getwebproxy", "Wi-Fi"};
        return LinuxToolRunner::shared().run(request).standardOutput;
    }

    std::string journal() const { return ZentrolPaths::supportFile("Inspector/system-proxy-journal.json"); }
    std::string host() const { return std::string(ZENTROL_BUNDLE_OUTPUT) + "/MacOS/zentrol-traffic-host"; }

    // Capture in automatic mode, then kill -9: the web proxies stay pointed
    // at a proxy that is gone, and the journal says what they were.
    void crashWhileCapturing()
    {
        const std::string port = std::to_string(test::freePort());
        const std::string ready = dir.file("ready");
        test::ChildProcess capture({host(), "--port", port, "--ready", ready});
        ASSERT_TRUE(test::waitFor(capture, [&] { return std::filesystem::exists(ready); }));
        ASSERT_EQ(test::readFile(ready), "running\n");
        EXPECT_NE(webProxy().find("Enabled: Yes\nServer: 127.0.0.1\nPort: " + port + "\n"), std::string::npos)
            << webProxy();
        EXPECT_TRUE(std::filesystem::exists(journal()));
        ::kill(capture.pid(), SIGKILL);
        EXPECT_EQ(capture.endingSignal(), std::optional<int>(SIGKILL));
        EXPECT_NE(webProxy().find("Enabled: Yes"), std::string::npos);
    }

    test::ScopedZentrolHome home;
    test::TempDir dir;
    std::optional<std::string> interface;
    std::optional<ScopedEnvironment> root;
    std::optional<ScopedEnvironment> state;
};

TEST_F(TrafficHost, TheLaunchAfterACrashRestoresTheProxies)
{
    crashWhileCapturing();
    if (HasFatalFailure()) return;
    test::ChildProcess relaunch({host(), "--no-capture"});
    EXPECT_TRUE(test::waitFor(relaunch, [&] { return !std::filesystem::exists(journal()); }));
    EXPECT_NE(webProxy().find("Enabled: No"), std::string::npos) << webProxy();
}

// The app itself puts them back as it launches.
TEST_F(TrafficHost, TheAppRestoresTheProxiesAsItLaunches)
{
    const std::string app = std::string(ZENTROL_BUNDLE_OUTPUT) + "/MacOS/Zentrol";
    if (::access(app.c_str(), X_OK) != 0) GTEST_SKIP() << "the app is not built";
    crashWhileCapturing();
    if (HasFatalFailure()) return;
    ScopedEnvironment headless("QT_QPA_PLATFORM", "offscreen");
    test::ChildProcess zentrol({app});
    ASSERT_TRUE(zentrol.started());
    EXPECT_TRUE(test::waitFor(zentrol, [&] { return !std::filesystem::exists(journal()); }));
    EXPECT_NE(webProxy().find("Enabled: No"), std::string::npos) << webProxy();
    ::kill(zentrol.pid(), SIGTERM);
    EXPECT_EQ(zentrol.endingSignal(), std::nullopt);
}

TEST_F(TrafficHost, QuittingRestoresTheProxies)
{
    const std::string port = std::to_string(test::freePort());
    const std::string ready = dir.file("ready");
    test::ChildProcess capture({host(), "--port", port, "--ready", ready});
    ASSERT_TRUE(test::waitFor(capture, [&] { return std::filesystem::exists(ready); }));
    ASSERT_EQ(test::readFile(ready), "running\n");
    ::kill(capture.pid(), SIGTERM);
    EXPECT_EQ(capture.endingSignal(), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(journal()));
    EXPECT_NE(webProxy().find("Enabled: No"), std::string::npos) << webProxy();
}

// A mistyped command line starts nothing: no capture, no proxies switched,
// no journal; it says what is wrong and how the program is used.
TEST_F(TrafficHost, AMistakeInItsOptionsStartsNothing)
{
    const std::string ready = dir.file("ready");
    const auto startedNothing = [&] {
        EXPECT_FALSE(std::filesystem::exists(ready));
        EXPECT_FALSE(std::filesystem::exists(journal()));
        EXPECT_EQ(webProxy().find("Enabled: Yes"), std::string::npos) << webProxy();
    };
    const ToolResult help = test::runProgram(host(), {"--ready", ready, "--help"});
    EXPECT_TRUE(help.succeeded()) << help.failureSentence("zentrol-traffic-host");
    EXPECT_TRUE(help.standardOutput.starts_with("usage: zentrol-traffic-host ")) << help.standardOutput;
    EXPECT_NE(help.standardOutput.find("  --no-capture "), std::string::npos) << help.standardOutput;
    startedNothing();
    struct Case {
        std::string name;
        std::vector<std::string> arguments;
        std::string sentence;
    };
    for (const Case& c : std::vector<Case>{
             {"an unknown option", {"--prot", "9100"}, "unknown option “--prot”"},
             {"a port that is no number", {"--port", "http"}, "--port takes a number from 1 to 65535, not “http”"},
             {"a port out of range", {"--port", "70000"}, "--port takes a number from 1 to 65535, not “70000”"},
             {"a value left out", {"--ssl-host"}, "--ssl-host needs a value"},
         }) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments{"--ready", ready};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const ToolResult result = test::runProgram(host(), arguments);
        EXPECT_EQ(result.status, ToolResult::Status::exited);
        EXPECT_EQ(result.exitCode, 64);
        EXPECT_TRUE(result.standardError.starts_with("zentrol-traffic-host: " + c.sentence + "\nusage: "))
            << result.standardError;
        EXPECT_EQ(result.standardOutput, "");
        startedNothing();
    }
}

}  // namespace
}  // namespace zentrol
