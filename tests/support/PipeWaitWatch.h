#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zentrol::test {

// A reader that opens a pipe in a stored file's place and waits for a writer
// would hang the test for ever: after a patience no sound reader needs, the
// watch opens each pipe of `paths` for writing, which lets such a reader go
// on, and notes that someone waited, so the case fails instead. A reader in
// another process (a program the test runs) is let go the same way.
class PipeWaitWatch {
public:
    explicit PipeWaitWatch(std::vector<std::string> paths);
    ~PipeWaitWatch();
    PipeWaitWatch(const PipeWaitWatch&) = delete;
    PipeWaitWatch& operator=(const PipeWaitWatch&) = delete;
    bool someoneWaited() const { return waited_; }

private:
    void watch();

    std::vector<std::string> paths_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopped_ = false;
    std::atomic<bool> waited_{false};
    std::thread thread_;
};

}  // namespace zentrol::test
