// What a render call needs, published by allocation to the render thread without a lock.
//
// configure() and invalidate() run on the host's control thread, never during a render call
// (the host's protocol); configuration() runs on the render thread and always sees one whole
// record, the old or the new one, through a single acquire load of a pointer to an immutable
// record. The kernel and scratch memory a record names are held here for as long as the record
// is published.
#pragma once

#include "DSPBox.h"
#include "PCMBuffer.h"

#include "KMEngine.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace kovix::audiounit {

// The default record (no kernel) means "not allocated".
struct RenderConfiguration {
    KMKernel* handle = nullptr;
    float* left = nullptr;  // scratch channel 0
    float* right = nullptr; // scratch channel 1
    std::int64_t channels = 2;
    std::uint32_t maximumFrames = 0;
};

class RenderResources final {
public:
    RenderResources() = default;
    RenderResources(const RenderResources&) = delete;
    RenderResources& operator=(const RenderResources&) = delete;

    // Precondition: buffer has two channels. Allocates the record (control thread).
    void configure(std::shared_ptr<models::DSPBox> box, std::shared_ptr<platform::PCMBuffer> buffer,
                   std::int64_t channels, std::uint32_t maximumFrames);
    // The default record first, then the buffer and the box are let go.
    void invalidate() noexcept;

    // Real-time: one load, a copy, nothing else.
    RenderConfiguration configuration() const noexcept {
        return *slot_.load(std::memory_order_acquire);
    }

private:
    static constexpr RenderConfiguration defaultRecord{};
    std::atomic<const RenderConfiguration*> slot_{&defaultRecord};
    std::unique_ptr<const RenderConfiguration> record_; // what slot_ names when configured
    std::shared_ptr<models::DSPBox> box_;
    std::shared_ptr<platform::PCMBuffer> buffer_;
};

} // namespace kovix::audiounit
