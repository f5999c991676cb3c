// The mastering export: render passes towards the loudness target, the best pass written as an
// integer WAV with a static gain, its peak measured again, then the destination replaced.

#include "AudioErrors.h"
#include "AudioFiles.h"
#include "ChainRender.h"
#include "DecodedSource.h"
#include "TemporaryItems.h"

#include "Cancellation.h"
#include "FileNameText.h"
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

// Renders one pass and measures it while it is written; its errors name the destination.
models::Profile renderPass(PassSource& source, const std::filesystem::path& sourceFile,
                           const std::filesystem::path& passFile,
                           const std::filesystem::path& destination,
                           const models::Settings& settings, const models::Session& session,
                           const Progress& progress, const AudioIO& io) {
    platform::AudioFileReader& reader = source.openForPass();
    std::unique_ptr<KMAnalyzer, AnalyzerCloser> analyzer(KMAnalyzerCreate(reader.sampleRate()));
    if (!analyzer) throw models::MasterError(models::MasterError::Kind::allocation);
    renderThroughChain(reader, sourceFile, passFile, destination,
                       {settings, session.eq, session.sound, session.dynamics}, progress, io,
                       analyzer.get());
    auto profile = models::Profile::fromAnalysis(passFile.filename().string(),
                                                 KMAnalyzerResult(analyzer.get()));
    if (!profile.usable()) throw models::MasterError(models::MasterError::Kind::silent);
    return profile;
}

std::filesystem::path passFile(const std::filesystem::path& workFolder, int pass) {
    return workFolder / ("pass-" + std::to_string(pass) + ".wav");
}

// The pass kept for the integer write: its file and its measurement.
struct BestPass {
    std::filesystem::path file;
    models::Profile profile;
};

// One pass, or with normalisation up to six, each moving the makeup towards the target; the
// pass closest to the target is kept (an equal error keeps the earlier one).
BestPass renderPasses(const std::filesystem::path& source, const std::filesystem::path& workFolder,
                      const std::filesystem::path& destination, const models::Session& session,
                      const LoudnessAim& aim, const Progress& progress, const AudioIO& io) {
    const int passes = session.exportOptions.normalize ? passesWithNormalisation : 1;
    models::Settings passSettings = session.settings;
    std::optional<BestPass> best;
    double bestError = std::numeric_limits<double>::infinity();

    PassSource passSource(source, io);
    for (int p = 0; p < passes; ++p) {
        const double makeup = passSettings.makeup;
        const auto file = passFile(workFolder, p);
        const auto profile = renderPass(
            passSource, source, file, destination, passSettings, session,
            [&](double f) { progress((p + f) / passes * 0.75); }, io);
        const double error = aim.error(profile);
        // Only the best pass is kept on disk: six passes of a long song would otherwise fill
        // the temporary folder (often memory) with renders that are never written.
        if (!best || error < bestError) {
            if (best) platform::removeItem(best->file);
            best = BestPass{file, profile};
            bestError = error;
        } else {
            platform::removeItem(file);
        }
        if (!session.exportOptions.normalize || error <= loudnessTolerance) break;

        const double step =
            std::clamp(aim.target - aim.measured(profile), -largestMakeupStep, largestMakeupStep);
        const double next = std::clamp(makeup + step, -makeupLimit, makeupLimit);
        if (std::fabs(next - makeup) < smallestMakeupChange) break;
        passSettings.makeup = static_cast<float>(next);
    }
    if (!best) throw models::MasterError(models::MasterError::Kind::silent);
    return *best;
}

// Writes the best pass as an integer file with the static gain, measures it and lowers the gain
// while its peak lies above the ceiling, at most three writes. Returns the accepted measurement.
// The writer's errors name the destination the file stands in for.
models::Profile writeWithinCeiling(const BestPass& best, const std::filesystem::path& file,
                                   const std::filesystem::path& destination,
                                   const models::Session& session, const LoudnessAim& aim,
                                   const Progress& progress, const AudioIO& io,
                                   const FileMeasurement& measureWritten) {
    double gain = aim.gain(best.profile);
    for (int attempt = 1;; ++attempt) {
        platform::removeItem(file);
        writePCM(
            best.file, file, gain, session.exportOptions,
            [&](double f) { progress(0.75 + 0.2 * f); }, io, destination);
        const auto written = measureWritten ? measureWritten(file)
                                            : analyze(
                                                  file, [](double) {}, io);
        const double peak = aim.peak(written);
        if (peak <= aim.ceiling + peakTolerance) return written;
        if (attempt == integerWrites) throw peakCheckError();
        gain -= peak - aim.ceiling + ceilingMargin;
    }
}

} // namespace

models::ExportResult exportMaster(const std::filesystem::path& source,
                                  const std::filesystem::path& chosenDestination,
                                  const models::Session& session, const Progress& progress,
                                  const AudioIO& io, const FileMeasurement& measureWritten) {
    const auto destination = platform::chosenItem(chosenDestination);
    if (sameLocation(source, destination))
        throw models::MasterError(models::MasterError::Kind::sameFile);

    // Declared before the final work file, so it is removed after it.
    const ScratchFolder workFolder;
    const WorkFileBeside finalFile(destination, WorkFileBeside::Kind::exported);
    const LoudnessAim aim(session);
    const BestPass best =
        renderPasses(source, workFolder.path(), destination, session, aim, progress, io);
    models::Profile finalProfile = writeWithinCeiling(best, finalFile.path(), destination, session,
                                                      aim, progress, io, measureWritten);
    platform::throwIfCancelled(); // the last moment the destination can stay as it was
    platform::replaceOrMove(finalFile.path(), destination);
    finalProfile.name = models::fileNameText(destination);
    progress(1.0);
    return models::ExportResult{finalProfile.name,
                                finalProfile,
                                aim.target,
                                std::string(rawValue(session.loudnessMode)),
                                session.exportOptions.bits,
                                session.exportOptions.normalize,
                                aim.ceiling};
}

} // namespace kovix::audio::AudioFiles
