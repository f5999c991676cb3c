// An open file descriptor with one owner: closed when the owner ends, on every path, unless it
// was handed on to a new owner first. A descriptor is owned from the line that opens it, so an
// exception or a cancellation between two steps never leaks it.
#pragma once

#include <unistd.h>

#include <utility>

namespace kovix::platform {

class Descriptor {
public:
    explicit Descriptor(int fd = -1) noexcept : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    // −1 once handed on.
    int get() const noexcept { return fd_; }

    // Closes now and reports the result: a delayed write error shows up here.
    int close() noexcept {
        const int result = ::close(fd_);
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};

} // namespace kovix::platform
