// The mastering export: render passes towards the loudness target, the best pass written as an
// integer WAV with a static gain, its peak measured again, then the destination replaced.

#include "AudioErrors.h"
#include "AudioFiles.h"
#include "ChainRender.h"
#include "DecodedSource.h"
#include "TemporaryItems.h"

#include "FileOperations.h"
#include "MasterError.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace kovix::audio::AudioFiles {

namespace {

constexpr int passesWithNormalisation = 6;
constexpr double ceilingMargin = 0.03;     // dB below the ceiling, in the gain and its correction
constexpr double loudnessTolerance = 0.12; // a pass this close to the target ends the passes
constexpr double largestMakeupStep = 12;   // dB per pass
constexpr double makeupLimit = 24;         // dB either way
constexpr double smallestMakeupChange = 0.03;
constexpr double notMeasured = -180;    // the loudness of a profile without LUFS
constexpr double peakTolerance = 0.005; // dB above the ceiling still accepted
constexpr int integerWrites = 3;

struct AnalyzerCloser {
    void operator()(KMAnalyzer* analyzer) const { KMAnalyzerDestroy(analyzer); }
};

// The session's loudness aim and how a measured profile stands against it.
class LoudnessAim {
public:
    explicit LoudnessAim(const models::Session& session)
        : lufsMode_(session.loudnessMode == models::LoudnessMode::lufs),
          truePeak_(session.sound.truePeak),
          normalize_(session.exportOptions.normalize),
          target(lufsMode_ ? session.targetLUFS : session.targetRMS),
          ceiling(session.settings.ceiling) {}

    double measured(const models::Profile& p) const {
        return lufsMode_ ? p.lufs.value_or(notMeasured) : p.rms;
    }
    double peak(const models::Profile& p) const {
        return truePeak_ && p.truePeak ? *p.truePeak : p.peak;
    }
    // The static gain after the chain: towards the target with normalisation, else only down,
    // and never closer to the ceiling than its margin.
    double gain(const models::Profile& p) const {
        const double headroom = ceiling - ceilingMargin - peak(p);
        return std::min(normalize_ ? target - measured(p) : 0.0, headroom);
    }
    double error(const models::Profile& p) const {
        return std::fabs(measured(p) + gain(p) - target);
    }

private:
    bool lufsMode_, truePeak_, normalize_;

public:
    const double target;
    const double ceiling;
};

// Renders one pass and measures it while it is written.
models::Profile renderPass(PassSource& source, const std::filesystem::path& sourceFile,
                           const std::filesystem::path& passFile, const models::Settings& settings,
                           const models::Session& session, const Progress& progress,
                           const AudioIO& io) {
    platform::AudioFileReader& reader = source.openForPass();
    std::unique_ptr<KMAnalyzer, AnalyzerCloser> analyzer(KMAnalyzerCreate(reader.sampleRate()));
    if (!analyzer) throw models::MasterError(models::MasterError::Kind::allocation);
    renderThroughChain(reader, sourceFile, passFile,
                       {settings, session.eq, session.sound, session.dynamics}, progress, io,
                       analyzer.get());
    auto profile = models::Profile::fromAnalysis(passFile.filename().string(),
                                                 KMAnalyzerResult(analyzer.get()));
    if (!profile.usable()) throw models::MasterError(models::MasterError::Kind::silent);
    return profile;
}

} // namespace

models::ExportResult exportMaster(const std::filesystem::path& source,
                                  const std::filesystem::path& destination,
                                  const models::Session& session, const Progress& progress,
                                  const AudioIO& io, const FileMeasurement& measureWritten) {
    if (sameLocation(source, destination))
        throw models::MasterError(models::MasterError::Kind::sameFile);

    // Declared before the final temporary file, so it is removed after it.
    const RemovedOnExit workFolder(createScratchFolder("KOVIXMaster-"));
    const LoudnessAim aim(session);
    const int passes = session.exportOptions.normalize ? passesWithNormalisation : 1;
    models::Settings passSettings = session.settings;
    std::optional<std::filesystem::path> bestPass;
    std::optional<models::Profile> bestProfile;
    double bestError = std::numeric_limits<double>::infinity();

    PassSource passSource(source, io);
    for (int p = 0; p < passes; ++p) {
        const double makeup = passSettings.makeup;
        const auto passFile = workFolder.path() / ("pass-" + std::to_string(p) + ".wav");
        const auto profile = renderPass(
            passSource, source, passFile, passSettings, session,
            [&](double f) { progress((p + f) / passes * 0.75); }, io);
        const double error = aim.error(profile);
        // Only the best pass is kept on disk: six passes of a long song would otherwise fill
        // the temporary folder (often memory) with renders that are never written.
        if (!bestPass || error < bestError) {
            if (bestPass) platform::removeItem(*bestPass);
            bestPass = passFile;
            bestProfile = profile;
            bestError = error;
        } else {
            platform::removeItem(passFile);
        }
        if (!session.exportOptions.normalize || error <= loudnessTolerance) break;

        const double step =
            std::clamp(aim.target - aim.measured(profile), -largestMakeupStep, largestMakeupStep);
        const double next = std::clamp(makeup + step, -makeupLimit, makeupLimit);
        if (std::fabs(next - makeup) < smallestMakeupChange) break;
        passSettings.makeup = static_cast<float>(next);
    }
    if (!bestPass || !bestProfile) throw models::MasterError(models::MasterError::Kind::silent);

    double gain = aim.gain(*bestProfile);
    const RemovedOnExit finalFile(hiddenSibling(destination, "export-", ".wav"));
    std::optional<models::Profile> finalProfile;
    for (int attempt = 0; attempt < integerWrites; ++attempt) {
        platform::removeItem(finalFile.path());
        writePCM(
            *bestPass, finalFile.path(), gain, session.exportOptions,
            [&](double f) { progress(0.75 + 0.2 * f); }, io);
        const auto written = measureWritten ? measureWritten(finalFile.path())
                                            : analyze(
                                                  finalFile.path(), [](double) {}, io);
        const double peak = aim.peak(written);
        if (peak <= aim.ceiling + peakTolerance) {
            finalProfile = written;
            break;
        }
        if (attempt == integerWrites - 1) throw peakCheckError();
        gain -= peak - aim.ceiling + ceilingMargin;
    }
    if (!finalProfile) throw models::MasterError(models::MasterError::Kind::silent);

    platform::replaceOrMove(finalFile.path(), destination);
    finalProfile->name = destination.filename().string();
    progress(1.0);
    return models::ExportResult{destination.filename().string(),
                                *finalProfile,
                                aim.target,
                                std::string(rawValue(session.loudnessMode)),
                                session.exportOptions.bits,
                                session.exportOptions.normalize,
                                aim.ceiling};
}

} // namespace kovix::audio::AudioFiles
