#pragma once

#include <grp.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <asio/io_context.hpp>
#include <asio/post.hpp>

#include "helper/HelperListener.h"
#include "helper/HelperService.h"
#include "platform/linux/ProcFiles.h"
#include "platform/linux/TaskCounterReader.h"
#include "tests/helper/HelperRigs.h"
#include "tests/helper/HelperTestClient.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

namespace zentrol::test {

// This test program, the peer the service is told to accept.
inline std::string thisProgram() { return ProcFiles::link("/proc/self/exe").value_or(""); }
// The group this test runs in, the one told to the daemon as the app's:
// root's only when root runs the tests.
inline std::string ownGroupName()
{
    const group* own = ::getgrgid(::getegid());
    return own ? own->gr_name : std::to_string(::getegid());
}

// The daemon in this process, on its own thread, listening on a temporary
// socket for this program run by this test's group. Its clock moves only when the
// test says; its tick runs when the test calls it.
struct ServiceRig : SMCRig {
    TempDir dir;
    std::string socketPath = dir.file("helper.sock");
    asio::io_context io{1};
    HelperService::Settings settings;
    std::string procRoot = "/proc";
    HelperService::SleepWatcherFactory sleepWatcher;
    std::unique_ptr<HelperService> service;
    std::future<int> exit;

    std::mutex lookedUpLock;
    std::vector<std::vector<int32_t>> lookedUp;

    explicit ServiceRig(SimulatedSMC::Config config = twoFanMac()) : SMCRig(std::move(config))
    {
        settings.peer.executable = thisProgram();
        settings.peer.groupID = ::getegid();
        settings.tickSeconds = 3600;  // the test ticks
    }
    ~ServiceRig() { stop(); }

    bool start()
    {
        const auto listener = HelperListener::bind(socketPath, std::nullopt);
        if (!listener) return false;
        HelperService::Parts parts{clock, opener(), pause(),
                                   [this](const std::vector<int32_t>& pids) {
                                       {
                                           std::lock_guard lock(lookedUpLock);
                                           lookedUp.push_back(pids);
                                       }
                                       return TaskCounterReader(procRoot).read(pids);
                                   },
                                   sleepWatcher};
        service = std::make_unique<HelperService>(io, *listener, settings, std::move(parts));
        exit = std::async(std::launch::async, [this] { return service->run(); });
        return true;
    }

    // Runs `f` on the service's thread and waits for its result.
    template <class F>
    auto onLoop(F f) -> decltype(f())
    {
        std::packaged_task<decltype(f())()> task(std::move(f));
        auto result = task.get_future();
        asio::post(io, [&task] { task(); });
        return result.get();
    }

    // Ticks once after moving the clock; whether the service then finished.
    bool tickAfter(double seconds)
    {
        clock.advance(seconds);
        return onLoop([this] {
            service->tick();
            return service->finished();
        });
    }
    bool exitedWith(int status)
    {
        return exit.valid() && exit.wait_for(std::chrono::seconds(20)) == std::future_status::ready && exit.get() == status;
    }
    bool forced(int64_t fan)
    {
        return onLoop([this, fan] { return service->fans().forced().contains(fan); });
    }
    size_t connections()
    {
        return onLoop([this] { return service->connectionCount(); });
    }
    // Waits (up to 20 s) until the service's state satisfies `ready`.
    template <class F>
    bool eventually(F ready)
    {
        for (int i = 0; i < 800; ++i) {
            if (onLoop(ready)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return false;
    }
    void stop()
    {
        if (!exit.valid()) return;
        io.stop();
        exit.wait();
    }
};

}  // namespace zentrol::test
