#include "helper/PowerWatcher.h"

#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

namespace zentrol {

namespace {

uint64_t monotonicMicroseconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1'000'000 + static_cast<uint64_t>(now.tv_nsec) / 1'000;
}

}  // namespace

PowerWatcher::PowerWatcher(asio::io_context& io, std::unique_ptr<LogindSleepWatcher> watcher)
    // The loop waits on a copy of the bus's descriptor, which it may close;
    // the bus keeps its own.
    : watcher_(std::move(watcher)), bus_(io), deadline_(io)
{
    const int fd = ::fcntl(watcher_->fd(), F_DUPFD_CLOEXEC, 3);
    asio::error_code error;
    if (fd >= 0) bus_.assign(fd, error);
    if (fd < 0 || error) {
        if (fd >= 0) ::close(fd);
        lost_ = true;
        return;
    }
    process();
}

PowerWatcher::~PowerWatcher()
{
    asio::error_code ignored;
    deadline_.cancel();
    bus_.close(ignored);
}

void PowerWatcher::process()
{
    if (lost_) return;
    if (!watcher_->process()) {
        // The bus went away: fans are then given back by their leases alone.
        lost_ = true;
        asio::error_code ignored;
        deadline_.cancel();
        bus_.close(ignored);
        return;
    }
    arm();
}

void PowerWatcher::arm()
{
    const int events = watcher_->events();
    if ((events & POLLIN) && !reading_) {
        reading_ = true;
        bus_.async_wait(asio::posix::stream_descriptor::wait_read, [this](const asio::error_code& error) {
            reading_ = false;
            if (!error) process();
        });
    }
    if ((events & POLLOUT) && !writing_) {
        writing_ = true;
        bus_.async_wait(asio::posix::stream_descriptor::wait_write, [this](const asio::error_code& error) {
            writing_ = false;
            if (!error) process();
        });
    }
    if (const auto deadline = watcher_->deadlineMicroseconds()) {
        const uint64_t now = monotonicMicroseconds();
        deadline_.expires_after(std::chrono::microseconds(*deadline > now ? *deadline - now : 0));
        deadline_.async_wait([this](const asio::error_code& error) {
            if (!error) process();
        });
    }
}

}  // namespace zentrol
