// The render through a processing chain that renderFloat and the export's passes share.
#pragma once

#include "AudioFiles.h"

#include "KMEngine.h"

namespace kovix::audio {

struct ChainValues {
    const models::Settings& settings;
    std::span<const models::EQBand> bands;
    const models::SoundSettings& sound;
    const models::DynamicsSettings& dynamics;
};

// True when both locations are one file: equal after removing "." and ".." components, or the
// same device and inode (through a symlinked folder or a hard link).
bool sameLocation(const std::filesystem::path& a, const std::filesystem::path& b);

// Renders an open source (1 or 2 channels, at frame 0) through a fresh kernel into a 32-bit
// float stereo WAV of exactly the source's length, written in a held work folder beside
// destination (TemporaryItems.h) and put in its place when complete. Its errors name `shownAs`:
// the destination, or the file the user chose when the destination is itself a work file. When
// `measure` is given, every frame written is also fed to it, so the caller has the file's
// measurement without reading it again.
void renderThroughChain(platform::AudioFileReader& source, const std::filesystem::path& sourceFile,
                        const std::filesystem::path& destination,
                        const std::filesystem::path& shownAs, const ChainValues& chain,
                        const AudioFiles::Progress& progress, const AudioIO& io,
                        KMAnalyzer* measure = nullptr);

} // namespace kovix::audio
