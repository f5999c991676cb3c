// The platform services the file operations reach files through. The defaults are the real
// libraries; a test replaces one entry to inject a fault (a writer that fails mid-file, a reader
// that ends early) without touching the operations themselves.
#pragma once

#include "AudioFileReader.h"
#include "WavWriter.h"

#include <filesystem>
#include <functional>
#include <memory>

namespace kovix::audio {

struct AudioIO {
    std::function<std::unique_ptr<platform::AudioFileReader>(const std::filesystem::path&)>
        openReader = platform::openAudioFileReader;
    // The file, its format, and the file the user chose when a work file stands in for it
    // (empty otherwise), which the writer's errors name.
    std::function<std::unique_ptr<platform::WavWriter>(
        const std::filesystem::path&, const platform::WavFormat&, const std::filesystem::path&)>
        createWriter = platform::createWavWriter;
};

} // namespace kovix::audio
