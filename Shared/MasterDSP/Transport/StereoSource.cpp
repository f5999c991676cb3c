#include "StereoSource.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <new>

namespace kovix::dsp {

namespace {
constexpr size_t kHugePage = size_t(2) << 20;
}

// The system hands out a mapping's pages zeroed on first touch, so a source of hundreds of
// megabytes costs nothing until it is loaded, and is written once, not zeroed and then written.
// Huge pages (where the system offers them on request) turn the loading's tens of thousands of
// page faults into a few hundred: the mapping starts on a huge-page boundary, and its last,
// partly used stretch stays in small pages, so no memory is wasted.
StereoSource::Channel StereoSource::mapChannel(uint64_t frames) {
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    if (frames > (SIZE_MAX - kHugePage - page) / sizeof(float)) throw std::bad_alloc();
    const size_t bytes = (size_t(frames) * sizeof(float) + page - 1) / page * page;
    const size_t reserved = bytes + kHugePage;
    void* mapped =
        mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t aligned = (start + kHugePage - 1) & ~uintptr_t(kHugePage - 1);
    if (aligned > start) munmap(mapped, aligned - start);
    if (start + reserved > aligned + bytes)
        munmap(reinterpret_cast<void*>(aligned + bytes), start + reserved - (aligned + bytes));
    madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE); // only advice: may fail
    return Channel(reinterpret_cast<float*>(aligned), MappedRelease{bytes});
}

void StereoSource::MappedRelease::operator()(float* samples) const noexcept {
    munmap(samples, bytes);
}

StereoSource::StereoSource(uint64_t frames)
    : left_(mapChannel(frames)), right_(mapChannel(frames)), frames_(frames) {}

bool StereoSource::load(const float* left, const float* right, uint64_t offset,
                        uint32_t count) noexcept {
    if (offset > frames_ || frames_ - offset < count) return false;
    if (count == 0) return true;
    std::copy_n(left, count, left_.get() + offset);
    std::copy_n(right, count, right_.get() + offset);
    return true;
}

void StereoSource::read(uint64_t cursor, float* left, float* right, uint32_t count) const noexcept {
    const uint64_t available = cursor < frames_ ? frames_ - cursor : 0;
    const uint32_t copied = uint32_t(std::min<uint64_t>(available, count));
    if (copied > 0) {
        std::copy_n(left_.get() + cursor, copied, left);
        std::copy_n(right_.get() + cursor, copied, right);
    }
    std::fill(left + copied, left + count, 0.0f);
    std::fill(right + copied, right + count, 0.0f);
}

} // namespace kovix::dsp
