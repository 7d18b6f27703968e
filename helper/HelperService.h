#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <asio/io_context.hpp>
#include <asio/local/stream_protocol.hpp>
#include <asio/signal_set.hpp>
#include <asio/steady_timer.hpp>
#include <asio/thread_pool.hpp>

#include "core/common/Clock.h"
#include "core/process/HelperProtocol.h"
#include "core/process/HelperTaskInfo.h"
#include "helper/FanAuthority.h"
#include "platform/linux/LogindSleepWatcher.h"
#include "platform/linux/PeerCheck.h"

namespace zentrol {

class HelperEndpoint;
class PowerWatcher;

// The daemon: accepts the app's connections on its listening socket (and
// nobody else's), answers their requests, and makes sure every fan it forced
// goes back to automatic control when its connection ends, its lease runs
// out, the machine is about to sleep, or the daemon is told to stop. It exits
// by itself once it has had no connection and no fan to look after for a
// minute. Everything but the reading of task counters runs on the one thread
// that calls `run()`.
class HelperService {
public:
    struct Settings {
        PeerRequirement peer;
        double tickSeconds = 2.0;
        double idleExitSeconds = 60.0;
        size_t taskWorkers = 2;
    };
    // Called on a worker thread, several at a time.
    using TaskCounters = std::function<std::vector<HelperTaskInfo>(const std::vector<int32_t>& pids)>;
    // Nothing when there is no bus or logind to watch.
    using SleepWatcherFactory = std::function<std::unique_ptr<LogindSleepWatcher>(LogindSleepWatcher::OnSleep)>;

    struct Parts {
        const Clock& clock;
        FanAuthority::SMCOpener openSMC;
        SMCWriteExecutor::Pause pause;
        TaskCounters taskCounters;
        SleepWatcherFactory sleepWatcher;
    };

    // Takes over the listening socket.
    HelperService(asio::io_context& io, int listeningFD, Settings settings, Parts parts);
    ~HelperService();

    // Serves until the idle exit or a termination signal; the exit status.
    int run();

    // On the service's thread only.
    void tick();
    FanAuthority& fans() { return fans_; }
    size_t connectionCount() const { return connections_.size(); }
    bool watchesSleep() const { return power_ != nullptr; }
    bool holdsSleepInhibitor() const;
    // The idle exit or a termination signal happened; `run()` returns.
    bool finished() const { return finished_; }
    const Settings& settings() const { return settings_; }

    // What a connection's request gets; `reply` runs on the service's thread,
    // now or once the answer is ready.
    void handle(uint64_t owner, const HelperRequest& request, std::function<void(HelperReply)> reply);
    void connectionEnded(uint64_t owner);

private:
    Date now() const;
    void start();
    void accept();
    void scheduleTick();
    void finish(int status);

    asio::io_context& io_;
    Settings settings_;
    const Clock& clock_;
    TaskCounters taskCounters_;
    SleepWatcherFactory sleepWatcher_;
    FanAuthority fans_;

    asio::local::stream_protocol::acceptor acceptor_;
    asio::signal_set signals_;
    asio::steady_timer timer_;
    asio::steady_timer acceptRetry_;
    asio::thread_pool workers_;
    std::unique_ptr<PowerWatcher> power_;

    std::map<uint64_t, std::shared_ptr<HelperEndpoint>> connections_;
    uint64_t nextOwner_ = 1;
    Date idleSince_;
    int exitStatus_ = 0;
    bool finished_ = false;
};

}  // namespace zentrol
