// The serial queue runs work off the caller's thread, one item at a time in submission order,
// and its end runs everything already submitted.

#include <gtest/gtest.h>

#include <atomic>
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

} // namespace
} // namespace kovix::test
