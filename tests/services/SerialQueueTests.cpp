// The serial queue runs tasks one at a time, in order, off the caller's thread.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "services/SerialQueue.h"

namespace zentrol {
namespace {

TEST(SerialQueue, RunsTasksInOrderOnItsOwnThread)
{
    SerialQueue queue("com.halvora.zentrol.test");
    std::vector<int> order;
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
    std::atomic<bool> offCaller{true};
    const auto caller = std::this_thread::get_id();
    for (int i = 0; i < 50; ++i)
        queue.async([&, i] {
            if (running.fetch_add(1) != 0) overlapped = true;
            if (std::this_thread::get_id() == caller) offCaller = false;
            order.push_back(i);
            running.fetch_sub(1);
        });
    queue.drain();
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(order[static_cast<size_t>(i)], i);
    EXPECT_FALSE(overlapped);
    EXPECT_TRUE(offCaller);
    EXPECT_EQ(queue.pending(), 0u);
}

TEST(SerialQueue, DestroyingItRunsWhatIsQueued)
{
    std::atomic<int> ran{0};
    {
        SerialQueue queue("test.drain");
        for (int i = 0; i < 10; ++i) queue.async([&] { ++ran; });
    }
    EXPECT_EQ(ran.load(), 10);
}

TEST(SerialQueue, KnowsItsOwnThread)
{
    SerialQueue queue("test.current");
    std::atomic<bool> inside{false};
    queue.async([&] { inside = queue.isCurrent(); });
    queue.drain();
    EXPECT_TRUE(inside);
    EXPECT_FALSE(queue.isCurrent());
}

}  // namespace
}  // namespace zentrol
