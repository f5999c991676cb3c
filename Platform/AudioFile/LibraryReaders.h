// The two library readers behind openAudioFileReader. Each returns null when its library does
// not understand the file, so the next one can try.
#pragma once

#include "AudioFileReader.h"

#include <filesystem>
#include <memory>

namespace kovix::platform {

// fd is a regular file opened for reading. The reader closes it once it exists; when the result
// is null the descriptor stays the caller's.
std::unique_ptr<AudioFileReader> openSndfileReader(int fd, const std::filesystem::path& path);

std::unique_ptr<AudioFileReader> openFFmpegReader(const std::filesystem::path& path);

} // namespace kovix::platform
