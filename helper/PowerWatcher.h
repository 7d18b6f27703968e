#pragma once

#include <memory>

#include <asio/io_context.hpp>
#include <asio/posix/stream_descriptor.hpp>
#include <asio/steady_timer.hpp>

#include "platform/linux/LogindSleepWatcher.h"

namespace zentrol {

// Runs a logind sleep watcher on the daemon's event loop: waits on its bus
// connection and its deadline, and lets it handle what arrives.
class PowerWatcher {
public:
    PowerWatcher(asio::io_context& io, std::unique_ptr<LogindSleepWatcher> watcher);
    ~PowerWatcher();

    const LogindSleepWatcher& watcher() const { return *watcher_; }

private:
    void process();
    void arm();

    std::unique_ptr<LogindSleepWatcher> watcher_;
    asio::posix::stream_descriptor bus_;
    asio::steady_timer deadline_;
    bool reading_ = false;
    bool writing_ = false;
    bool lost_ = false;
};

}  // namespace zentrol
