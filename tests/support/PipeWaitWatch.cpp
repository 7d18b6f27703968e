#include "tests/support/PipeWaitWatch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

namespace zentrol::test {

PipeWaitWatch::PipeWaitWatch(std::vector<std::string> paths)
    : paths_(std::move(paths)), thread_([this] { watch(); })
{
}

PipeWaitWatch::~PipeWaitWatch()
{
    {
        const std::lock_guard lock(mutex_);
        stopped_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void PipeWaitWatch::watch()
{
    std::unique_lock lock(mutex_);
    auto wait = std::chrono::seconds(20);
    while (!wake_.wait_for(lock, wait, [this] { return stopped_; })) {
        for (const std::string& path : paths_) {
            struct stat st{};
            if (::lstat(path.c_str(), &st) != 0 || !S_ISFIFO(st.st_mode)) continue;
            // Opens only while a reader has it open: one waiting since long ago.
            const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0) continue;
            waited_ = true;
            ::close(fd);
        }
        wait = std::chrono::seconds(1);
    }
}

}  // namespace zentrol::test
