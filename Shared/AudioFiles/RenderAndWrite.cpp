/*
 * Holds two offline exports. renderFloat refuses to write over its own source, then runs the file
 * through the processing chain. writePCM scales a two-channel file by a gain in decibels,
 * quantises each block to the export's integer bit depth with optional dither, and writes it.
 * writePCM reports the reader's progress after every block.
 */
#include "AudioFiles.h"
#include "ChainRender.h"
#include "ChannelBlock.h"

#include "DenormalsOff.h"
#include "MasterError.h"

#include <cmath>

namespace kovix::audio::AudioFiles {

namespace {
// The dither generator's state at the start of every integer write, so equal renders with
// equal gain and options give equal files.
constexpr std::uint64_t ditherSeed = 219836901; // 0x0D1A71E5
} // namespace

void renderFloat(const std::filesystem::path& source, const std::filesystem::path& destination,
                 const models::Settings& settings, std::span<const models::EQBand> bands,
                 const models::SoundSettings& sound, const models::DynamicsSettings& dynamics,
                 const Progress& progress, const AudioIO& io) {
    // Checked before the source is opened, so a render never writes the file it is reading.
    if (sameLocation(source, destination))
        throw models::MasterError(models::MasterError::Kind::sameFile);
    auto reader = open(source, io);
    renderThroughChain(*reader, source, destination, destination,
                       {settings, bands, sound, dynamics}, progress, io);
}

void writePCM(const std::filesystem::path& source, const std::filesystem::path& destination,
              double gainDB, const models::ExportOptions& options, const Progress& progress,
              const AudioIO& io, const std::filesystem::path& shownAs) {
    auto reader = open(source, io);
    // Only a two-channel render is written: quantising one array as both sides would dither twice.
    if (reader->channelCount() != 2)
        throw models::MasterError(models::MasterError::Kind::unsupported);
    const int bits = int(options.bits);
    auto writer = io.createWriter(destination, {reader->sampleRate(), 2, bits, false}, shownAs);
    ChannelBlock block(2, blockFrames);

    // Decibels to a linear factor: 0 dB gives 1.0, and -6 dB gives about 0.501.
    const auto gain = static_cast<float>(std::pow(10.0, gainDB / 20.0));
    // The state is passed to KMQuantizePCM by pointer, so it carries on from block to block within
    // one call.
    std::uint64_t ditherState = ditherSeed;
    {
        const platform::DenormalsOff denormalsOff;
        // readBlock returning 0 ends the loop; the denormal guard lasts until then.
        while (const std::uint32_t n = readBlock(*reader, block, source)) {
            float* left = block.channel(0);
            float* right = block.channel(1);
            for (std::uint32_t i = 0; i < n; ++i) {
                left[i] *= gain;
                right[i] *= gain;
            }
            KMQuantizePCM(left, right, n, bits, options.dither ? 1 : 0, &ditherState);
            writer->write(block.channels(), n);
            progress(readFraction(*reader));
        }
    }
    // Closed after the guard's scope ends, once every block has been written.
    writer->close();
}

} // namespace kovix::audio::AudioFiles
