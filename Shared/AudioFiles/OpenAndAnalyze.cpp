/*
 * Opens audio files through the given AudioIO and measures them with the engine's analyzer. open
 * admits only mono or stereo files at 8 to 192 kHz. analyze opens under a counting-progress scope,
 * feeds each block read to the analyzer and returns a profile, or throws when the profile is
 * unusable.
 */
#include "AudioFiles.h"
#include "ChannelBlock.h"

#include "CountingProgress.h"
#include "DenormalsOff.h"
#include "FileNameText.h"
#include "KMEngine.h"
#include "MasterError.h"

namespace kovix::audio::AudioFiles {

namespace {

struct AnalyzerCloser {
    void operator()(KMAnalyzer* analyzer) const { KMAnalyzerDestroy(analyzer); }
};

} // namespace

std::unique_ptr<platform::AudioFileReader> open(const std::filesystem::path& file,
                                                const AudioIO& io) {
    auto reader = io.openReader(file);
    const std::uint32_t channels = reader->channelCount();
    const double rate = reader->sampleRate();
    // Written as a negated range so that a NaN rate, which fails both comparisons, is refused as
    // well.
    if (channels < 1 || channels > 2 || !(rate >= 8000 && rate <= 192000))
        throw models::MasterError(models::MasterError::Kind::unsupported);
    return reader;
}

models::Profile analyze(const std::filesystem::path& file, const Progress& progress,
                        const AudioIO& io) {
    // A stream counted at opening (a long MP3 or raw AAC) reports its count first.
    double counted = 0;
    std::unique_ptr<platform::AudioFileReader> reader;
    {
        const platform::CountingProgressScope counting([&](double done) {
            counted = done;
            progress(counted);
        });
        reader = open(file, io);
    }
    ChannelBlock block(reader->channelCount(), blockFrames);
    // The unique_ptr with AnalyzerCloser destroys the analyzer on every exit, including the throws
    // from readBlock below.
    std::unique_ptr<KMAnalyzer, AnalyzerCloser> analyzer(KMAnalyzerCreate(reader->sampleRate()));
    if (!analyzer) throw models::MasterError(models::MasterError::Kind::allocation);

    const platform::DenormalsOff denormalsOff;
    const bool stereo = reader->channelCount() == 2;
    while (const std::uint32_t frames = readBlock(*reader, block, file)) {
        // For a mono file, channel 0 is passed as both sides.
        KMAnalyzerProcess(analyzer.get(), block.channel(0), block.channel(stereo ? 1 : 0), frames);
        // Reading spreads over what counting left: with counted at 0.4 and half the file read,
        // this reports 0.4 + 0.6 × 0.5 = 0.7.
        progress(counted + (1 - counted) * readFraction(*reader));
    }
    auto profile =
        models::Profile::fromAnalysis(models::fileNameText(file), KMAnalyzerResult(analyzer.get()));
    if (!profile.usable()) throw models::MasterError(models::MasterError::Kind::silent);
    return profile;
}

} // namespace kovix::audio::AudioFiles
