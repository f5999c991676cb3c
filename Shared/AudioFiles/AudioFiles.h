// Audio file operations of the mastering system: open, analyse, render, write and the mastering
// export. No instances; every operation runs synchronously on its caller's thread, owns what it
// creates (reader, writer, buffers, analyser, kernel) and reports every failure by throwing:
// a models::MasterError, or a DomainError (AudioErrors.h) of the platform or of this subsystem.
//
// Files are streamed in blocks of 8,192 frames; nothing is allocated inside the block loops.
// Calls on different files may run at the same time. Progress callbacks run on the calling
// thread between blocks with a fraction 0…1. Every operation can be cancelled between blocks
// (platform/Cancellation.h): it then throws platform::Cancelled and cleans up as on any failure,
// and a destination it had not yet replaced stays as it was.
//
// Temporary files lie beside their destination under a hidden UUID name and replace it only
// when complete; every temporary item is removed on every exit path.
#pragma once

#include "AudioIO.h"

#include "DynamicsSettings.h"
#include "EQBand.h"
#include "ExportOptions.h"
#include "ExportResult.h"
#include "Profile.h"
#include "Session.h"
#include "Settings.h"
#include "SoundSettings.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>

namespace kovix::audio::AudioFiles {

using Progress = std::function<void(double fraction)>;

inline constexpr std::uint32_t blockFrames = 8192;

// Opens a file for reading at frame 0. Throws the reader's error, or MasterError(unsupported)
// when the file has more than 2 channels or a rate outside 8,000–192,000 Hz.
std::unique_ptr<platform::AudioFileReader> open(const std::filesystem::path& file,
                                                const AudioIO& io = {});

// Measures the whole file through the engine's analyser; the profile is named after the file
// name. The progress covers counting a compressed stream at opening (CountingProgress.h) too. Throws as open, MasterError(allocation), read errors (also when the audio ends before
// its stated length), MasterError(silent) when the profile is not usable.
models::Profile analyze(const std::filesystem::path& file, const Progress& progress,
                        const AudioIO& io = {});

// Renders the source through a fresh kernel set up with these values into a 32-bit float
// stereo WAV of exactly the source's length (the kernel's look-ahead removed; mono feeds both
// sides). Throws MasterError(sameFile) when source and destination are one file (by path or by
// identity; nothing is touched then), as open, MasterError(allocation), writer, read, write and
// replace errors; on failure the destination is unchanged.
void renderFloat(const std::filesystem::path& source, const std::filesystem::path& destination,
                 const models::Settings& settings, std::span<const models::EQBand> bands,
                 const models::SoundSettings& sound, const models::DynamicsSettings& dynamics,
                 const Progress& progress, const AudioIO& io = {});

// Applies a gain to a two-channel float render and writes it as a 16- or 24-bit integer WAV
// through the engine's quantiser (triangular dither when options.dither; the dither sequence
// starts from the same seed on every call, so equal inputs give equal files). Writes the
// destination directly: on failure it may hold a partial file, which the caller removes. The
// writer's errors name shownAs when given (the file the user chose, for which the destination
// stands in).
void writePCM(const std::filesystem::path& source, const std::filesystem::path& destination,
              double gainDB, const models::ExportOptions& options, const Progress& progress,
              const AudioIO& io = {}, const std::filesystem::path& shownAs = {});

// What the export measures each written file with. Empty means analyze(); a test replaces it
// to force the peak check to fail.
using FileMeasurement = std::function<models::Profile(const std::filesystem::path&)>;

// The mastering export: render passes towards the session's loudness target (one, or up to six
// with normalisation), the best pass written as an integer WAV with a static gain, its peak
// measured again and the gain lowered while it lies above the ceiling (at most three writes),
// then the destination replaced or created. Throws MasterError(sameFile | silent | unsupported |
// allocation), the peak-check error (domain "KOVIXMaster.Export", code 2) or a platform error,
// whose text names the destination, never a work file; on every failure the destination is
// unchanged and no temporary item remains. A destination written with a trailing "/" names the
// item before it.
models::ExportResult exportMaster(const std::filesystem::path& source,
                                  const std::filesystem::path& destination,
                                  const models::Session& session, const Progress& progress,
                                  const AudioIO& io = {},
                                  const FileMeasurement& measureWritten = {});

} // namespace kovix::audio::AudioFiles
