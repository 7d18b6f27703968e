// The helper client against the built daemon (simulated fans) and against a
// stand-in daemon for the replies the real one never gives: late, short,
// of the wrong kind, or none at all. The fan controller and the curve
// editor on top.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QRegularExpression>
#include <QTest>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>

#include "Zentrol/HelperClient/FanControlPanel.h"
#include "Zentrol/HelperClient/FanController.h"
#include "Zentrol/HelperClient/FanCurveEditor.h"
#include "Zentrol/HelperClient/HelperConnection.h"
#include "Zentrol/HelperClient/HelperManager.h"
#include "Zentrol/Settings/SettingsForm.h"
#include "core/common/Clock.h"
#include "halvora/SoftSegmented.h"
#include "core/process/HelperTaskInfoCodec.h"
#include "core/process/ProcessFilter.h"
#include "core/process/SecretRedactor.h"
#include "platform/linux/PeerCheck.h"
#include "platform/sim/InMemorySettingsStore.h"
#include "services/SensorReader.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/SocketActivatedHelper.h"
#include "tests/ui/UiTestSupport.h"

namespace zentrol {
namespace {

namespace fs = std::filesystem;

std::string thisProgram() { return fs::read_symlink("/proc/self/exe").string(); }
std::string helperProgram() { return std::string(ZENTROL_BUNDLE_OUTPUT) + "/MacOS/zentrol-helper"; }

using test::listenAt;

// A daemon in this process: each request is answered as `answer` says, or
// the connection is closed when it says nothing.
class StandInHelper {
public:
    struct Answer {
        std::optional<HelperReply::Body> reply;
        double delaySeconds = 0;
    };
    using Script = std::function<Answer(const HelperRequest&)>;

    StandInHelper(const std::string& path, Script script) : script_(std::move(script))
    {
        listener_ = listenAt(path);
        thread_ = std::thread([this] { serve(); });
    }
    ~StandInHelper()
    {
        stop_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        // After the accepting thread ended, so a client accepted at the last
        // moment is let go too.
        thread_.join();
        {
            std::lock_guard guard(lock_);
            for (int fd : clients_) ::shutdown(fd, SHUT_RDWR);
        }
        for (auto& t : workers_) t.join();
    }
    std::vector<HelperRequest> requests() const
    {
        std::lock_guard guard(lock_);
        return requests_;
    }

private:
    void serve()
    {
        while (!stop_) {
            const int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0) return;
            std::lock_guard guard(lock_);
            clients_.push_back(fd);
            workers_.emplace_back([this, fd] { talk(fd); });
        }
    }
    void talk(int fd)
    {
        HelperFrameReader frames;
        uint8_t buffer[4096];
        for (;;) {
            const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
            if (n <= 0) break;
            frames.append(std::span<const uint8_t>(buffer, static_cast<size_t>(n)));
            while (auto message = frames.next()) {
                const auto request = HelperRequest::decode(*message);
                if (!request) break;
                {
                    std::lock_guard guard(lock_);
                    requests_.push_back(*request);
                }
                const Answer answer = script_(*request);
                if (!answer.reply) {
                    ::shutdown(fd, SHUT_RDWR);
                    continue;
                }
                if (answer.delaySeconds > 0)
                    std::this_thread::sleep_for(std::chrono::duration<double>(answer.delaySeconds));
                const auto frame = HelperProtocol::frame(HelperReply{request->id, *answer.reply}.encode());
                (void)::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL);
            }
        }
        ::close(fd);
    }

    Script script_;
    int listener_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::vector<std::thread> workers_;
    std::vector<int> clients_;
    mutable std::mutex lock_;
    std::vector<HelperRequest> requests_;
};

// The built daemon, handed its socket as systemd would; simulated fans
// unless told which.
class RealHelper : public test::SocketActivated {
public:
    RealHelper(const std::string& path, const std::string& log,
               std::vector<std::string> fans = {"--smc", "simulated"}, std::string app = thisProgram())
        : SocketActivated(arguments(std::move(fans), std::move(app)), path, log)
    {
    }

private:
    static std::vector<std::string> arguments(std::vector<std::string> fans, std::string app)
    {
        std::vector<std::string> words{helperProgram(), "--app", std::move(app), "--group", test::ownGroupName()};
        words.insert(words.end(), fans.begin(), fans.end());
        return words;
    }
};

ProcessSample refused(int32_t pid)
{
    ProcessSample s;
    s.pid = pid;
    s.accessDenied = true;
    return s;
}

struct ClientRig {
    test::TempDir dir;
    std::string socket = dir.file("helper.sock");
    ManualClock clock{Date::fromTimeIntervalSince1970(1'750'000'000)};
    std::unique_ptr<HelperConnection> connection;

    explicit ClientRig(const std::string& executable = thisProgram())
    {
        connection = std::make_unique<HelperConnection>(
            HelperConnection::Options{socket, executable, static_cast<uint32_t>(::geteuid()), &clock});
        connection->setEnabled(true);
    }
};

HelperReply::Body taskData(std::vector<uint8_t> data) { return HelperReply::TaskInfo{std::move(data)}; }

// The stand-in records a request on its own thread, which a busy machine can
// run after the client has given up on the answer: wait a little for it.
size_t requestsSeen(const StandInHelper& helper, size_t expected)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (helper.requests().size() < expected && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return helper.requests().size();
}

// A reply too late, too short, or not task counters at all: none, and no
// request for 30 s.
TEST(HelperConnection, AnUnusableTaskReplyCountsAsNoneAndBacksOff)
{
    std::vector<uint8_t> badMagic = HelperTaskInfoCodec::encode({});
    badMagic[0] = 'X';
    const struct {
        const char* name;
        StandInHelper::Answer answer;
    } cases[] = {
        {"after 0.6 s", {taskData(HelperTaskInfoCodec::encode({})), 0.6}},
        {"7 bytes", {taskData({'Z', 'N', 'T', '1', 0, 0, 0}), 0}},
        {"bad magic", {taskData(badMagic), 0}},
        {"no reply at all", {std::nullopt, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClientRig rig;
        std::atomic<bool> hungUp{false};
        rig.connection->setOnInterrupted([&] { hungUp = true; });
        StandInHelper helper(rig.socket, [&](const HelperRequest&) { return c.answer; });
        std::vector<ProcessSample> samples{refused(4321)};
        EXPECT_EQ(rig.connection->completeTaskCounters(samples), 0u);
        EXPECT_EQ(rig.connection->taskInfoBackoffUntil(), rig.clock.now().addingTimeInterval(30));
        rig.clock.advance(29.9);
        EXPECT_EQ(rig.connection->completeTaskCounters(samples), 0u);
        EXPECT_EQ(requestsSeen(helper, 1), 1u) << "nothing is asked within 30 s";
        if (!c.answer.reply) {
            // The stand-in hung up: until the client has seen that, a request
            // would go down the closed line and never reach it.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (!hungUp && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            EXPECT_TRUE(hungUp);
        }
        rig.clock.advance(0.2);
        (void)rig.connection->completeTaskCounters(samples);
        EXPECT_EQ(requestsSeen(helper, 2), 2u) << "then it asks again";
    }
}

TEST(HelperConnection, NothingIsAskedWithoutRestrictedProcessesOrWhileDisabled)
{
    ClientRig rig;
    StandInHelper helper(rig.socket, [](const HelperRequest&) {
        return StandInHelper::Answer{taskData(HelperTaskInfoCodec::encode({})), 0};
    });
    ProcessSample readable;
    readable.pid = 77;
    readable.cpuTimeNs = 5;
    std::vector<ProcessSample> samples{readable};
    EXPECT_EQ(rig.connection->completeTaskCounters(samples), 0u);
    EXPECT_FALSE(rig.connection->taskInfoBackoffUntil());
    rig.connection->setEnabled(false);
    samples = {refused(4321)};
    EXPECT_EQ(rig.connection->completeTaskCounters(samples), 0u);
    bool called = false;
    EXPECT_FALSE(rig.connection->setFan(0, 2000, 30, [&](auto, double) { called = true; }));
    EXPECT_FALSE(called);
    EXPECT_TRUE(helper.requests().empty());
}

// The daemon answers this program as the app, after it has done what the
// app does while it runs: searched the processes with a regular expression,
// shown an argument with its secret hidden, and had Qt match one (as its
// file dialogs do). None of them may leave code outside the program's files,
// which the daemon refuses to answer.
TEST(HelperConnection, TheBuiltDaemonAnswers)
{
    if (!fs::exists(helperProgram())) GTEST_SKIP() << "the helper isn't built";
    if (::geteuid() != 0) GTEST_SKIP() << "needs root: the helper answers only code that root owns, and this build is yours";
    const ProcessFilter search("/^sl(e+)p$/", ProcessScope::all, static_cast<uint32_t>(::geteuid()));
    ProcessRow sleeper;
    sleeper.sample.pid = 42;
    sleeper.sample.name = "sleep";
    EXPECT_TRUE(search.matches(sleeper));
    EXPECT_EQ(SecretRedactor::redact("--token ghp_0123456789abcdefghijABCDEFGHIJ"), "--token ••••");
    EXPECT_TRUE(QRegularExpression("^[a-z]+\\.(txt|csv)$").match("export.csv").hasMatch());
    EXPECT_EQ(PeerCheck::foreignCode(::getpid()), "") << "code outside the program's files";

    ClientRig rig(helperProgram());
    RealHelper helper(rig.socket, rig.dir.file("helper.log"));
    test::OtherUsersProcess nobodys;
    std::vector<ProcessSample> samples{refused(nobodys.pid())};
    size_t completed = 0;
    for (int i = 0; i < 100 && completed == 0; ++i) {
        completed = rig.connection->completeTaskCounters(samples);
        if (!completed) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            rig.clock.advance(31);  // not listening yet: ask again at once
        }
    }
    EXPECT_EQ(completed, 1u) << test::readFile(rig.dir.file("helper.log"));
    EXPECT_TRUE(samples[0].cpuTimeNs.has_value());

    std::promise<std::pair<std::optional<HelperFanStatus>, double>> forced;
    ASSERT_TRUE(rig.connection->setFan(0, 8000, 30, [&](auto status, double rpm) { forced.set_value({status, rpm}); }));
    const auto [status, rpm] = forced.get_future().get();
    EXPECT_EQ(status, HelperFanStatus::ok);
    EXPECT_EQ(rpm, 6000) << "clamped into the fan's limits";
    std::promise<bool> restored;
    ASSERT_TRUE(rig.connection->restoreAutomatic(-1, [&](bool ok) { restored.set_value(ok); }));
    EXPECT_TRUE(restored.get_future().get());
}

// One figure of this process's /proc/self/status, such as "Threads" or "VmSize" (kB).
long selfStatus(const std::string& field)
{
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
    return -1;
}

// A connection that the daemon ends (here: it refuses a client that is not
// its app) is made anew by the next request; its reader is joined, so after
// 200 such rounds the threads and the address space are where they started.
TEST(HelperConnection, ReconnectingLeavesNoThreadsBehind)
{
    if (!fs::exists(helperProgram())) GTEST_SKIP() << "the helper isn't built";
    ClientRig rig(helperProgram());
    RealHelper helper(rig.socket, rig.dir.file("helper.log"), {"--smc", "none"}, "/usr/bin/env");
    std::atomic<int> interrupted{0};
    rig.connection->setOnInterrupted([&] { ++interrupted; });
    // Each round: a request that goes unanswered as the daemon hangs up.
    const auto round = [&] {
        const int before = interrupted;
        std::promise<bool> done;
        if (!rig.connection->restoreAutomatic(-1, [&](bool) { done.set_value(true); })) return false;
        done.get_future().wait();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (interrupted == before && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return interrupted > before;
    };
    // Connecting before the daemon listens fails without a reader; wait for it.
    for (int i = 0; i < 800 && !round(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(round());
    rig.connection->setEnabled(false);  // joins the last reader
    const long threads = selfStatus("Threads"), addressSpace = selfStatus("VmSize");
    rig.connection->setEnabled(true);

    for (int i = 0; i < 200; ++i) ASSERT_TRUE(round()) << "round " << i;
    rig.connection->setEnabled(false);
    EXPECT_EQ(selfStatus("Threads"), threads);
    EXPECT_LT(selfStatus("VmSize") - addressSpace, 64 * 1024) << "kB more address space";
}

TEST(HelperConnection, APeerThatIsNotTheHelpersUserHearsNothing)
{
    ClientRig rig(helperProgram());
    rig.connection = std::make_unique<HelperConnection>(
        HelperConnection::Options{rig.socket, helperProgram(), ::geteuid() + 1, &rig.clock});
    rig.connection->setEnabled(true);
    StandInHelper impostor(rig.socket, [](const HelperRequest&) {
        return StandInHelper::Answer{HelperReply::SetFan{0, 2000}, 0};
    });
    std::promise<std::optional<HelperFanStatus>> answered;
    ASSERT_TRUE(rig.connection->setFan(0, 2000, 30, [&](auto status, double) { answered.set_value(status); }));
    EXPECT_EQ(answered.get_future().get(), std::nullopt);
    EXPECT_TRUE(impostor.requests().empty());
}

// --- Fan controller -------------------------------------------------------------------

FanReading fan(int64_t index, double rpm, double min = 1200, double max = 5000)
{
    return FanReading{index, rpm, min, max};
}

SensorSnapshot reading(double celsius, std::vector<FanReading> fans)
{
    TemperatureReading cpu;
    cpu.id = "TC0P";
    cpu.label = "CPU";
    cpu.group = SensorGroup::cpu;
    cpu.celsius = celsius;
    return SensorSnapshot({cpu}, std::move(fans));
}

struct FanRig {
    ClientRig client;
    InMemorySettingsStore settings;
    std::unique_ptr<StandInHelper> helper;
    std::unique_ptr<FanController> fans;

    explicit FanRig(StandInHelper::Script script)
    {
        helper = std::make_unique<StandInHelper>(client.socket, std::move(script));
        fans = std::make_unique<FanController>(FanController::Dependencies{
            settings, *client.connection, client.clock,
            [](std::function<void(SensorSnapshot)>) {},  // readings are applied by hand
            [] { return true; }});
    }
    std::vector<HelperRequest> requests(HelperOperation operation) const
    {
        std::vector<HelperRequest> kept;
        for (const auto& r : helper->requests())
            if (r.operation() == operation) kept.push_back(r);
        return kept;
    }
    // Until `done` holds, letting replies arrive.
    bool waitFor(const std::function<bool()>& done)
    {
        for (int i = 0; i < 400 && !done(); ++i) QTest::qWait(10);
        return done();
    }
};

StandInHelper::Answer accept(const HelperRequest& request)
{
    if (const auto* set = std::get_if<HelperRequest::SetFan>(&request.body))
        return {HelperReply::SetFan{0, set->rpm}, 0};
    return {HelperReply::RestoreAutomatic{0}, 0};
}

TEST(FanController, AnUnchangedTargetIsSentAgainOnlyAfterTenSeconds)
{
    FanRig rig(accept);
    rig.fans->setMode(FanMode::manual({{0, 2000}}));
    for (int tick = 0; tick <= 4; ++tick) {
        rig.fans->apply(reading(60, {fan(0, 2000)}), rig.client.clock.now());
        if (tick < 4) rig.client.clock.advance(3);
    }
    ASSERT_TRUE(rig.waitFor([&] { return rig.requests(HelperOperation::setFan).size() >= 2; }));
    QTest::qWait(50);
    EXPECT_EQ(rig.requests(HelperOperation::setFan).size(), 2u) << "at 0 s and 12 s only";

    // Along the balanced curve one degree is about 101 rpm for 1200 … 5000.
    rig.fans->setMode(FanMode::curve(FanCurve::balanced()));
    rig.fans->apply(reading(70, {fan(0, 2000)}), rig.client.clock.now());
    ASSERT_TRUE(rig.waitFor([&] { return rig.requests(HelperOperation::setFan).size() == 3; }));
    rig.fans->apply(reading(70.48, {fan(0, 2000)}), rig.client.clock.now());  // 48.6 rpm more
    QTest::qWait(50);
    EXPECT_EQ(rig.requests(HelperOperation::setFan).size(), 3u) << "under 50 rpm is held";
    rig.fans->apply(reading(70.5, {fan(0, 2000)}), rig.client.clock.now());  // 50.7 rpm more
    ASSERT_TRUE(rig.waitFor([&] { return rig.requests(HelperOperation::setFan).size() == 4; }));
    EXPECT_EQ(std::get<HelperRequest::SetFan>(rig.requests(HelperOperation::setFan).back().body).leaseSeconds, 30);
}

// A clock whose reading on any thread but the GUI's waits until it is let go:
// it holds a reading's delivery back for as long as the test wants.
class HeldClock final : public Clock {
public:
    Date now() const override
    {
        if (QThread::currentThread() != QCoreApplication::instance()->thread()) {
            std::unique_lock lock(mutex_);
            asked_ = true;
            changed_.notify_all();
            changed_.wait(lock, [&] { return open_; });
        }
        return Date::fromTimeIntervalSince1970(1'750'000'000);
    }
    uint64_t monotonicNs() const override { return 0; }
    void waitUntilAsked() const
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return asked_; });
    }
    void open()
    {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    mutable bool asked_ = false;
    bool open_ = false;
};

// The sensors answer on their own thread, which may hand a reading back
// while the controller is being closed: it then reaches nothing, not the
// memory the controller was in.
TEST(FanController, AReadingHandedBackAsTheControllerGoesReachesNothing)
{
    ClientRig client;
    InMemorySettingsStore settings;
    HeldClock clock;
    std::thread sensors;
    auto fans = std::make_unique<FanController>(FanController::Dependencies{
        settings, *client.connection, clock,
        [&](std::function<void(SensorSnapshot)> done) {
            sensors = std::thread([done = std::move(done)] { done(reading(60, {fan(0, 2000)})); });
        },
        [] { return true; }});
    fans->setMode(FanMode::manual({{0, 2000}}));
    fans->tick();
    clock.waitUntilAsked();
    fans.reset();
    clock.open();
    sensors.join();
    // Delivered now, if anywhere; the sanitizer build sees any use of the
    // freed controller.
    QTest::qWait(20);
}

TEST(FanController, ManualSeedsRoundToHundredsWithinTheLimits)
{
    const struct {
        double rpm, seeded;
    } cases[] = {{1249, 1200}, {1250, 1300}, {900, 1200}, {5100, 5000}, {2349, 2300}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rpm);
        EXPECT_EQ(FanController::seededRPM(fan(0, c.rpm)), c.seeded);
    }
    FanRig rig(accept);
    rig.fans->setManualRPM(3000, 1);
    rig.fans->select(FanModeKind::manual, {fan(0, 1249), fan(1, 1800)});
    EXPECT_EQ(rig.fans->manualRPM(), (std::map<int64_t, double>{{0, 1200}, {1, 3000}})) << "a target is kept";
}

TEST(FanController, AStatusTheFanRefusesGivesControlBack)
{
    for (const int64_t status : {int64_t{4}, int64_t{9}}) {
        SCOPED_TRACE(status);
        FanRig rig([status](const HelperRequest& request) -> StandInHelper::Answer {
            if (std::holds_alternative<HelperRequest::SetFan>(request.body)) return {HelperReply::SetFan{status, 0}, 0};
            return {HelperReply::RestoreAutomatic{0}, 0};
        });
        rig.fans->setMode(FanMode::manual({{0, 2000}}));
        rig.fans->apply(reading(60, {fan(0, 2000)}), rig.client.clock.now());
        ASSERT_TRUE(rig.waitFor([&] { return rig.fans->mode().kind() == FanModeKind::automatic; }));
        EXPECT_EQ(rig.fans->message(), "The fan didn\u2019t accept the change.");
        ASSERT_TRUE(rig.waitFor([&] { return !rig.requests(HelperOperation::restoreAutomatic).empty(); }));
        QTest::qWait(50);
        const auto restores = rig.requests(HelperOperation::restoreAutomatic);
        ASSERT_EQ(restores.size(), 1u);
        EXPECT_EQ(std::get<HelperRequest::RestoreAutomatic>(restores[0].body).index, -1);
    }
}

TEST(FanController, ASocketErrorSaysTheHelperIsNotResponding)
{
    FanRig rig([](const HelperRequest&) { return StandInHelper::Answer{std::nullopt, 0}; });
    rig.fans->setMode(FanMode::curve(FanCurve::balanced()));
    rig.fans->apply(reading(70, {fan(0, 2000)}), rig.client.clock.now());
    ASSERT_TRUE(rig.waitFor([&] { return rig.fans->mode().kind() == FanModeKind::automatic; }));
    EXPECT_EQ(rig.fans->message(), "Back to Automatic: helper not responding.");
}

TEST(FanController, SleepWakeAndQuitGiveTheFansBack)
{
    FanRig rig(accept);
    const auto restores = [&] { return rig.requests(HelperOperation::restoreAutomatic).size(); };
    rig.fans->willSleep();
    rig.fans->willTerminate();
    QTest::qWait(50);
    EXPECT_EQ(restores(), 0u) << "automatic: sleep and quit send nothing";

    rig.fans->setMode(FanMode::curve(FanCurve::balanced()));
    rig.fans->apply(reading(70, {fan(0, 2000)}), rig.client.clock.now());
    ASSERT_TRUE(rig.waitFor([&] { return !rig.fans->applied().empty(); }));
    rig.fans->willSleep();
    ASSERT_TRUE(rig.waitFor([&] { return restores() == 1; })) << "the fans go back before sleep";
    EXPECT_EQ(rig.fans->mode().kind(), FanModeKind::curve) << "the mode waits for the wake";
    EXPECT_FALSE(rig.fans->isTicking());
    EXPECT_TRUE(rig.fans->applied().empty());
    rig.fans->apply(reading(70, {fan(0, 2000)}), rig.client.clock.now());
    QTest::qWait(50);
    EXPECT_EQ(rig.requests(HelperOperation::setFan).size(), 1u) << "nothing is sent while asleep";

    rig.fans->didWake();
    QTest::qWait(4500);
    EXPECT_FALSE(rig.fans->isTicking()) << "five seconds of quiet after waking";
    ASSERT_TRUE(rig.waitFor([&] { return rig.fans->isTicking(); }));

    rig.fans->apply(reading(70, {fan(0, 2000)}), rig.client.clock.now());
    ASSERT_TRUE(rig.fans->isControlling());
    rig.fans->willTerminate();
    EXPECT_EQ(restores(), 2u) << "quitting while in control waits for the restore";
}

TEST(FanController, MaxRunsForItsDurationFromTheLastChoice)
{
    FanRig rig(accept);
    const std::vector<FanReading> fans{fan(0, 2000)};
    rig.fans->select(FanModeKind::max, fans);
    const auto until = [&] { return std::get<FanMode::Max>(rig.fans->mode().value).until; };
    EXPECT_EQ(until(), rig.client.clock.now().addingTimeInterval(900));
    rig.client.clock.advance(600);
    rig.fans->setMaxDuration(FanMaxDuration::thirty);
    EXPECT_EQ(until(), rig.client.clock.now().addingTimeInterval(1800)) << "the countdown starts again";
    EXPECT_EQ(rig.settings.integerValue(FanController::maxDurationKey), 30);
    rig.client.clock.advance(1800);
    rig.fans->apply(reading(60, fans), rig.client.clock.now());
    EXPECT_EQ(rig.fans->mode().kind(), FanModeKind::automatic);
    EXPECT_EQ(rig.fans->message(), "Max finished. Back to Automatic.");
}

TEST(FanController, StoredChoicesAreCheckedAtStart)
{
    const struct {
        const char* name;
        std::optional<std::string> curve;
        int64_t minutes;
        FanCurve expectedCurve;
        FanMaxDuration expectedDuration;
    } cases[] = {
        {"nothing stored", std::nullopt, 0, FanCurve::balanced(), FanMaxDuration::fifteen},
        {"a good curve", FanCurve::cool().toJSON(), 60, FanCurve::cool(), FanMaxDuration::sixty},
        {"five points",
         R"({"points":[{"celsius":40,"fraction":0},{"celsius":50,"fraction":0.2},{"celsius":60,"fraction":0.4},)"
         R"({"celsius":70,"fraction":0.6},{"celsius":80,"fraction":1}]})",
         45, FanCurve::balanced(), FanMaxDuration::fifteen},
        {"points 3 °C apart",
         R"({"points":[{"celsius":40,"fraction":0},{"celsius":43,"fraction":0.5},{"celsius":80,"fraction":1}]})", 30,
         FanCurve::balanced(), FanMaxDuration::thirty},
        {"not JSON", "{", 30, FanCurve::balanced(), FanMaxDuration::thirty},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        ManualClock clock{Date::fromTimeIntervalSince1970(1000)};
        HelperConnection connection({dir.file("none.sock"), thisProgram(), 0, &clock});
        InMemorySettingsStore settings;
        if (c.curve) (void)settings.setData(FanController::curveKey, *c.curve);
        if (c.minutes) (void)settings.setInteger(FanController::maxDurationKey, c.minutes);
        FanController fans({settings, connection, clock, [](auto) {}, [] { return true; }});
        EXPECT_EQ(fans.curve(), c.expectedCurve);
        EXPECT_EQ(fans.maxDuration(), c.expectedDuration);
    }
}

TEST(FanController, LosingTheHelperGivesControlBack)
{
    FanRig rig(accept);
    rig.fans->start();
    rig.fans->setMode(FanMode::manual({{0, 2500}}));
    rig.fans->apply(reading(60, {fan(0, 2000)}), rig.client.clock.now());
    ASSERT_TRUE(rig.waitFor([&] { return !rig.fans->applied().empty(); }));
    rig.helper.reset();  // the daemon went away
    ASSERT_TRUE(rig.waitFor([&] { return rig.fans->mode().kind() == FanModeKind::automatic; }));
    EXPECT_EQ(rig.fans->message(), "Back to Automatic: helper not responding.");

    // A reply that arrives after the choice of automatic changes nothing.
    rig.fans->handleReply(0, HelperFanStatus::writeFailed, 0);
    EXPECT_EQ(rig.fans->message(), "Back to Automatic: helper not responding.");
}

TEST(FanController, NoForcedModeWithoutTheHelper)
{
    test::TempDir dir;
    ManualClock clock{Date::fromTimeIntervalSince1970(1000)};
    HelperConnection connection({dir.file("none.sock"), thisProgram(), 0, &clock});
    InMemorySettingsStore settings;
    FanController fans({settings, connection, clock, [](auto) {}, [] { return false; }});
    fans.setMode(FanMode::max(clock.now().addingTimeInterval(900)));
    EXPECT_EQ(fans.mode().kind(), FanModeKind::automatic);
    EXPECT_FALSE(fans.message());
}

TEST(HelperManager, StatusesMapToStates)
{
    EXPECT_EQ(HelperManager::stateFor(HelperService::Status::enabled), HelperManager::State::enabled);
    EXPECT_EQ(HelperManager::stateFor(HelperService::Status::notRegistered), HelperManager::State::notInstalled);
    EXPECT_EQ(HelperManager::stateFor(HelperService::Status::requiresApproval), HelperManager::State::needsApproval);
    EXPECT_EQ(HelperManager::stateFor(HelperService::Status::notFound), HelperManager::State::unavailable);

    // The units in a bundle of the test, the system folder of the test.
    test::TempDir dir;
    const std::string bundled = dir.file("bundle"), system = dir.file("etc");
    std::vector<std::string> commands;
    int exitStatus = 0;
    // Whoever built the test owns its copy of the programs.
    const SystemdHelperService::Paths paths{bundled, helperProgram(), thisProgram(), system, "root", 0, "root",
                                            static_cast<uint32_t>(::getuid())};
    SystemdHelperService service(paths, [&](const std::string& line, std::string&) {
        commands.push_back(line);
        return exitStatus;
    });
    EXPECT_EQ(service.status(), HelperService::Status::notFound);
    fs::create_directories(bundled);
    std::ofstream(bundled + "/zentrol-helper.socket") << "[Socket]\n";
    std::ofstream(bundled + "/zentrol-helper.service") << "[Service]\nExecStart=/usr/local/bin/zentrol-helper\n";
    EXPECT_EQ(service.status(), HelperService::Status::notRegistered);
    fs::create_directories(system + "/sockets.target.wants");
    std::ofstream(system + "/zentrol-helper.socket");
    std::ofstream(system + "/zentrol-helper.service") << *service.serviceUnit();
    fs::create_symlink(system + "/zentrol-helper.socket", system + "/sockets.target.wants/zentrol-helper.socket");
    EXPECT_EQ(service.status(), HelperService::Status::enabled) << "root is in its own group";
    auto outsiderPaths = paths;
    outsiderPaths.uid = 65534;
    outsiderPaths.userName = "nobody";
    EXPECT_EQ(SystemdHelperService(outsiderPaths, {}).status(), HelperService::Status::requiresApproval);
    auto otherCopy = paths;
    otherCopy.appExecutable = "/opt/Other Zentrol.app/Contents/MacOS/Zentrol";
    EXPECT_EQ(SystemdHelperService(otherCopy, {}).status(), HelperService::Status::requiresApproval)
        << "the installed unit admits another copy of the app";

    ASSERT_TRUE(service.registerService().hasValue());
    ASSERT_EQ(commands.size(), 1u) << "one prompt";
    EXPECT_NE(commands[0].find("systemctl enable --now zentrol-helper.socket"), std::string::npos) << commands[0];
    exitStatus = 126;
    const auto cancelled = service.registerService();
    ASSERT_FALSE(cancelled.hasValue());
    EXPECT_TRUE(cancelled.error().cancelled);
}

// Paths go into ExecStart as systemd reads them back: quoted, with its
// specifiers and variables escaped; a line break can't go in at all.
TEST(HelperManager, UnitArgumentsSurviveSystemdsQuoting)
{
    const struct {
        const char* name;
        std::string path;
        std::optional<std::string> argument;
    } cases[] = {
        {"plain", "/opt/Zentrol.app/Contents/MacOS/Zentrol", R"("/opt/Zentrol.app/Contents/MacOS/Zentrol")"},
        {"spaces", "/home/me/My Apps/Zentrol", R"("/home/me/My Apps/Zentrol")"},
        {"quote and backslash", R"(/tmp/a"b\c)", R"("/tmp/a\"b\\c")"},
        {"specifier", "/tmp/100%/Zentrol", R"("/tmp/100%%/Zentrol")"},
        {"variable", "/tmp/$HOME/Zentrol", R"("/tmp/$$HOME/Zentrol")"},
        {"line break", "/tmp/a\nExecStartPre=/bin/evil", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SystemdHelperService::unitArgument(c.path), c.argument);
    }
}

// --- Curve editor ----------------------------------------------------------------------

struct EditorRig {
    FanCurveEditor editor;
    std::vector<FanCurve> commits;
    EditorRig()
    {
        editor.resize(400, 120);
        editor.setCurve(FanCurve::balanced());
        editor.onCommit = [this](const FanCurve& c) { commits.push_back(c); };
    }
    QPointF at(double celsius, double fraction) const { return editor.position({celsius, fraction}); }
};

TEST(FanCurveEditor, DraggingStopsAtTheNeighbours)
{
    EditorRig rig;
    const QPointF second = rig.editor.position(FanCurve::balanced().points[1]);
    rig.editor.dragChanged(second, second + QPointF(300, 0));
    ASSERT_TRUE(rig.editor.draft());
    EXPECT_EQ(rig.editor.draft()->points[1].celsius, 75) << "5 °C before the third point";
    rig.editor.dragChanged(second, second + QPointF(0, -200));
    EXPECT_EQ(rig.editor.draft()->points[1].fraction, 0.7) << "up to the third point's fraction";
    rig.editor.dragEnded();
    ASSERT_EQ(rig.commits.size(), 1u) << "one commit, at the end";
    EXPECT_FALSE(rig.editor.draft());
}

TEST(FanCurveEditor, PointsSnapToHalfDegreesAndHundredths)
{
    EditorRig rig;
    const QPointF second = rig.editor.position(FanCurve::balanced().points[1]);
    rig.editor.dragChanged(second, rig.at(62.26, 0.4449));
    ASSERT_TRUE(rig.editor.draft());
    EXPECT_EQ(rig.editor.draft()->points[1].celsius, 62.5);
    EXPECT_DOUBLE_EQ(rig.editor.draft()->points[1].fraction, 0.44);
}

TEST(FanCurveEditor, APressFarFromEveryPointMovesNothing)
{
    EditorRig rig;
    const QPointF away = rig.editor.position(FanCurve::balanced().points[1]) + QPointF(0, -20);
    rig.editor.dragChanged(away, away + QPointF(50, 0));
    EXPECT_FALSE(rig.editor.draft());
    rig.editor.dragEnded();
    EXPECT_TRUE(rig.commits.empty());
    const QPointF first = rig.editor.position(FanCurve::balanced().points[0]);
    rig.editor.dragChanged(first, first);
    rig.editor.dragEnded();
    EXPECT_TRUE(rig.commits.empty()) << "pressed and let go on the spot";
}

// --- Rendering -------------------------------------------------------------------------

using test::Look;
using test::looks;

class EnabledService final : public HelperService {
public:
    Status status() const override { return Status::enabled; }
    Expected<void, Failure> registerService() override { return {}; }
    Expected<void, Failure> unregisterService() override { return {}; }
};

class StateService final : public HelperService {
public:
    Status now = Status::enabled;
    Status status() const override { return now; }
    Expected<void, Failure> registerService() override { return {}; }
    Expected<void, Failure> unregisterService() override { return {}; }
};

TEST(FanControlPanel, OffersOnlyUsableFansAndSendsASpeedOnRelease)
{
    FanRig rig(accept);
    StateService service;
    service.now = HelperService::Status::requiresApproval;
    HelperManager manager(service, *rig.client.connection);
    manager.refresh();
    SettingsForm window;
    window.resize(480, 300);
    auto* panel = new FanControlPanel(*rig.fans, manager);
    window.addWidget(panel);
    window.show();
    const std::vector<FanReading> fans{FanReading{0, 2000, std::nullopt, 5800}, fan(1, 3000, 1200, 5800)};
    panel->setFans(fans);
    EXPECT_TRUE(panel->isHidden()) << "not while the helper waits for approval";
    service.now = HelperService::Status::enabled;
    manager.refresh();
    ASSERT_FALSE(panel->isHidden());
    ASSERT_EQ(panel->usableFans().size(), 1u);

    rig.fans->select(FanModeKind::manual, panel->usableFans());
    QTest::qWait(10);
    const auto sliders = panel->findChildren<FanSpeedSlider*>();
    ASSERT_EQ(sliders.size(), 1) << "the fan without a minimum gets no row";
    EXPECT_EQ(sliders[0]->accessibleName(), "Fan 2 speed") << "named after its own index";
    EXPECT_EQ(sliders[0]->draftAt(3449.7), 3400);
    EXPECT_EQ(sliders[0]->draftAt(9000), 5800);

    int changes = 0;
    QObject::connect(rig.fans.get(), &FanController::changed, [&] { ++changes; });
    FanSpeedSlider* slider = sliders[0];
    const int y = slider->height() / 2;
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(20, y));
    QTest::mouseMove(slider, QPoint(slider->width() / 2, y));
    const double draft = panel->shownRPM(panel->usableFans()[0]);
    EXPECT_EQ(std::fmod(draft, 100), 0) << "whole hundreds while dragging";
    EXPECT_EQ(rig.fans->manualRPM().at(1), 3000) << "nothing is sent while dragging";
    EXPECT_EQ(changes, 0);
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(slider->width() / 2, y));
    EXPECT_EQ(rig.fans->manualRPM().at(1), draft) << "the release sends the draft";

    // Overheating outranks a message; automatic without one says who drives.
    rig.fans->apply(reading(96, panel->usableFans()), rig.client.clock.now());
    EXPECT_EQ(panel->statusText(), "Above 95°, fans at maximum.");
    rig.fans->release(FanReleaseReason::temperatureUnavailable);
    EXPECT_EQ(panel->statusText(), "Back to Automatic: temperatures unavailable.");
    rig.fans->setMode(FanMode::automatic());
    EXPECT_EQ(panel->statusText(), "macOS controls the fans.");
}

// A machine of two hwmon fans (a fixture tree) and the built daemon driving
// it: the panel reads the fans through the sensor reader, and Manual with a
// speed set on the slider reaches the fan's target file.
TEST(FanControlPanel, ManualSpeedReachesTheFanThroughTheDaemon)
{
    if (!fs::exists(helperProgram())) GTEST_SKIP() << "the helper isn't built";
    if (::geteuid() != 0) GTEST_SKIP() << "needs root: the helper answers only code that root owns, and this build is yours";
    test::TempDir machine;
    fs::copy(test::fixturePath("hwmon/two-fans"), machine.path(), fs::copy_options::recursive);
    const std::string target = machine.file("class/hwmon/hwmon1/fan1_target");

    ClientRig client(helperProgram());
    RealHelper helper(client.socket, client.dir.file("helper.log"), {"--smc", "hwmon", "--sys", machine.path()});
    InMemorySettingsStore settings;
    FanController fans({settings, *client.connection, SystemClock::shared(), FanController::machineSensors(machine.path()),
                        [] { return true; }});
    EnabledService service;
    HelperManager manager(service, *client.connection);
    manager.setFanController(&fans);
    manager.refresh();

    SettingsForm window;
    window.resize(480, 300);
    auto* panel = new FanControlPanel(fans, manager);
    window.addWidget(panel);
    window.show();
    // What the sensors card hands the panel: this machine's fans.
    const SensorSnapshot reading = SensorReader::forLinux(machine.path())->read();
    ASSERT_EQ(reading.fans.size(), 2u);
    panel->setFans(reading.fans);
    ASSERT_FALSE(panel->isHidden());
    ASSERT_EQ(panel->usableFans().size(), 2u);

    panel->modePicker()->choose(QStringLiteral("manual"));
    ASSERT_EQ(fans.mode().kind(), FanModeKind::manual);
    QTest::qWait(10);
    const auto sliders = panel->findChildren<FanSpeedSlider*>();
    ASSERT_EQ(sliders.size(), 2);
    FanSpeedSlider* first = sliders[0];
    const double fraction = (1500.0 - 600) / (4800 - 600);
    const QPoint at(static_cast<int>(std::lround(8 + fraction * (first->width() - 16))), first->height() / 2);
    QTest::mousePress(first, Qt::LeftButton, {}, at);
    QTest::mouseRelease(first, Qt::LeftButton, {}, at);
    EXPECT_EQ(fans.manualRPM().at(0), 1500);

    const bool reached = QTest::qWaitFor([&] { return test::readFile(target) == "1500\n" || test::readFile(target) == "1500"; }, 20000);
    EXPECT_TRUE(reached) << "fan1_target reads " << test::readFile(target) << test::readFile(client.dir.file("helper.log"));
    EXPECT_EQ(test::readFile(machine.file("class/hwmon/hwmon1/pwm1_enable")).substr(0, 1), "1") << "forced";
    EXPECT_EQ(fans.message(), std::nullopt);
    EXPECT_TRUE(QTest::qWaitFor([&] { return fans.applied().contains(0) && fans.applied().at(0) == 1500; }, 20000));

    // Automatic gives the fan back to the chip's own control.
    panel->modePicker()->choose(QStringLiteral("automatic"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return test::readFile(machine.file("class/hwmon/hwmon1/pwm1_enable")).substr(0, 1) == "5"; }, 20000));
}

// "Custom" is a segment only while the curve matches no preset; a commit
// from the editor makes the curve custom, a preset replaces it.
TEST(FanControlPanel, CurvePresetsAndTheCustomSegment)
{
    FanRig rig(accept);
    StateService service;
    HelperManager manager(service, *rig.client.connection);
    manager.refresh();
    SettingsForm window;
    window.resize(480, 300);
    auto* panel = new FanControlPanel(*rig.fans, manager);
    window.addWidget(panel);
    panel->setFans({fan(0, 2000)});
    rig.fans->select(FanModeKind::curve, panel->usableFans());
    QTest::qWait(10);
    const auto presets = [&]() -> SoftSegmented* {
        for (auto* s : panel->findChildren<SoftSegmented*>())
            if (s->accessibleName() == "Curve" && !s->isHidden()) return s;
        return nullptr;
    };
    ASSERT_TRUE(presets());
    EXPECT_EQ(presets()->options(), (QStringList{"quiet", "balanced", "cool"}));
    EXPECT_EQ(presets()->selection(), "balanced");

    FanCurveEditor* editor = panel->curveEditor();
    ASSERT_TRUE(editor);
    editor->resize(400, 120);
    const QPointF second = editor->position(FanCurve::balanced().points[1]);
    editor->dragChanged(second, second + QPointF(-20, 0));
    editor->dragEnded();
    QTest::qWait(10);
    // Dragged 20 points left, the second point is 3.5 °C cooler at the same speed.
    EXPECT_EQ(rig.settings.dataValue(FanController::curveKey),
              std::optional<std::string>(R"({"points":[{"celsius":45.0,"fraction":0.0},{"celsius":61.5,"fraction":0.3},)"
                                         R"({"celsius":80.0,"fraction":0.7},{"celsius":90.0,"fraction":1.0}]})"))
        << "stored";
    ASSERT_TRUE(presets());
    EXPECT_EQ(presets()->options(), (QStringList{"quiet", "balanced", "cool", "custom"}));
    EXPECT_EQ(presets()->selection(), "custom");

    presets()->choose(QStringLiteral("quiet"));
    QTest::qWait(10);
    EXPECT_EQ(rig.fans->curve(), FanCurve::quiet());
    EXPECT_EQ(rig.settings.dataValue(FanController::curveKey),
              std::optional<std::string>(R"({"points":[{"celsius":50.0,"fraction":0.0},{"celsius":70.0,"fraction":0.2},)"
                                         R"({"celsius":85.0,"fraction":0.6},{"celsius":95.0,"fraction":1.0}]})"))
        << "the preset stored in its place";
    ASSERT_TRUE(presets());
    EXPECT_EQ(presets()->options(), (QStringList{"quiet", "balanced", "cool"}));
}

TEST(FanGallery, PanelInEveryMode)
{
    FanRig rig(accept);
    EnabledService service;
    HelperManager manager(service, *rig.client.connection);
    manager.refresh();
    // On the window's own background, as in a settings-style panel.
    SettingsForm window;
    window.resize(480, 300);
    auto* panel = new FanControlPanel(*rig.fans, manager);
    window.addWidget(panel);
    const std::vector<FanReading> fans{fan(0, 2349, 1200, 5800), fan(1, 2800, 1200, 6000)};
    panel->setFans(fans);
    EXPECT_EQ(panel->statusText(), "macOS controls the fans.");
    rig.fans->apply(reading(62.4, fans), rig.client.clock.now());
    const std::pair<const char*, FanModeKind> modes[] = {{"automatic", FanModeKind::automatic},
                                                         {"manual", FanModeKind::manual},
                                                         {"max", FanModeKind::max},
                                                         {"curve", FanModeKind::curve}};
    for (const auto& [name, kind] : modes) {
        SCOPED_TRACE(name);
        rig.fans->select(kind, fans);
        if (kind != FanModeKind::automatic) rig.fans->apply(reading(62.4, fans), rig.client.clock.now());
        QTest::qWait(20);
        if (kind == FanModeKind::manual) {
            EXPECT_EQ(panel->shownRPM(fans[0]), 2300);
        }
        for (const Look& look : looks) {
            SCOPED_TRACE(look.name);
            test::setEnvironment(&window, look.dark);
            test::saveSnapshot(test::render(&window, look.ratio), QStringLiteral("fans-%1-%2.png").arg(name, look.name));
        }
    }
    // This machine: no fans report limits, so the panel shows nothing.
    panel->setFans({});
    EXPECT_TRUE(panel->isHidden());
    test::saveSnapshot(test::render(&window, 1), QStringLiteral("fans-none-light-1x.png"));
}

}  // namespace
}  // namespace zentrol
