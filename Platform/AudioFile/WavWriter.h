// Writing WAV files (linear PCM, little-endian, interleaved) from 32-bit float channels.
//
// Rules: createWavWriter never returns null; it throws a DomainError of the audio-file domain
// when the file cannot be created. Integer files take samples that lie on the grid of their bit
// depth (k / 2^(bits − 1)) and store exactly k: no rescaling by 2^(bits − 1) − 1 and no second
// rounding. Samples off the grid are rounded to the nearest step, beyond full scale clipped,
// NaN written as 0. Float files store the samples unchanged. write() throws when fewer frames
// reach the file than were given; close() flushes the data to the disk and throws when that
// or the header update fails. A writer destroyed without close() closes the file unchecked:
// the file is then incomplete and its owner removes it.
//
// Threads and allocation: one thread at a time; write() may grow a scratch buffer; not for
// real-time threads.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

namespace kovix::platform {

struct WavFormat {
    double sampleRate = 44100;
    std::uint32_t channelCount = 2;
    int bits = 32;       // 16 or 24 for integer files, 32 for float
    bool isFloat = true; // 32-bit IEEE float when true
};

class WavWriter {
public:
    virtual ~WavWriter() = default;
    virtual void write(const float* const* channels, std::uint32_t frames) = 0;
    virtual void close() = 0;
};

// Errors name the file written, or shownAs when given (the file the user chose, for which a
// hidden work file stands in).
std::unique_ptr<WavWriter> createWavWriter(const std::filesystem::path& path,
                                           const WavFormat& format,
                                           const std::filesystem::path& shownAs = {});

} // namespace kovix::platform
