#include "AudioFileReader.h"
#include "DomainError.h"
#include "LibraryReaders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kovix::platform {

std::unique_ptr<AudioFileReader> openAudioFileReader(const std::filesystem::path& path) {
    const std::string name = path.filename().string();
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer forever.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw audioFileError(audioFileUnreadable, name, errno);
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size == 0) {
        const int cause = S_ISDIR(status.st_mode) ? EISDIR : 0;
        ::close(fd);
        throw audioFileError(audioFileUnreadable, name, cause);
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);

    bool mpegAudio = false;
    if (auto reader = openSndfileReader(fd, path, mpegAudio)) return reader;
    if (mpegAudio)
        if (auto reader = openMpg123Reader(fd, path)) return reader;
    if (auto reader = openFFmpegReader(fd, path)) return reader;
    ::close(fd);
    throw audioFileError(audioFileUnreadable, name);
}

} // namespace kovix::platform
