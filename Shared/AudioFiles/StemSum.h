// Stem mode's export and analysis: the plain stem sum (stem chains active, master chain
// bypassed) rendered into a temporary 32-bit float WAV, which then runs through the ordinary
// mastering export or file analysis. Synchronous, on the caller's thread; each call builds its
// own StemAudioCache and removes its temporary file on every exit.
#pragma once

#include "AudioFiles.h"

#include "AudioAsset.h"
#include "ExportResult.h"
#include "Profile.h"
#include "Session.h"

#include <filesystem>

namespace kovix::audio::AudioFiles {

// Masters the sum of session.stems with the session's master values. Throws
// MasterError(sameFile) before any work when a stem's file is the destination, the
// StemAudioCache's errors, the sum's errors and those of exportMaster; the destination is
// unchanged on every failure. Progress: decoding 0…0.1, the sum 0.1…0.35, the export 0.35…1.
models::ExportResult exportStems(const models::Session& session, const models::AudioAssets& assets,
                                 const std::filesystem::path& destination, const Progress& progress,
                                 const AudioIO& io = {});

// Measures the stem sum as the song; the profile is named "Stem-Summe". Throws the
// StemAudioCache's errors, the sum's errors and those of analyze. Progress: decoding 0…0.2,
// the sum 0.2…0.8, the analysis 0.8…1.
models::Profile analyzeStems(const models::Session& session, const models::AudioAssets& assets,
                             const Progress& progress, const AudioIO& io = {});

} // namespace kovix::audio::AudioFiles
