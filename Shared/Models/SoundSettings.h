// Master-only options: true-peak limiting and stereo width.
#pragma once

namespace kovix::models {

struct SoundSettings {
    bool truePeak = true; // 4x oversampled limiting
    double width = 100;   // percent

    bool operator==(const SoundSettings&) const = default;
};

} // namespace kovix::models
