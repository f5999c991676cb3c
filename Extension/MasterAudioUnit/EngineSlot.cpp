#include "EngineSlot.h"

#include <thread>
#include <utility>

namespace kovix::audiounit {

EngineSlot::EngineSlot(std::shared_ptr<models::DSPBox> box)
    : owner_(std::move(box)), current_(owner_.get()) {}

void EngineSlot::replace(std::shared_ptr<models::DSPBox> box) {
    const std::shared_ptr<models::DSPBox> old = std::exchange(owner_, std::move(box));
    current_.store(owner_.get(), std::memory_order_seq_cst);
    // A reader that counted itself before this point may still hold the old pointer; one
    // that counts itself later loads the new one.
    while (readers_.load(std::memory_order_acquire) != 0) std::this_thread::yield();
}

} // namespace kovix::audiounit
