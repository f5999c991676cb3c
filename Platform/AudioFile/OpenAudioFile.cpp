#include "AudioFileReader.h"
#include "Descriptor.h"
#include "DomainError.h"
#include "LibraryReaders.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

namespace kovix::platform {

std::unique_ptr<AudioFileReader> openAudioFileReader(const std::filesystem::path& path) {
    const std::string name = path.filename().string();
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer forever. The
    // descriptor is ours until a reader takes it: one that throws (cancelled while counting, out
    // of memory) leaves it here, where it is closed on the way out.
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) throw audioFileError(audioFileUnreadable, name, errno);
    struct stat status {};
    if (fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size == 0)
        throw audioFileError(audioFileUnreadable, name, S_ISDIR(status.st_mode) ? EISDIR : 0);
    fcntl(fd.get(), F_SETFL, fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);

    // libsndfile never sees MPEG audio: it only estimates its length, and the mpg123 handle it
    // opens for it prints warnings on the terminal.
    if (startsWithMpegAudio(fd.get())) {
        if (auto reader = openMpg123Reader(fd, path)) return reader;
    } else if (auto reader = openSndfileReader(fd, path)) {
        return reader;
    }
    if (auto reader = openFFmpegReader(fd, path)) return reader;
    throw audioFileError(audioFileUnreadable, name);
}

} // namespace kovix::platform
