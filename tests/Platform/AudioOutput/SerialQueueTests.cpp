// The serial queue runs work off the caller's thread, one item at a time in submission order,
// and its end runs everything already submitted, waiting for a stuck item only so long.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "SerialQueue.h"

namespace kovix::test {
namespace {

TEST(SerialQueue, RunsItemsInOrderOneAtATimeOnItsOwnThread) {
    std::vector<int> order;
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
    std::atomic<bool> onCaller{false};
    const auto caller = std::this_thread::get_id();
    {
        platform::SerialQueue queue("de.kovix.master.test");
        EXPECT_EQ(queue.label(), "de.kovix.master.test");
        for (int i = 0; i < 50; ++i) {
            queue.async([&, i] {
                if (running.fetch_add(1) != 0) overlapped = true;
                if (std::this_thread::get_id() == caller) onCaller = true;
                if (i % 7 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
                order.push_back(i); // only the worker touches it
                running.fetch_sub(1);
            });
        }
    } // the end runs every submitted item before joining
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(order[i], i);
    EXPECT_FALSE(overlapped);
    EXPECT_FALSE(onCaller);
}

// An item stuck on a device that does not answer: closing gives up on it after its wait instead
// of joining without end, work given afterwards is dropped where it is given, and the worker,
// left to itself, still runs what was submitted before once the item returns.
TEST(SerialQueue, ClosingWaitsForAStuckItemOnlyAsLongAsItIsTold) {
    std::promise<void> unblock;
    std::shared_future<void> unblocked = unblock.get_future().share();
    auto ranLater = std::make_shared<std::atomic<bool>>(false);
    auto queue = std::make_unique<platform::SerialQueue>("de.kovix.master.test");
    queue->async([unblocked] { unblocked.wait(); });
    queue->async([ranLater] { ranLater->store(true); });
    EXPECT_FALSE(queue->close(std::chrono::milliseconds(50)));

    auto held = std::make_shared<int>(0);
    queue->async([held] {});
    EXPECT_EQ(held.use_count(), 1) << "work given to a closed queue ends at once";
    EXPECT_TRUE(queue->close()) << "a second close has nothing left to wait for";
    queue.reset();

    unblock.set_value();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!ranLater->load() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(ranLater->load());
}

} // namespace
} // namespace kovix::test
