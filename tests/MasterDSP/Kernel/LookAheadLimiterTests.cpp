#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <deque>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "LookAheadLimiter.h"

namespace kovix::test {
namespace {

// The plain monotone queue of (value, frame): what the window maximum must equal at every frame.
class QueueMaximum {
public:
    double push(double value, uint64_t now, uint32_t window) {
        while (!queue_.empty() && queue_.front().second + window < now) queue_.pop_front();
        while (!queue_.empty() && queue_.back().first <= value) queue_.pop_back();
        queue_.emplace_back(value, now);
        return queue_.front().first;
    }
    void clear() { queue_.clear(); }

private:
    std::deque<std::pair<double, uint64_t>> queue_;
};

// Random chunks of 1..64 frames from unaligned counters, ties and zeros, the window switching
// between its two lengths (so frames dropped by the shorter one must stay dropped), and clears
// that restart the counter, for look-aheads below, at and far above one run.
TEST(WindowMaximum, EqualsTheMonotoneQueueAtEveryFrame) {
    for (uint32_t lookAhead : {1u, 31u, 63u, 64u, 240u, 1920u}) {
        SCOPED_TRACE(lookAhead);
        std::mt19937_64 random(lookAhead);
        auto window = std::make_unique<dsp::WindowMaximum>();
        QueueMaximum reference;
        uint64_t counter = 777;
        uint32_t length = lookAhead + 32;
        for (int chunk = 0; chunk < 6000; ++chunk) {
            if (random() % 8 == 0) length = random() % 2 ? lookAhead + 32 : lookAhead;
            if (random() % 500 == 0) {
                window->clear();
                reference.clear();
                counter = random() % 3 == 0 ? 0 : random() % 100000;
            }
            const auto n = static_cast<uint32_t>(1 + random() % 64);
            // A level held for the chunk, zeros, and now and then a peak that the window must
            // hold and then let go; equal values are frequent.
            const double level = 0.25 * static_cast<double>(random() % 4);
            double values[64];
            for (uint32_t i = 0; i < n; ++i) {
                const uint64_t pick = random() % (lookAhead + 16);
                values[i] = pick == 0  ? std::ldexp(static_cast<double>(128 + random() % 64), -7)
                            : pick % 3 ? level
                                       : 0.0;
            }
            double maxima[64];
            std::copy_n(values, n, maxima);
            window->process(maxima, counter, n, length);
            for (uint32_t i = 0; i < n; ++i)
                ASSERT_EQ(maxima[i], reference.push(values[i], counter + i, length))
                    << "frame " << counter + i << ", window " << length;
            counter += n;
        }
    }
}

// The limiter's output must not depend on how a block is cut into calls: a blend that reaches
// its target inside a call keeps stepping, one that starts a call settled skips the step, and
// both must give the same bits; likewise a window maximum carried across calls.
TEST(LookAheadLimiter, OutputDoesNotDependOnTheCallLengths) {
    constexpr uint32_t kFrames = 60000, kBlock = 500;
    std::mt19937_64 random(7);
    std::normal_distribution<double> normal(0.0, 0.6);
    std::vector<double> left(kFrames), right(kFrames), ceilingDb(kFrames, -1.0);
    for (uint32_t i = 0; i < kFrames; ++i) {
        left[i] = normal(random);
        right[i] = normal(random);
    }
    auto render = [&](uint32_t callLength) {
        auto limiter = std::make_unique<dsp::LookAheadLimiter>(48000.0, 240);
        std::vector<double> out(3 * kFrames);
        for (uint32_t start = 0; start < kFrames; start += kBlock) {
            // Fades out and in, each long enough to arrive, with the detector switching modes.
            limiter->beginBlock((start / kBlock) % 3 != 1, (start / kBlock / 30) % 2 ? 0.0 : 1.0);
            for (uint32_t done = start; done < start + kBlock; done += callLength) {
                const uint32_t n = std::min(callLength, start + kBlock - done);
                std::copy_n(left.data() + done, n, out.data() + done);
                std::copy_n(right.data() + done, n, out.data() + kFrames + done);
                limiter->process(out.data() + done, out.data() + kFrames + done,
                                 out.data() + 2 * kFrames + done, ceilingDb.data() + done, done, n);
            }
        }
        return out;
    };
    const std::vector<double> reference = render(64);
    for (uint32_t callLength : {1u, 7u, 33u}) {
        const std::vector<double> out = render(callLength);
        for (uint32_t i = 0; i < out.size(); ++i)
            ASSERT_EQ(std::bit_cast<uint64_t>(out[i]), std::bit_cast<uint64_t>(reference[i]))
                << "call length " << callLength << ", value " << i;
    }
}

} // namespace
} // namespace kovix::test
