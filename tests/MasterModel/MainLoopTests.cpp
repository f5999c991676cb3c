// Both main loops keep the order the model relies on: posted work in posting order, single
// shots at their time unless cancelled, repeating timers until their handle goes. The Qt loop
// runs on a real QCoreApplication, its timers also inside a nested event loop.
#include "ManualMainLoop.h"
#include "QtMainLoop.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <thread>

namespace kovix::workflow::test {
namespace {

using namespace std::chrono_literals;

TEST(ManualMainLoop, RunsPostsThenDueWorkInTimeOrderOnVirtualTime) {
    ManualMainLoop loop;
    const auto start = loop.now();
    std::vector<std::string> log;
    const auto at = [&](const char* what) {
        return [&, what] { log.push_back(what + std::to_string((loop.now() - start) / 1ms)); };
    };
    auto ticks = loop.repeat(100ms, at("tick@"));
    loop.schedule(250ms, at("late@"));
    auto cancelled = loop.schedule(150ms, at("cancelled@"));
    loop.schedule(100ms, at("shot@")); // same time as the first tick, scheduled later
    std::thread poster([&] { loop.post(at("post@")); });
    poster.join();
    cancelled->cancel();

    loop.advance(300ms);
    ticks.reset();
    loop.advance(1s);
    const std::vector<std::string> expected = {"post@0",   "tick@100", "shot@100",
                                               "tick@200", "late@250", "tick@300"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(loop.now() - start, 1300ms);
}

TEST(ManualMainLoop, TimerDestroyedByItsOwnActionStops) {
    ManualMainLoop loop;
    int fired = 0;
    std::unique_ptr<RepeatingTimer> timer;
    timer = loop.repeat(10ms, [&] {
        if (++fired == 3) timer.reset();
    });
    loop.advance(1s);
    EXPECT_EQ(fired, 3);
}

TEST(QtMainLoopConcurrency, PostsFromAnotherThreadRunInOrderOnTheMainThread) {
    QtMainLoop loop;
    std::vector<int> order;
    bool onMainThread = true;
    std::thread worker([&] {
        for (int i = 0; i < 100; ++i)
            loop.post([&, i] {
                order.push_back(i);
                onMainThread = onMainThread && QThread::currentThread() == qApp->thread();
            });
    });
    worker.join();
    QCoreApplication::processEvents();
    ASSERT_EQ(order.size(), 100u);
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    EXPECT_TRUE(onMainThread);
}

TEST(QtMainLoop, TimersFireInANestedEventLoopUntilCancelledOrDestroyed) {
    QtMainLoop loop;
    int ticks = 0, shots = 0, cancelledShots = 0;
    auto timer = loop.repeat(10ms, [&] { ++ticks; });
    loop.schedule(20ms, [&] { ++shots; });
    loop.schedule(20ms, [&] { ++cancelledShots; })->cancel();

    QEventLoop nested; // as a modal dialog runs one
    QTimer::singleShot(150ms, &nested, &QEventLoop::quit);
    nested.exec();
    EXPECT_GE(ticks, 3);
    EXPECT_EQ(shots, 1);
    EXPECT_EQ(cancelledShots, 0);

    timer.reset();
    const int before = ticks;
    QTimer::singleShot(50ms, &nested, &QEventLoop::quit);
    nested.exec();
    EXPECT_EQ(ticks, before);
}

} // namespace
} // namespace kovix::workflow::test

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
