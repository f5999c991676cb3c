/*
 * Publishes a kernel and scratch record to the render thread by swapping one atomic pointer, and
 * holds the box and buffer while their record is published.
 */
#include "RenderResources.h"

namespace kovix::audiounit {

void RenderResources::configure(std::shared_ptr<models::DSPBox> box,
                                std::shared_ptr<platform::PCMBuffer> buffer, std::int64_t channels,
                                std::uint32_t maximumFrames) {
    // Built in full before any member changes, so a failed allocation leaves the published record
    // in place.
    auto record = std::make_unique<const RenderConfiguration>(RenderConfiguration{
        box->handle(), buffer->channel(0), buffer->channel(1), channels, maximumFrames});
    box_ = std::move(box);
    buffer_ = std::move(buffer);
    slot_.store(record.get(), std::memory_order_release);
    // The previous record goes now: no render call runs during allocation.
    record_ = std::move(record);
}

void RenderResources::invalidate() noexcept {
    slot_.store(&defaultRecord, std::memory_order_release);
    record_.reset();
    buffer_.reset();
    box_.reset();
}

} // namespace kovix::audiounit
