// Sleep through logind: a private bus daemon with a logind of the test's own.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <functional>
#include <thread>

#include <systemd/sd-bus.h>

#include "platform/linux/LogindSleepWatcher.h"
#include "tests/helper/ServiceRig.h"
#include "tests/support/ChildProcess.h"

namespace zentrol {
namespace {

// A message bus of the test's own, so nothing reaches the machine's buses.
struct PrivateBus {
    test::TempDir dir;
    std::string path = dir.file("bus");
    std::string address = "unix:path=" + path;
    test::ChildProcess daemon{{"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + address}};

    bool ready()
    {
        return test::waitFor(daemon, [&] { return test::takesConnections(path); });
    }
};

sd_bus* connectTo(const std::string& address)
{
    sd_bus* bus = nullptr;
    if (sd_bus_new(&bus) < 0) return nullptr;
    if (sd_bus_set_address(bus, address.c_str()) < 0 || sd_bus_set_bus_client(bus, 1) < 0 || sd_bus_start(bus) < 0) {
        sd_bus_unref(bus);
        return nullptr;
    }
    return bus;
}

// Owns org.freedesktop.login1 on the private bus: hands out delay inhibitors
// (the write end of a pipe, as logind does) and announces sleep and wake.
class FakeLogind {
public:
    using Call = std::array<std::string, 4>;

    explicit FakeLogind(const std::string& address) : bus_(connectTo(address))
    {
        static const sd_bus_vtable vtable[] = {
            SD_BUS_VTABLE_START(0),
            SD_BUS_METHOD("Inhibit", "ssss", "h", &FakeLogind::inhibit, SD_BUS_VTABLE_UNPRIVILEGED),
            SD_BUS_SIGNAL("PrepareForSleep", "b", 0),
            SD_BUS_VTABLE_END,
        };
        ok_ = bus_ &&
              sd_bus_add_object_vtable(bus_, nullptr, "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                                       vtable, this) >= 0 &&
              sd_bus_request_name(bus_, "org.freedesktop.login1", 0) >= 0;
    }
    ~FakeLogind()
    {
        for (int fd : readEnds_) ::close(fd);
        sd_bus_flush_close_unref(bus_);
    }

    bool ok() const { return ok_; }
    sd_bus* bus() const { return bus_; }
    const std::vector<Call>& calls() const { return calls_; }

    void announce(bool sleeping)
    {
        sd_bus_emit_signal(bus_, "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep", "b",
                           static_cast<int>(sleeping));
        sd_bus_flush(bus_);
    }
    // Whether the holder of the i-th inhibitor has let it go.
    bool released(size_t i) const
    {
        if (i >= readEnds_.size()) return false;
        pollfd p{readEnds_[i], POLLIN, 0};
        if (::poll(&p, 1, 0) <= 0) return false;
        char byte = 0;
        return ::read(readEnds_[i], &byte, 1) == 0;
    }

private:
    static int inhibit(sd_bus_message* message, void* self, sd_bus_error*)
    {
        auto* logind = static_cast<FakeLogind*>(self);
        const char *what = nullptr, *who = nullptr, *why = nullptr, *mode = nullptr;
        if (sd_bus_message_read(message, "ssss", &what, &who, &why, &mode) < 0) return -EINVAL;
        logind->calls_.push_back({what, who, why, mode});
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) return -errno;
        logind->readEnds_.push_back(ends[0]);
        const int r = sd_bus_reply_method_return(message, "h", ends[1]);
        ::close(ends[1]);  // the reply carries its own copy
        return r;
    }

    sd_bus* bus_;
    bool ok_ = false;
    std::vector<Call> calls_;
    std::vector<int> readEnds_;
};

// Handles the buses' traffic until `done` holds, for up to 20 s.
bool pump(const std::vector<sd_bus*>& buses, const std::function<bool()>& done,
          const std::function<void()>& alsoProcess = {})
{
    for (int round = 0; round < 2000; ++round) {
        for (sd_bus* bus : buses)
            while (sd_bus_process(bus, nullptr) > 0) {
            }
        if (alsoProcess) alsoProcess();
        if (done()) return true;
        std::vector<pollfd> fds;
        for (sd_bus* bus : buses) fds.push_back({sd_bus_get_fd(bus), static_cast<short>(sd_bus_get_events(bus)), 0});
        ::poll(fds.data(), fds.size(), 10);
    }
    return false;
}

class LogindSleep : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!test::onPath("dbus-daemon")) GTEST_SKIP() << "no dbus-daemon";
        ASSERT_TRUE(bus.ready());
        fake = std::make_unique<FakeLogind>(bus.address);
        ASSERT_TRUE(fake->ok());
    }

    PrivateBus bus;
    std::unique_ptr<FakeLogind> fake;
    FakeLogind& logind() { return *fake; }
};

TEST_F(LogindSleep, RunsTheOwnersWorkWhileHoldingADelayInhibitor)
{
    int slept = 0;
    bool heldWhileWorking = false;
    std::unique_ptr<LogindSleepWatcher> watcher;
    watcher = LogindSleepWatcher::connect(
        [&] {
            ++slept;
            heldWhileWorking = watcher->holdsInhibitor() && !logind().released(0);
        },
        bus.address);
    ASSERT_TRUE(watcher);
    auto both = [&] { watcher->process(); };
    ASSERT_TRUE(pump({logind().bus()}, [&] { return watcher->holdsInhibitor(); }, both));
    ASSERT_EQ(logind().calls().size(), 1u);
    EXPECT_EQ(logind().calls()[0], (FakeLogind::Call{"sleep", "Zentrol", LogindSleepWatcher::inhibitorWhy, "delay"}));

    logind().announce(true);
    ASSERT_TRUE(pump({logind().bus()}, [&] { return slept == 1 && logind().released(0); }, both));
    EXPECT_TRUE(heldWhileWorking) << "sleep waits until the work is done";
    EXPECT_FALSE(watcher->holdsInhibitor());

    logind().announce(false);
    ASSERT_TRUE(pump({logind().bus()}, [&] { return watcher->holdsInhibitor(); }, both)) << "a new one on wake";
    EXPECT_EQ(logind().calls().size(), 2u);
    EXPECT_EQ(slept, 1) << "nothing is done on wake";
}

TEST_F(LogindSleep, AnAnnouncementFromSomeoneElseIsIgnored)
{
    int slept = 0;
    bool heldWhileWorking = false;
    std::unique_ptr<LogindSleepWatcher> watcher;
    watcher = LogindSleepWatcher::connect(
        [&] {
            ++slept;
            heldWhileWorking = watcher->holdsInhibitor();
        },
        bus.address);
    ASSERT_TRUE(watcher);
    auto process = [&] { watcher->process(); };
    ASSERT_TRUE(pump({logind().bus()}, [&] { return watcher->holdsInhibitor(); }, process));

    // Straight to every other connection on the bus, the watcher's included.
    sd_bus* stranger = connectTo(bus.address);
    ASSERT_TRUE(stranger);
    const char* own = nullptr;
    const char* logindName = nullptr;
    sd_bus_get_unique_name(stranger, &own);
    sd_bus_get_unique_name(logind().bus(), &logindName);
    char** names = nullptr;
    ASSERT_GE(sd_bus_list_names(stranger, &names, nullptr), 0);
    int sent = 0;
    for (char** n = names; n && *n; ++n) {
        if ((*n)[0] == ':' && std::string(*n) != own && std::string(*n) != logindName) {
            sd_bus_message* m = nullptr;
            sd_bus_message_new_signal(stranger, &m, "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                                      "PrepareForSleep");
            sd_bus_message_set_destination(m, *n);
            sd_bus_message_append(m, "b", 1);
            if (sd_bus_send(stranger, m, nullptr) >= 0) ++sent;
            sd_bus_message_unref(m);
        }
        free(*n);
    }
    free(names);
    sd_bus_flush(stranger);
    EXPECT_GE(sent, 1);

    // logind's own announcement comes after the forged one.
    logind().announce(true);
    ASSERT_TRUE(pump({logind().bus()}, [&] { return slept >= 1 && logind().released(0); }, process));
    EXPECT_EQ(slept, 1);
    EXPECT_TRUE(heldWhileWorking) << "the forged announcement let nothing go";
    sd_bus_flush_close_unref(stranger);
}

TEST_F(LogindSleep, TheDaemonGivesEveryFanBackBeforeTheMachineSleeps)
{
    test::ServiceRig rig;
    const std::string address = bus.address;
    rig.sleepWatcher = [address](LogindSleepWatcher::OnSleep onSleep) {
        return LogindSleepWatcher::connect(std::move(onSleep), address);
    };
    ASSERT_TRUE(rig.start());
    test::HelperTestClient app(rig.socketPath);
    ASSERT_TRUE(app.ask(HelperRequest::SetFan{0, 3000, 30}));
    ASSERT_TRUE(app.ask(HelperRequest::SetFan{1, 3000, 30}));
    EXPECT_TRUE(rig.onLoop([&] { return rig.service->watchesSleep(); }));
    auto holds = [&] {
        return rig.onLoop([&] { return rig.service->holdsSleepInhibitor(); });
    };
    ASSERT_TRUE(pump({logind().bus()}, holds));

    logind().announce(true);
    ASSERT_TRUE(pump({logind().bus()}, [&] { return logind().released(0); }));
    EXPECT_TRUE(rig.onLoop([&] { return rig.service->fans().forced().empty(); }));
    const auto writes = rig.onLoop([&] { return rig.smc.writes(); });
    EXPECT_EQ(test::Writes(writes.end() - 3, writes.end()), (test::Writes{{"F0Md", 0}, {"F1Md", 0}, {"Ftst", 0}}));

    logind().announce(false);
    EXPECT_TRUE(pump({logind().bus()}, [&] { return logind().calls().size() == 2; }));
    EXPECT_TRUE(app.ask(HelperRequest::Version{})) << "the connection lives through sleep";
}

TEST(HelperServiceSleep, WithoutABusTheDaemonStillServes)
{
    test::ServiceRig rig;
    rig.sleepWatcher = [](LogindSleepWatcher::OnSleep onSleep) {
        return LogindSleepWatcher::connect(std::move(onSleep), "unix:path=/nonexistent/bus");
    };
    ASSERT_TRUE(rig.start());
    test::HelperTestClient app(rig.socketPath);
    EXPECT_TRUE(app.ask(HelperRequest::Version{}));
    EXPECT_FALSE(rig.onLoop([&] { return rig.service->watchesSleep(); }));
}

}  // namespace
}  // namespace zentrol
