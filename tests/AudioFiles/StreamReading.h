// Reading a whole compressed stream the way every file operation does.
#pragma once

#include "AudioFiles.h"
#include "FixtureFolder.h"

#include <gtest/gtest.h>

#include <vector>

namespace kovix::test {

struct Decoded {
    std::vector<std::vector<float>> channels;
    std::int64_t frames() const { return std::int64_t(channels[0].size()); }
};

// Opens the file and reads it to its end in blocks, as every file operation does.
inline Decoded readWhole(const std::filesystem::path& file) {
    auto reader = audio::AudioFiles::open(file);
    Decoded decoded{std::vector<std::vector<float>>(reader->channelCount())};
    std::vector<std::vector<float>> block(reader->channelCount(),
                                          std::vector<float>(audio::AudioFiles::blockFrames));
    std::vector<float*> pointers;
    for (auto& plane : block) pointers.push_back(plane.data());
    while (const std::uint32_t got = reader->read(pointers.data(), audio::AudioFiles::blockFrames))
        for (std::size_t c = 0; c < block.size(); ++c)
            decoded.channels[c].insert(decoded.channels[c].end(), block[c].begin(),
                                       block[c].begin() + got);
    EXPECT_EQ(decoded.frames(), reader->lengthFrames()) << "the stated length is what was read";
    return decoded;
}

} // namespace kovix::test
