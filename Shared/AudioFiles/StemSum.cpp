/*
 * Renders the session's stem sum into a WAV inside a scratch folder, then hands that file to
 * exportMaster or analyze. Each stage reports its own 0…1 progress, which stage() maps onto one
 * share of the caller's progress. The scratch folder lives only for the call, so the sum file is
 * removed however the export or analysis ends.
 */
#include "StemSum.h"

#include "ChainRender.h"
#include "MasterError.h"
#include "StemAudioCache.h"
#include "TemporaryItems.h"

namespace kovix::audio::AudioFiles {

namespace {

// A stage's own 0…1 progress shown as start + span × p.
Progress stage(const Progress& progress, double start, double span) {
    // Captures progress by value, so the returned callback stays usable after the caller's
    // argument is gone. A null progress turns every report into nothing.
    return [progress, start, span](double p) {
        if (progress) progress(start + span * p);
    };
}

// The sum of the session's stems, rendered into file.
void renderStemSum(const models::Session& session, const models::AudioAssets& assets,
                   const std::filesystem::path& file, const Progress& decoding,
                   const Progress& rendering, const AudioIO& io) {
    // The cache is built first and decodes every stem, reporting through decoding. Only then does
    // renderSum write the mix, reporting through rendering.
    StemAudioCache cache(session.stems, assets, decoding, io);
    cache.renderSum(file, session, rendering, io);
}

} // namespace

models::ExportResult exportStems(const models::Session& session, const models::AudioAssets& assets,
                                 const std::filesystem::path& destination, const Progress& progress,
                                 const AudioIO& io) {
    // Null entries in assets are skipped. Only non-null assets whose url matches the destination
    // stop the export.
    for (const auto& [id, asset] : assets)
        if (asset && sameLocation(asset->url(), destination))
            throw models::MasterError(models::MasterError::Kind::sameFile);
    // The ScratchFolder's destructor removes the folder and the sum inside it on both return and
    // throw.
    const ScratchFolder work;
    const auto sum = work.path() / "stem-sum.wav";
    // Worked example: when the sum is half done it reports 0.5, which arrives as 0.1 + 0.25 × 0.5
    // = 0.225.
    renderStemSum(session, assets, sum, stage(progress, 0, 0.1), stage(progress, 0.1, 0.25), io);
    return exportMaster(sum, destination, session, stage(progress, 0.35, 0.65), io);
}

models::Profile analyzeStems(const models::Session& session, const models::AudioAssets& assets,
                             const Progress& progress, const AudioIO& io) {
    const ScratchFolder work;
    const auto sum = work.path() / "stem-analysis.wav";
    renderStemSum(session, assets, sum, stage(progress, 0, 0.2), stage(progress, 0.2, 0.6), io);
    models::Profile profile = analyze(sum, stage(progress, 0.8, 0.2), io);
    // Set after analyze returns, so this name replaces whatever name analyze gave the profile.
    profile.name = "Stem-Summe";
    return profile;
}

} // namespace kovix::audio::AudioFiles
