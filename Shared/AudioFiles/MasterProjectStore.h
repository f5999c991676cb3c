// Project packages: a folder (".koviproject") holding the session as "Project.json" and copies
// of every audio file it needs under "Audio", so the package alone opens the project again.
//
// Both operations are synchronous, run on their caller's thread (a background job) and never
// change the caller's values; both report the fraction of the package's audio done after each
// file and can be cancelled while they copy, check or flush audio and between files
// (Cancellation.h), which leaves what a failure leaves. A file may bring no more bytes than its
// audio takes (its frames in the file's own sample format) and a header allowance of 64 MiB:
// measured from the audio, never from the size alone, the same bound for save and open, so every
// saved package opens again while a sparse file that claims more is refused before it is copied.
// Errors:
// - save: MasterError(invalidPreset) for a session that does not validate; domain
//   "KOVIXMaster.Project" code 1 when a stem has no audio, code 2 for a file beyond its audio;
//   the errors of AudioFiles::open for a file that has to be measured and is no usable audio;
//   file-system errors (DomainError of the POSIX domain, naming the package, never its hidden
//   work folder); the manifest's EncodingError. The destination is the old package or the new
//   one, never a mixture, and nothing of the work remains after any failure. The files are
//   flushed to the disk once all are in, before the package takes the destination's place.
// - load: MasterError(invalidPreset) for every fault of the manifest or the layout (not a
//   regular file or a symbolic link, 2,000,000 bytes or more, format other than 1, a session
//   that does not validate, an unsafe file name, a link out of the package or of "Audio", an
//   audio entry that is not a regular file, a file beyond its audio); the manifest's
//   DecodingError for text that is not a manifest; the errors of AudioFiles::open for a file
//   that is not usable audio; file-system errors ("Audio" is needed only when the manifest
//   names files; ENOSPC, before anything is copied, when the temporary folder has no room for
//   the audio). Nothing is left behind after a failure.
//
// A process killed during a save or while a loaded project is open leaves work behind; both
// operations mend what they can know is stale. Each save and each open of a package first
// finishes a replace of it that was killed halfway: where the file system could not exchange the
// folders, the old package waits beside it as "." + its name + "-old-" + a UUID and goes back
// (or, when the new one went in, goes); nothing else beside it is touched. A save first removes
// the hidden work folders beside its destination that no live process holds (every save holds
// its own while it works).
#pragma once

#include "AudioFiles.h"

#include "AudioAsset.h"
#include "Session.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace kovix::audio::MasterProjectStore {

// "Project.json": {"format": 1, "session": {…}, "stereoFile": "Stereo.wav"} (the last only
// when there is a stereo file).
struct Manifest {
    std::int64_t format = 1;
    models::Session session;
    std::optional<std::string> stereoFile;
};

struct Loaded {
    models::Session session;    // validated; stems keep the file names stored in the package
    models::AudioAssets assets; // each stem's copy in the new workspace, by stem id
    std::shared_ptr<const models::AudioAsset> stereo; // the stereo file's copy, if any
};

void save(const std::filesystem::path& destination, const models::Session& session,
          const models::AudioAssets& assets,
          const std::shared_ptr<const models::AudioAsset>& stereo,
          const AudioFiles::Progress& progress = {}, const AudioIO& io = {});

Loaded load(const std::filesystem::path& package, const AudioFiles::Progress& progress = {},
            const AudioIO& io = {});

} // namespace kovix::audio::MasterProjectStore
