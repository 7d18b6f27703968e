// The built Zentrol program, headless (QT_QPA_PLATFORM=offscreen), with a
// home of its own: what it does at launch, and what it answers on its
// single-instance socket.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <csignal>
#include <thread>

#include <nlohmann/json.hpp>

#include "core/common/ZentrolPaths.h"
#include "core/widget/WidgetPlacementFile.h"
#include "core/widget/WidgetSnapshotFile.h"
#include "core/process/SuspendLedger.h"
#include "platform/linux/PlistSettingsStore.h"
#include "platform/linux/ProcessStartTime.h"
#include "platform/linux/SignalDelivery.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

namespace zentrol {
namespace {

const std::string app = std::string(ZENTROL_BUNDLE_OUTPUT) + "/MacOS/Zentrol";
const std::string widgets = std::string(ZENTROL_BUNDLE_OUTPUT) + "/PlugIns/zentrol-widgets";

// What `zentrol-widgets --print-timeline` prints now.
std::string printedTimeline()
{
    std::string output;
    FILE* pipe = ::popen((widgets + " --print-timeline 2>/dev/null").c_str(), "r");
    if (!pipe) return output;
    char buffer[4096];
    while (const size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    ::pclose(pipe);
    return output;
}

// The number of metrics of the timeline's first entry; none when it can't be read.
std::optional<int64_t> firstEntryMetrics(const std::string& printed)
{
    const auto json = nlohmann::json::parse(printed, nullptr, false);
    if (json.is_discarded() || !json.contains("entries") || json["entries"].empty()) return std::nullopt;
    const auto& first = json["entries"][0];
    if (!first.contains("metrics") || !first["metrics"].is_number_integer()) return std::nullopt;
    return first["metrics"].get<int64_t>();
}

// One JSON request on the app's socket and its answer; nothing when it does not answer.
std::optional<nlohmann::json> ask(const std::string& socketPath, const nlohmann::json& request)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return std::nullopt;
    }
    const std::string line = request.dump() + "\n";
    (void)!::write(fd, line.data(), line.size());
    timeval timeout{20, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    std::string answer;
    char buffer[4096];
    while (answer.find('\n') == std::string::npos) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        answer.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    const auto json = nlohmann::json::parse(answer.substr(0, answer.find('\n')), nullptr, false);
    if (json.is_discarded()) return std::nullopt;
    return json;
}

class ZentrolApp : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (::access(app.c_str(), X_OK) != 0) GTEST_SKIP() << "the app is not built";
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    std::string socketPath() const { return home.path() + "/run/instance.sock"; }
    bool waitForSocket()
    {
        for (int i = 0; i < 400; ++i) {
            if (ask(socketPath(), {{"action", "nothing"}})) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    test::ScopedZentrolHome home;
};

// A crash (kill -9) leaves the pause journal behind: the next launch resumes
// every journalled process that is still the one paused, and only those.
TEST_F(ZentrolApp, TheNextLaunchResumesWhatAKilledRunLeftPaused)
{
    test::ChildProcess paused({"sleep", "300"}), reused({"sleep", "300"});
    ASSERT_TRUE(paused.started() && reused.started());
    for (const pid_t pid : {paused.pid(), reused.pid()}) ASSERT_EQ(sendSignal(SIGSTOP, pid).hasValue(), true);
    ASSERT_TRUE(test::waitFor(paused, [&] { return test::processState(paused.pid()) == 'T'; }));
    // Start times from the boot time the app will read, kept in its home.
    ProcessStartTime clock;
    clock.keepBootTimeIn(ZentrolPaths::bootTimeFile());
    const auto start = [&](pid_t pid) { return clock.of(pid)->timeIntervalSince1970(); };
    {
        PlistSettingsStore settings(ZentrolPaths::settingsFile());
        (void)settings.setData(SuspendLedger::defaultsKey,
                               *SuspendLedger::encode({{paused.pid(), start(paused.pid())},
                                                       {reused.pid(), start(reused.pid()) + 7}}));
    }

    test::ChildProcess zentrol({app});
    ASSERT_TRUE(zentrol.started());
    EXPECT_TRUE(test::waitFor(zentrol, [&] { return test::processState(paused.pid()) == 'S'; }));
    EXPECT_TRUE(waitForSocket());
    EXPECT_EQ(test::processState(reused.pid()), 'T') << "an entry whose start time changed is not signalled";
    EXPECT_FALSE(PlistSettingsStore(ZentrolPaths::settingsFile()).object(SuspendLedger::defaultsKey)) << "acted on once";

    ::kill(zentrol.pid(), SIGTERM);
    EXPECT_EQ(zentrol.endingSignal(), std::nullopt) << "SIGTERM ends it as a quit would";
    (void)sendSignal(SIGCONT, reused.pid());
}

TEST_F(ZentrolApp, AnswersShortcutsAndTakesLinksFromASecondLaunch)
{
    test::ChildProcess zentrol({app});
    ASSERT_TRUE(zentrol.started());
    ASSERT_TRUE(waitForSocket());

    const auto reading = ask(socketPath(), {{"action", "getMacReading"}, {"metric", "cpu"}});
    ASSERT_TRUE(reading);
    EXPECT_EQ((*reading)["ok"], true) << reading->dump();
    EXPECT_TRUE((*reading)["dialog"].get<std::string>().starts_with("CPU usage: "));
    const auto port = ask(socketPath(), {{"action", "whoIsUsingPort"}, {"port", 65536}});
    ASSERT_TRUE(port);
    EXPECT_EQ((*port)["error"], "65536 isn't a port number (1–65535).");

    // A second launch hands its link over and ends at once.
    test::ChildProcess second({app, "zentrol://port/5432"});
    ASSERT_TRUE(second.started());
    EXPECT_EQ(second.endingSignal(), std::nullopt);
    EXPECT_TRUE(second.exited());
    EXPECT_FALSE(zentrol.exited()) << "the first one runs on";

    ::kill(zentrol.pid(), SIGTERM);
    EXPECT_EQ(zentrol.endingSignal(), std::nullopt);
}

// The widget on the desktop tells the running app that it is placed; the app
// writes the snapshot at its next ticks, and the widget's timeline shows the
// live readings. When the widget goes, its placement goes with it.
TEST_F(ZentrolApp, AWidgetShownOnTheDesktopGetsTheLiveReadings)
{
    if (::access(widgets.c_str(), X_OK) != 0) GTEST_SKIP() << "the widget program is not built";
    test::ChildProcess zentrol({app});
    ASSERT_TRUE(zentrol.started());
    ASSERT_TRUE(waitForSocket());
    EXPECT_EQ(firstEntryMetrics(printedTimeline()), 0) << "no widget placed: no snapshot is written";

    test::ChildProcess widget({widgets, "--family", "medium"});
    ASSERT_TRUE(widget.started());
    const std::string container = ZentrolPaths::groupContainer(WidgetSnapshotFile::appGroupID);
    const std::string placement =
        WidgetPlacementFile::path(container, {"com.halvora.zentrol.overview", "medium", widget.pid()});
    EXPECT_TRUE(test::waitFor(widget, [&] { return std::filesystem::exists(placement); }));
    std::string printed;
    EXPECT_TRUE(test::waitFor(widget, [&] {
        printed = printedTimeline();
        return firstEntryMetrics(printed).value_or(0) > 0;
    })) << printed;
    EXPECT_NE(printed.find(R"("stale":false)"), std::string::npos) << printed;

    ::kill(widget.pid(), SIGTERM);
    EXPECT_EQ(widget.endingSignal(), std::nullopt) << "SIGTERM ends it as a quit would";
    EXPECT_FALSE(std::filesystem::exists(placement)) << "the placement goes with the widget";

    ::kill(zentrol.pid(), SIGTERM);
    EXPECT_EQ(zentrol.endingSignal(), std::nullopt);
}

}  // namespace
}  // namespace zentrol
