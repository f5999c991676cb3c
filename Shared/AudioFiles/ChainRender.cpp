#include "ChainRender.h"

#include "ChannelBlock.h"
#include "TemporaryItems.h"

#include "DSPBox.h"
#include "DenormalsOff.h"
#include "FileOperations.h"
#include "KernelBinding.h"
#include "MasterError.h"

#include <algorithm>
#include <cstring>

namespace kovix::audio {

namespace {

// The counters of one render: the kernel's look-ahead still to drop at the start and the
// frames still to write, so the file holds exactly the source's length.
struct RenderCounters {
    std::int64_t latencyToDrop;
    std::int64_t framesToWrite;
};

// Processes n frames of `output` (already filled) in place, drops what is still look-ahead
// delay, and writes the rest, at most up to the source's length.
void processAndWrite(KMKernel* kernel, ChannelBlock& output, std::uint32_t n,
                     RenderCounters& counters, platform::WavWriter& writer, KMAnalyzer* measure) {
    float* left = output.channel(0);
    float* right = output.channel(1);
    KMProcess(kernel, left, right, n);
    const std::int64_t drop = std::min<std::int64_t>(counters.latencyToDrop, n);
    counters.latencyToDrop -= drop;
    const std::int64_t w = std::min<std::int64_t>(n - drop, counters.framesToWrite);
    if (w < 1) return;
    if (drop > 0) {
        std::memmove(left, left + drop, std::size_t(w) * sizeof(float));
        std::memmove(right, right + drop, std::size_t(w) * sizeof(float));
    }
    writer.write(output.channels(), std::uint32_t(w));
    if (measure != nullptr) KMAnalyzerProcess(measure, left, right, std::uint32_t(w));
    counters.framesToWrite -= w;
}

// Streams the source through the kernel into a new float WAV at `file`.
void writeRender(platform::AudioFileReader& source, const std::filesystem::path& sourceFile,
                 KMKernel* kernel, const std::filesystem::path& file,
                 const std::filesystem::path& shownAs, const AudioFiles::Progress& progress,
                 const AudioIO& io, KMAnalyzer* measure) {
    const bool mono = source.channelCount() == 1;
    ChannelBlock input(source.channelCount(), AudioFiles::blockFrames);
    ChannelBlock output(2, AudioFiles::blockFrames);
    auto writer = io.createWriter(file, {source.sampleRate(), 2, 32, true}, shownAs);

    const std::uint32_t latency = KMLatency(kernel);
    RenderCounters counters{latency, source.lengthFrames()};
    {
        const platform::DenormalsOff denormalsOff;
        while (const std::uint32_t n = readBlock(source, input, sourceFile)) {
            for (std::uint32_t side = 0; side < 2; ++side)
                std::copy_n(input.channel(mono ? 0 : side), n, output.channel(side));
            processAndWrite(kernel, output, n, counters, *writer, measure);
            progress(readFraction(source));
        }
        // The flush: L frames of silence push the last L frames out of the look-ahead.
        // L is at most 4,094 frames, so it fits one block.
        std::fill_n(output.channel(0), latency, 0.0f);
        std::fill_n(output.channel(1), latency, 0.0f);
        processAndWrite(kernel, output, latency, counters, *writer, measure);
    }
    writer->close();
}

} // namespace

bool sameLocation(const std::filesystem::path& a, const std::filesystem::path& b) {
    const auto standardized = [](const std::filesystem::path& p) {
        return std::filesystem::absolute(p).lexically_normal();
    };
    return standardized(a) == standardized(b) || platform::sameFile(a, b);
}

void renderThroughChain(platform::AudioFileReader& source, const std::filesystem::path& sourceFile,
                        const std::filesystem::path& destination,
                        const std::filesystem::path& shownAs, const ChainValues& chain,
                        const AudioFiles::Progress& progress, const AudioIO& io,
                        KMAnalyzer* measure) {
    models::DSPBox box(source.sampleRate());
    box.apply(chain.settings);
    models::applyEQ(chain.bands, box.handle());
    models::applySound(chain.sound, box.handle(), false);
    models::applyDynamics(chain.dynamics, box.handle());

    const WorkFileBeside work(destination, WorkFileBeside::Kind::rendered, shownAs);
    writeRender(source, sourceFile, box.handle(), work.path(), shownAs, progress, io, measure);
    platform::replaceOrMove(work.path(), destination, shownAs);
}

} // namespace kovix::audio
