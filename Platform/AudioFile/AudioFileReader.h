// Reading audio files as 32-bit float, one array per channel, full scale ±1.0, at the file's
// own sample rate.
//
// Rules: openAudioFileReader never returns null. It refuses anything but a regular, non-empty
// file before a library touches it (a FIFO or a device would block the opening thread) and
// throws a DomainError of the audio-file domain when no reader understands the file. The file
// is opened once; every library reads that descriptor, so the audio counted at opening is the
// audio read, whatever is renamed over the path meanwhile. libsndfile reads WAV/RF64/AIFF/FLAC/
// Ogg; mpg123 reads MPEG audio (MP3); FFmpeg reads the rest (M4A/AAC), from its audio stream
// only. A length the file only estimates is never trusted: compressed streams are counted at
// opening (mpg123 parses every frame, FFmpeg decodes), the encoder's padding never counts as
// audio, and pieces joined with cat are read to their end. A stream that changes on the way is
// read at the rate it starts with and with the most channels any part has (a mono part feeds
// every channel).
//
// Threads and allocation: a reader belongs to one thread at a time and is not for real-time
// threads (decoders allocate). Integer samples arrive exactly as k / 2^(bits − 1).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

namespace kovix::platform {

class AudioFileReader {
public:
    virtual ~AudioFileReader() = default;

    virtual std::uint32_t channelCount() const noexcept = 0;
    virtual double sampleRate() const noexcept = 0;
    // The stated length in frames. A file whose audio ends earlier reads short (see read).
    virtual std::int64_t lengthFrames() const noexcept = 0;
    virtual std::int64_t framePosition() const noexcept = 0;
    // True when the file holds plain PCM or float samples, so reading it again costs a copy,
    // not a decode.
    virtual bool holdsPlainSamples() const noexcept = 0;
    // The most bytes one sample takes in the file: the sample's width where the file stores
    // samples as they are (PCM or float in WAV, AIFF, CAF …); where a codec stores them, the
    // widest sample any format holds (a 64-bit float), which no codec's stream exceeds.
    virtual std::uint32_t storedSampleBytes() const noexcept { return 8; }

    // Reads up to capacity frames from the current position into channels[0 … channelCount − 1]
    // and advances the position. Returns the frames read; 0 when the audio has ended, which may
    // be before the stated length. Throws DomainError when decoding fails.
    virtual std::uint32_t read(float* const* channels, std::uint32_t capacity) = 0;

    // Goes back to frame 0 of the file that was opened (never the path again). Throws
    // DomainError when the library cannot.
    virtual void rewind() = 0;
};

std::unique_ptr<AudioFileReader> openAudioFileReader(const std::filesystem::path& path);

} // namespace kovix::platform
