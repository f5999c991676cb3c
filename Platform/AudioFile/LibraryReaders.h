// The library readers behind openAudioFileReader. Each reads through the one descriptor the
// caller opened, so what it counted at opening is what it reads, whatever is renamed over the
// path meanwhile. Each returns null when its library does not understand the file, so the next
// one can try.
#pragma once

#include "AudioFileReader.h"
#include "Descriptor.h"

#include <filesystem>
#include <functional>
#include <memory>

namespace kovix::platform {

// fd is a regular file opened for reading. A reader takes it over once it exists; while the
// result is null, or when a reader throws, the descriptor stays the caller's.

// Whether the file starts (after any ID3v2 tags) with an MPEG audio frame header.
bool startsWithMpegAudio(int fd);

// libsndfile, for every format it reads whole. MPEG audio it could only estimate (its length
// there comes from the first frames), so the result is null for it.
std::unique_ptr<AudioFileReader> openSndfileReader(Descriptor& fd,
                                                   const std::filesystem::path& path);

// mpg123 for MPEG audio (MP3, MP2). Null also for a stream whose sample rate changes on the way,
// which FFmpeg resamples.
std::unique_ptr<AudioFileReader> openMpg123Reader(Descriptor& fd,
                                                  const std::filesystem::path& path);

// FFmpeg for the rest (M4A/AAC and others). It counts the stream by decoding it, then decodes
// it again for reading; betweenCountAndRead runs in between (a test's seam).
std::unique_ptr<AudioFileReader> openFFmpegReader(
    Descriptor& fd, const std::filesystem::path& path,
    const std::function<void()>& betweenCountAndRead = {});

} // namespace kovix::platform
