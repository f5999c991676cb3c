/*
 * Reads a descriptor at a position it tracks itself, using pread, so the descriptor's own file
 * offset never moves. seek only changes that position, and size asks fstat each time.
 */
#include "DescriptorInput.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace kovix::platform {

std::int64_t DescriptorInput::read(void* buffer, std::size_t size) noexcept {
    ssize_t got = 0;
    // Retries when a signal interrupts the call; any other error returns the negative result
    // unchanged.
    do got = pread(fd_, buffer, size, position_);
    while (got < 0 && errno == EINTR);
    if (got > 0) position_ += got;
    return got;
}

std::int64_t DescriptorInput::seek(std::int64_t offset, int whence) noexcept {
    switch (whence) {
        case SEEK_SET:
            break;
        case SEEK_CUR:
            offset += position_;
            break;
        case SEEK_END: {
            const std::int64_t end = size();
            if (end < 0) return -1;
            offset += end;
            break;
        }
        default:
            errno = EINVAL;
            return -1;
    }
    // A target past the end is accepted. Only a negative target is refused, and it leaves the
    // position unchanged.
    if (offset < 0) {
        errno = EINVAL;
        return -1;
    }
    position_ = offset;
    return position_;
}

std::int64_t DescriptorInput::size() const noexcept {
    struct stat status {};
    if (fstat(fd_, &status) != 0) return -1;
    return status.st_size;
}

} // namespace kovix::platform
