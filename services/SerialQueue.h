#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace zentrol {

// One named serial queue: a thread of its own that runs the tasks handed to
// it one at a time, in the order they came. Results go back to whoever
// needs them through the task itself (the app posts them to its GUI thread).
// Destroying the queue runs what is already queued, then joins the thread.
class SerialQueue {
public:
    using Task = std::function<void()>;

    // `label` names the thread (its last 15 bytes, as the kernel keeps them).
    explicit SerialQueue(std::string label);
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const std::string& label() const { return label_; }

    // Queues a task and returns at once. A task queued while the queue is
    // being destroyed is dropped.
    void async(Task task);
    // Blocks until every task queued before the call has run. Never call it
    // from a task of this queue.
    void drain();
    // Tasks queued and not finished.
    size_t pending() const;
    // Whether the caller runs on this queue's thread.
    bool isCurrent() const { return std::this_thread::get_id() == thread_.get_id(); }

private:
    void run();

    std::string label_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<Task> tasks_;
    bool running_ = false;  // a task is being run
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace zentrol
