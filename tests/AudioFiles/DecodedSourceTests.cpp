// The decoded copy of a compressed source takes memory for the audio it decodes, never for the
// length its header states: a header that claims 50 minutes over a few blocks of audio costs
// those blocks, and the copy still fails as a short read.

#include "AllocationCounter.h"
#include "AudioErrors.h"
#include "AudioFiles.h"
#include "DecodedSource.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kovix::test {
namespace {

// A compressed stereo file that states `states` frames and holds `holds`; frame i holds i on the
// left and −i on the right. It hands out at most 5,000 frames per read, so blocks and pieces
// never line up.
class PatternReader final : public platform::AudioFileReader {
public:
    PatternReader(std::int64_t states, std::int64_t holds) : states_(states), holds_(holds) {}
    std::uint32_t channelCount() const noexcept override { return 2; }
    double sampleRate() const noexcept override { return 44100; }
    std::int64_t lengthFrames() const noexcept override { return states_; }
    std::int64_t framePosition() const noexcept override { return position_; }
    bool holdsPlainSamples() const noexcept override { return false; }
    std::uint32_t read(float* const* channels, std::uint32_t capacity) override {
        const auto n = std::uint32_t(std::min<std::int64_t>({capacity, 5000, holds_ - position_}));
        for (std::uint32_t i = 0; i < n; ++i) {
            channels[0][i] = float(position_ + i);
            channels[1][i] = -float(position_ + i);
        }
        position_ += n;
        return n;
    }
    void rewind() override { position_ = 0; }

private:
    std::int64_t states_, holds_;
    std::int64_t position_ = 0;
};

TEST(DecodedSource, ReadsBackEveryFrameInOrder) {
    constexpr std::int64_t frames = 200'003; // three pieces and a bit
    PatternReader reader(frames, frames);
    audio::DecodedSource decoded(reader, "song.m4a");
    ASSERT_EQ(decoded.lengthFrames(), frames);
    for (int pass = 0; pass < 2; ++pass, decoded.rewind()) {
        std::vector<float> left(7000), right(7000);
        float* channels[2] = {left.data(), right.data()};
        std::int64_t at = 0;
        while (const std::uint32_t n = decoded.read(channels, 7000)) {
            for (std::uint32_t i = 0; i < n; ++i, ++at) {
                ASSERT_EQ(left[i], float(at));
                ASSERT_EQ(right[i], -float(at));
            }
        }
        EXPECT_EQ(at, frames);
    }
}

TEST(DecodedSource, LyingHeaderNeverSizesMemory) {
    // Just within the budget, over three blocks of audio.
    PatternReader reader(audio::DecodedSource::sampleBudget / 2,
                         3 * audio::AudioFiles::blockFrames);
    const AllocationCount counted = countAllocations([&] {
        try {
            audio::DecodedSource decoded(reader, "lying.m4a");
            ADD_FAILURE() << "a short file decoded as a whole";
        } catch (const audio::DomainError& error) {
            EXPECT_EQ(error.code(), platform::audioFileReadFailed);
        }
    });
    EXPECT_EQ(reader.framePosition(), 3 * audio::AudioFiles::blockFrames);
    // What was decoded is kept in pieces of 512 KiB (64 Ki frames of two channels).
    EXPECT_LE(counted.largestNew, std::size_t(512) << 10);
}

} // namespace
} // namespace kovix::test
