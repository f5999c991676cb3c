// A regular file's descriptor read at a position of its own (pread), so each library and each
// pass over one opened file keeps its own place and none moves another's. The descriptor stays
// the caller's: nothing here closes it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kovix::platform {

class DescriptorInput {
public:
    explicit DescriptorInput(int fd) noexcept : fd_(fd) {}

    // Reads up to size bytes at the position and advances it. Returns the bytes read, 0 at the
    // end, or −1 with errno set.
    std::int64_t read(void* buffer, std::size_t size) noexcept;
    // Moves the position as lseek does (SEEK_SET, SEEK_CUR, SEEK_END). Returns the new position,
    // or −1 with errno set.
    std::int64_t seek(std::int64_t offset, int whence) noexcept;
    std::int64_t position() const noexcept { return position_; }
    // The file's size in bytes, or −1 with errno set.
    std::int64_t size() const noexcept;

private:
    int fd_;
    std::int64_t position_ = 0;
};

} // namespace kovix::platform
